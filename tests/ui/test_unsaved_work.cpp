// Nothing the user typed or applied is lost: "<<<" can be undone, unsaved
// changes are offered for saving before they would go, and opening a file
// leaves no result of the old one to apply.

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "common/file_faults.h"
#include "files/program_file.h"
#include "support/editor_fixture.h"
#include "ui/main_window.h"
#include "ui/program_pane.h"

using namespace stankopis;
using namespace stankopis::ui;
using testing::ReadAll;
using testing::WriteAll;

namespace {

// The numeric values, 0 to 2, become part of the row names in the exit test.
enum class ExitPath { Menu, CloseButton, Escape };

}  // namespace

// QTest keeps data columns as QVariant, which needs these types declared to the meta-type system.
// The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(ExitPath)
Q_DECLARE_METATYPE(MessageAnswer)

class UnsavedWorkTest : public QObject, public testing::EditorFixture {
  Q_OBJECT

 private:
  // Made anew in init, so a file written by one test cannot be found by the next.
  std::unique_ptr<QTemporaryDir> dir;

  QString Path(const QString& name) const { return dir->filePath(name); }

  // The file choice is queued before the action, which asks for it while it runs. If the pane
  // holds unsaved changes, the caller must queue the answer to the save question before calling
  // this.
  void Open(const QString& name, const QByteArray& bytes) {
    WriteAll(Path(name), bytes);
    services->ChooseFile(Path(name));
    Action("openAction")->trigger();
  }

  // Types at the end of the source pane, as the user does.
  void Type(const QString& text) {
    // The pane shows no line break after the last block, so the text joins that block: "N1" and "
    // X1" give "N1 X1".
    SourcePane()->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    SourcePane()->insert(text);
  }

  // Sent as a key press so that the pane's key handling is tested too; tests give the pane the
  // focus first.
  void Undo() { QTest::keyClick(SourcePane(), Qt::Key_Z, Qt::ControlModifier); }

  // Names a.nc, so tests that expect this question must have that file open.
  const QString kSaveQuestion = QStringLiteral("Сохранить изменения в файле a.nc?");

 private slots:
  void initTestCase() { testing::GuardAgainstModalWindows(); }

  void init() {
    dir = std::make_unique<QTemporaryDir>();
    ShowEditor();
    form->activateWindow();
    // Keyboard focus and shortcuts depend on the window being active.
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
  }

  void cleanup() { CloseAndCheck(); }

