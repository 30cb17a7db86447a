// The keys of the two panes: the window's shortcuts work with the focus in
// either pane, the text component's keys that would rewrite lines unseen do
// nothing, and the keys a text editor's user expects still move, select and
// edit.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "support/editor_fixture.h"
#include "ui/program_pane.h"

using namespace stankopis;
using namespace stankopis::ui;

class KeysTest : public QObject, public testing::EditorFixture {
  Q_OBJECT

 private:
  const QString kProgram = QStringLiteral("N10 G01 X10\r\nN20 Y5\r\nN30 M30");

  // The pane with the focus and the second line's first word selected.
  void FocusWithSecondLineSelected(ProgramPane* pane) {
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    pane->setFocus();
    QVERIFY(pane->hasFocus());
    pane->setSelection(1, 0, 1, 3);
  }

  void Press(ProgramPane* pane, const QKeySequence& key) {
    const QKeyCombination combination = key[0];
    QTest::keyClick(pane, combination.key(), combination.keyboardModifiers());
  }

 private slots:
  void initTestCase() { testing::GuardAgainstModalWindows(); }
  void init() {
    ShowEditor();
    OpenProgramWith(kProgram.toStdString());
  }
  void cleanup() { CloseAndCheck(); }

  void windowShortcutsWorkFromEitherPane_data() {
    QTest::addColumn<bool>("fromResult");
    QTest::newRow("source pane") << false;
    QTest::newRow("result pane") << true;
  }

  // Ctrl+D duplicated the line in the source pane, and in the empty result
  // pane added a blank line that "<<<" then applied over the program.
  void windowShortcutsWorkFromEitherPane() {
    QFETCH(bool, fromResult);
    ProgramPane* pane = fromResult ? ResultPane() : SourcePane();
    FocusWithSecondLineSelected(pane);
    services->CancelDialog();
    Press(pane, QKeySequence(Qt::CTRL | Qt::Key_D));
    QCOMPARE(services->dialogs.size(), std::size_t{1});  // "Сравнить с файлом…" asked for the file
    QCOMPARE(services->dialogs[0].kind, FileDialogKind::Open);
    services->CancelInput();
    Press(pane, QKeySequence(Qt::CTRL | Qt::Key_G));
    QCOMPARE(services->inputs.size(), std::size_t{1});  // "Перейти к строке..."
    QCOMPARE(SourceText(), kProgram);
    QVERIFY(ResultText().isEmpty());
    QVERIFY(!ApplyButton()->isEnabled());
    QVERIFY(!TitleSaysUnsaved());
  }

  // The find box keeps its own editing keys, not the window's.
  void windowShortcutsWorkFromTheFindBox() {
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    SourcePane()->setFocus();
    Action("findAction")->trigger();
    auto* box = testing::FindControl<QLineEdit>(*SourcePane(), "findBox");
    QTRY_VERIFY(box->hasFocus());
    box->setText(QStringLiteral("N20"));
    box->setCursorPosition(0);  // where a line edit's own Ctrl+D would delete
    services->CancelDialog();
    QTest::keyClick(box, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(services->dialogs.size(), std::size_t{1});
    QCOMPARE(box->text(), QStringLiteral("N20"));
    QCOMPARE(SourceText(), kProgram);
  }

  void keysThatRewriteLinesDoNothing_data() {
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<bool>("inResult");
    struct Key {
      const char* name;
      QKeySequence key;
    };
    const Key keys[] = {
        {"Ctrl+L cut line", QKeySequence(Qt::CTRL | Qt::Key_L)},
        {"Ctrl+Shift+L delete line", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L)},
        {"Ctrl+Shift+T copy line", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T)},
        {"Ctrl+T swap lines", QKeySequence(Qt::CTRL | Qt::Key_T)},
        {"Ctrl+U lower case", QKeySequence(Qt::CTRL | Qt::Key_U)},
        {"Ctrl+Shift+U upper case", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U)},
        {"Ctrl+Shift+Backspace delete to line start", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backspace)},
        {"Ctrl+Shift+Delete delete to line end", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete)},
    };
    for (const Key& k : keys)
      for (const bool inResult : {false, true})
        QTest::newRow((QByteArray(k.name) + (inResult ? " / result" : " / source")).constData())
            << k.key << inResult;
  }

  void keysThatRewriteLinesDoNothing() {
    QFETCH(QKeySequence, key);
    QFETCH(bool, inResult);
    ProgramPane* pane = inResult ? ResultPane() : SourcePane();
    if (inResult) SetResultBytes("n10 g01 x10\r\nn20 y5\r\nn30 m30");
    const QString before =
        QString::fromUtf8(pane->Utf8().data(), static_cast<qsizetype>(pane->Utf8().size()));
    const bool applyEnabled = ApplyButton()->isEnabled();
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    FocusWithSecondLineSelected(pane);
    Press(pane, key);
    QCOMPARE(QString::fromUtf8(pane->Utf8().data(), static_cast<qsizetype>(pane->Utf8().size())), before);
    QCOMPARE(ApplyButton()->isEnabled(), applyEnabled);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));
    QVERIFY(!TitleSaysUnsaved());
  }

  // Insert no longer turns typing into writing over the program.
  void insertKeyLeavesTypingInserting() {
    FocusWithSecondLineSelected(SourcePane());
    SourcePane()->setCursorPosition(1, 0);
    QTest::keyClick(SourcePane(), Qt::Key_Insert);
    QTest::keyClicks(SourcePane(), QStringLiteral("G0 "));
    QCOMPARE(SourceText(), QStringLiteral("N10 G01 X10\r\nG0 N20 Y5\r\nN30 M30"));
  }

  // The keys kept: moving, selecting, the clipboard, undo, deleting at the caret.
  void keysAUserExpectsStillWork() {
    ProgramPane* pane = SourcePane();
    FocusWithSecondLineSelected(pane);
    pane->setCursorPosition(1, 0);
    QTest::keyClick(pane, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);  // select "N20 "
    QCOMPARE(pane->selectedText(), QStringLiteral("N20 "));
    QTest::keyClick(pane, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(SourceText(), QStringLiteral("N10 G01 X10\r\nY5\r\nN30 M30"));
    QTest::keyClick(pane, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(SourceText(), kProgram);
    QTest::keyClick(pane, Qt::Key_Backspace, Qt::ControlModifier);  // the word before the caret
    QCOMPARE(SourceText(), QStringLiteral("N10 G01 X10\r\nY5\r\nN30 M30"));
    QTest::keyClick(pane, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(SourceText(), kProgram);
    QTest::keyClick(pane, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(pane->selectedText(), SourceText());
    QTest::keyClick(pane, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(pane, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(pane->selectedText(), QStringLiteral("N10 G01 X10\r\n"));
  }
};

QTEST_MAIN(KeysTest)
#include "test_keys.moc"