  void applyIsOneUndoStep() {
    Open(QStringLiteral("a.nc"), "N1 X+1\r\nN2 Y+2\r\n");
    QVERIFY(!SourcePane()->isUndoAvailable());
    // The tool only fills the result pane; the source changes when the result is applied.
    ToolButton(Tool::RemovePlus)->click();
    ApplyButton()->click();
    QCOMPARE(SourceText(), QStringLiteral("N1 X1\r\nN2 Y2"));

    SourcePane()->setFocus();
    // The result differs from the source in two lines, and one undo must restore both.
    Undo();
    QCOMPARE(SourceText(), QStringLiteral("N1 X+1\r\nN2 Y+2"));
    QTest::keyClick(SourcePane(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(SourceText(), QStringLiteral("N1 X1\r\nN2 Y2"));
    Undo();
    // Ctrl+Shift+Z has to redo just as Ctrl+Y does.
    QTest::keyClick(SourcePane(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(SourceText(), QStringLiteral("N1 X1\r\nN2 Y2"));

    // The pane's own menu offers the same, in Russian.
    std::unique_ptr<QMenu> menu(SourcePane()->CreateContextMenu());
    QStringList captions;
    for (QAction* action : menu->actions())
      if (!action->isSeparator()) captions << action->text();
    QCOMPARE(captions, QStringList({"Отменить", "Повторить", "Вырезать", "Копировать", "Вставить", "Удалить",
                                    "Выделить всё"}));
    // The first entry is undo, as the caption check above has established.
    menu->actions().front()->trigger();
    QCOMPARE(SourceText(), QStringLiteral("N1 X+1\r\nN2 Y+2"));

    // Back at the text as opened, so opening asks nothing; and it starts a
    // fresh history.
    Open(QStringLiteral("b.nc"), "N5\r\n");
    // The pane has a history here, yet no question is asked: what counts is whether the text is
    // back at its opened state.
    QVERIFY(services->messages.empty());
    QVERIFY(!SourcePane()->isUndoAvailable());
  }

  void undoAndRedoStepAcrossAppliedResults() {
    // Each "<<<" keeps the text before it with its own history; undo and
    // redo walk edits and applied results alike, in order.
    Open(QStringLiteral("a.nc"), "N1 X+1\r\n");
    Type(QStringLiteral(" Y+2"));
    ToolButton(Tool::RemovePlus)->click();
    ApplyButton()->click();
    Type(QStringLiteral(" Z3"));
    ToolButton(Tool::InsertSpaces)->click();
    ApplyButton()->click();
    // One state for each step, oldest first. The last two are equal, because inserting spaces
    // finds nothing to do in the fourth.
    const QStringList states = {"N1 X+1", "N1 X+1 Y+2", "N1 X1 Y2", "N1 X1 Y2 Z3", "N1 X1 Y2 Z3"};
    // The last apply changed nothing here but is a step all the same.
    SourcePane()->setFocus();
    // Runs from 4 down to 1, each undo leading to the state before. The first one changes no text,
    // so only the number of steps shows that the empty apply was recorded.
    for (qsizetype k = states.size() - 1; k > 0; --k) {
      QVERIFY(SourcePane()->CanUndo());
      Undo();
      QCOMPARE(SourceText(), states[k - 1]);
    }
    QVERIFY(!SourcePane()->CanUndo());
    // With every step undone the text is the opened one again, and the asterisk goes.
    QCOMPARE(form->windowTitle(), QStringLiteral("a.nc — Станкопис"));
    for (qsizetype k = 1; k < states.size(); ++k) {
      QVERIFY(SourcePane()->CanRedo());
      QTest::keyClick(SourcePane(), Qt::Key_Y, Qt::ControlModifier);
      QCOMPARE(SourceText(), states[k]);
      QCOMPARE(form->windowTitle(), QStringLiteral("a.nc* — Станкопис"));
    }
    QVERIFY(!SourcePane()->CanRedo());

    // Back before an apply, a new edit ends what could be redone.
    Undo();
    // Two steps back from the fifth state lead to the third, just after the first apply.
    Undo();
    QCOMPARE(SourceText(), QStringLiteral("N1 X1 Y2"));
    Type(QStringLiteral(" F1"));
    QVERIFY(!SourcePane()->CanRedo());
    // With nothing left to redo, the key must leave the new edit alone.
    QTest::keyClick(SourcePane(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(SourceText(), QStringLiteral("N1 X1 Y2 F1"));
  }

  void savingAfterApplyMakesTheTextBeforeItUnsaved() {
    Open(QStringLiteral("a.nc"), "N1 X+1\r\n");
    ToolButton(Tool::RemovePlus)->click();
    ApplyButton()->click();
    QCOMPARE(form->windowTitle(), QStringLiteral("a.nc* — Станкопис"));
    Action("saveAction")->trigger();
    // The pane's text has no final line break, but the one the file had is written back.
    QCOMPARE(ReadAll(Path("a.nc")), QByteArray("N1 X1\r\n"));
    QCOMPARE(form->windowTitle(), QStringLiteral("a.nc — Станкопис"));
    // The text as opened is no longer what the file holds.
    SourcePane()->setFocus();
    // Undo crosses the save, so the older text now differs from the file and the title gets its
    // asterisk; redo returns to the saved text and clears it.
    Undo();
    QCOMPARE(SourceText(), QStringLiteral("N1 X+1"));
    QCOMPARE(form->windowTitle(), QStringLiteral("a.nc* — Станкопис"));
    QTest::keyClick(SourcePane(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(form->windowTitle(), QStringLiteral("a.nc — Станкопис"));
    Undo();
    // Queued before Open, because the undone text counts as unsaved and the question comes first.
    services->AnswerMessage(MessageAnswer::No);
    Open(QStringLiteral("b.nc"), "N5\r\n");
    QCOMPARE(services->messages.size(), std::size_t{1});
    QCOMPARE(services->messages.front().text, kSaveQuestion);
    // Opening a file drops the history of the previous one, applied results included.
    QVERIFY(!SourcePane()->CanUndo());
  }

  void toolsAfterApplyReadTheProgramAsItIsNow() {
    // The program's bytes kept from opening must go when the pane changes,
    // by applying or by undoing it.
    Open(QStringLiteral("a.nc"), "N1X+1\r\n");
    ToolButton(Tool::RemovePlus)->click();
    ApplyButton()->click();
    ToolButton(Tool::InsertSpaces)->click();
    // Bytes kept from opening, "N1X+1", would give "N1 X+1" here.
    QCOMPARE(ResultPane()->text(), QStringLiteral("N1 X1"));
    SourcePane()->setFocus();
    Undo();
    ToolButton(Tool::InsertSpaces)->click();
    // The reverse case: bytes kept from the apply, "N1X1", would give "N1 X1".
    QCOMPARE(ResultPane()->text(), QStringLiteral("N1 X+1"));
  }

  void titleShowsUnsavedChanges() {
    QCOMPARE(form->windowTitle(), QStringLiteral("Станкопис"));
    Open(QStringLiteral("a.nc"), "N1\r\n");
    QCOMPARE(form->windowTitle(), QStringLiteral("a.nc — Станкопис"));
    Type(QStringLiteral(" X1"));
    QCOMPARE(form->windowTitle(), QStringLiteral("a.nc* — Станкопис"));
    // Taking the edit back is no change.
    SourcePane()->setFocus();
    Undo();
    QCOMPARE(form->windowTitle(), QStringLiteral("a.nc — Станкопис"));
    Type(QStringLiteral(" X2"));
    Action("saveAction")->trigger();
    // The edit joined the only line, and its CRLF is still at the end of the file.
    QCOMPARE(ReadAll(Path("a.nc")), QByteArray("N1 X2\r\n"));
    QCOMPARE(form->windowTitle(), QStringLiteral("a.nc — Станкопис"));
  }

  void everyExitAsksToSaveChanges_data() {
    QTest::addColumn<ExitPath>("path");
    QTest::addColumn<MessageAnswer>("answer");
    QTest::addColumn<bool>("saveFails");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QByteArray>("onDisk");
    const QByteArray old = "N1\r\n", edited = "N1 X5\r\n";
    for (ExitPath path : {ExitPath::Menu, ExitPath::CloseButton, ExitPath::Escape}) {
      // Row names must be text, so the enum value is written as a digit, as in "0 yes".
      const QByteArray name = QByteArray::number(static_cast<int>(path));
      QTest::newRow(name + " yes") << path << MessageAnswer::Yes << false << true << edited;
      QTest::newRow(name + " no") << path << MessageAnswer::No << false << true << old;
      QTest::newRow(name + " cancel") << path << MessageAnswer::Cancel << false << false << old;
      // Agreeing to save is not enough to close: when the write fails, the window stays and the
      // file keeps its old bytes.
      QTest::newRow(name + " yes, save fails") << path << MessageAnswer::Yes << true << false << old;
    }
  }

  void everyExitAsksToSaveChanges() {
    QFETCH(ExitPath, path);
    QFETCH(MessageAnswer, answer);
    QFETCH(bool, saveFails);
    QFETCH(bool, closes);
    QFETCH(QByteArray, onDisk);
    Open(QStringLiteral("a.nc"), "N1\r\n");
    Type(QStringLiteral(" X5"));
    services->AnswerMessage(MessageAnswer::Yes);
    services->AnswerMessage(answer);
    if (saveFails) {
      files::testing::FailNext(files::testing::Step::Write, ENOSPC);
      services->AnswerMessage(MessageAnswer::Ok);
    }
    switch (path) {
      case ExitPath::Menu:
        Action("exitAction")->trigger();
        break;
      case ExitPath::CloseButton:
        form->close();
        break;
      case ExitPath::Escape:
        PressEsc();
        break;
    }
    // Whichever way out, the exit question first; only its "Да" asks to save.
    QCOMPARE(services->messages[0].text, QStringLiteral("Вы действительно хотите выйти?"));
    QCOMPARE(services->messages[1].text, kSaveQuestion);
    QCOMPARE(services->messages[1].buttons, MessageButtons::YesNoCancel);
    QCOMPARE(services->messages[1].icon, MessageIcon::Question);
    QCOMPARE(services->messages.size(), std::size_t{saveFails ? 3u : 2u});
    if (saveFails) QCOMPARE(services->messages[2].text, QStringLiteral("61\rДиск заполнен: ") + Path("a.nc"));
    QCOMPARE(form->isVisible(), !closes);
    QCOMPARE(ReadAll(Path("a.nc")), onDisk);
    if (!closes) QCOMPARE(SourceText(), QStringLiteral("N1 X5"));
  }

  // Esc and then Enter, with changes unsaved: Enter takes the exit question's
  // default, "Нет", and the window and the file stay as they were.
  void escThenEnterKeepsTheWindowAndTheFile() {
    Open(QStringLiteral("a.nc"), "N1\r\n");
    Type(QStringLiteral(" X5"));
    services->AnswerMessage([](const testing::MessageCall& call) {
      return call.buttons == MessageButtons::YesNo && call.defaultButton == 2 ? MessageAnswer::No
                                                                              : MessageAnswer::Yes;
    });
    PressEsc();
    QCOMPARE(services->messages.size(), std::size_t{1});
    QCOMPARE(services->messages[0].text, QStringLiteral("Вы действительно хотите выйти?"));
    QCOMPARE(services->messages[0].title, QStringLiteral("Выход"));
    QCOMPARE(services->messages[0].buttons, MessageButtons::YesNo);
    QCOMPARE(services->messages[0].defaultButton, 2);
    QVERIFY(form->isVisible());
    QCOMPARE(ReadAll(Path("a.nc")), QByteArray("N1\r\n"));
    QCOMPARE(SourceText(), QStringLiteral("N1 X5"));
  }

  void nothingUnsavedAsksTheExitQuestion() {
    Open(QStringLiteral("a.nc"), "N1\r\n");
    // Without changes the exit asks a plain confirmation instead, and No keeps the window open.
    services->AnswerMessage(MessageAnswer::No);
    Action("exitAction")->trigger();
    QCOMPARE(services->messages.size(), std::size_t{1});
    QCOMPARE(services->messages[0].text, QStringLiteral("Вы действительно хотите выйти?"));
    QVERIFY(form->isVisible());
  }

  void openingAnotherFileAsksFirstAndEmptiesTheResult() {
    Open(QStringLiteral("a.nc"), "N1 X+1\r\n");
    ToolButton(Tool::RemovePlus)->click();
    // Typed after the tool has run, so the result pane still holds "N1 X1" without the Y1.
    Type(QStringLiteral(" Y1"));

    // Cancel: no dialog, nothing changes.
    services->AnswerMessage(MessageAnswer::Cancel);
    // Triggered directly, not through Open, which would queue a file choice that a cancelled
    // opening never uses.
    Action("openAction")->trigger();
    QCOMPARE(services->messages.back().text, kSaveQuestion);
    // The one dialog is from opening a.nc; the cancel came before a second could appear.
    QCOMPARE(services->dialogs.size(), std::size_t{1});
    QCOMPARE(SourceText(), QStringLiteral("N1 X+1 Y1"));
    QCOMPARE(ResultText(), QStringLiteral("N1 X1"));

    // No: the other file opens, and the old result cannot be applied over it.
    services->AnswerMessage(MessageAnswer::No);
    Open(QStringLiteral("b.nc"), "N7\r\n");
    QCOMPARE(SourceText(), QStringLiteral("N7"));
    QVERIFY(ResultText().isEmpty());
    // An enabled button would let the result made from a.nc replace the text of b.nc.
    QVERIFY(!ApplyButton()->isEnabled());
    // Answering No discards the edit without writing it.
    QCOMPARE(ReadAll(Path("a.nc")), QByteArray("N1 X+1\r\n"));
  }

  void escAfterTheDivisorPanelIsSpent() {
    Open(QStringLiteral("a.nc"), "X100\r\n");
    ToolButton(Tool::Scaling)->click();
    QVERIFY(!WorkArea()->isEnabled());
    // While the divisor panel is up the work area is disabled. Esc dismisses the panel and must
    // not count as a request to exit as well.
    PressEsc();
    QVERIFY(WorkArea()->isEnabled());
    // A later key-up whose key-down went elsewhere (closing the menu) asks nothing.
    QTest::keyRelease(form.get(), Qt::Key_Escape);
    QVERIFY(services->messages.empty());
  }
};

// Supplies the QApplication that the windows need. The moc file is included below because the test
// class is declared in a source file, not a header.
QTEST_MAIN(UnsavedWorkTest)
#include "test_unsaved_work.moc"
