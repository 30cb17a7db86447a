// The main window: dispatch, the no-file notice, apply, Esc, exit, About,
// and opening and saving program files through the scripted services.

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cerrno>
#include <memory>

#include "common/file_faults.h"
#include "core/operations/coordinate_scan.h"
#include "files/program_file.h"
#include "reference.h"
#include "stankopis/version.h"
#include "support/editor_fixture.h"
#include "ui/insertion_panel.h"
#include "ui/main_window.h"
#include "ui/program_pane.h"
#include "ui/saving_notice.h"
#include "ui/shapes.h"
#include "ui/twips.h"

using namespace stankopis;
using namespace stankopis::ui;
using testing::ReadAll;
using testing::WriteAll;

namespace {

// The first notice tests look for this text in the source pane itself, not in a message box.
const QString kNotice = QStringLiteral("Необходимо открыть файл");
// Esc, the exit entry, Ctrl+Q and the close button are all checked against this one text, so a
// change of wording in the window has to be made here once.
const QString kExitQuestion = QStringLiteral("Вы действительно хотите выйти?");

}  // namespace

class MainWindowTest : public QObject, public testing::EditorFixture {
  Q_OBJECT

 private:
  // Held by pointer so that init() can replace it. The replaced QTemporaryDir deletes its folder
  // with all files in it, so no file of one test is seen by the next.
  std::unique_ptr<QTemporaryDir> dir;

  // Returns a copy indexed by the number of the Tool, so that states taken before and after a
  // click can be compared as wholes.
  std::array<bool, kToolCount> EnabledStates() const {
    std::array<bool, kToolCount> states{};
    for (std::size_t i = 0; i < kToolCount; ++i) states[i] = ToolButton(static_cast<Tool>(i))->isEnabled();
    return states;
  }

  // Needs the folder made in init(). The name may lead through a subfolder, as "gone/a.nc" does,
  // but none is created here.
  QString Path(const QString& name) const { return dir->path() + QLatin1Char('/') + name; }

  // Opens a program file through the menu, as the user does.
  void Open(const QString& path) {
    // The choice is queued before the trigger because the dialog is asked for and answered while
    // trigger() is still running; callers check the outcome on the very next line.
    services->ChooseFile(path);
    Action("openAction")->trigger();
  }

 private slots:
  void initTestCase() { testing::GuardAgainstModalWindows(); }

  void init() {
    dir = std::make_unique<QTemporaryDir>();
    ShowEditor();
  }

  void cleanup() { CloseAndCheck(); }

  void layoutFollowsTheTwipsTable() {
    struct Case {
      int index;
      const char* caption;
      const char* tip;
      int x, y, w, h;
    };
    const Case cases[] = {
        {0, "Убираем нули", "Убрать лишние/незначащие нули", 75, 465, 1305, 525},
        {1, "Нумерация", "Формирует новую нумерацию", 1455, 465, 1305, 525},
        {2, "Убираем +", "Очистка от плюсов", 2820, 465, 1305, 525},
        {3, "Пробелы", "Вставка пробелов", 4200, 465, 1305, 525},
        {6, "Вставка", "Вставка строк для выбранных", 5580, 465, 1305, 525},
        {4, "Сумма", "Подсчет суммы для выявления отклонений", 6945, 465, 1305, 525},
        {5, "Визуально", "Визуальная прорисовка программы", 8325, 465, 1305, 525},
        {7, "", "Поиск и замена значения", 4905, 1905, 585, 525},
        {8, "1/100", "Деление на коэффициент", 4905, 2505, 585, 525},
    };
    for (const Case& c : cases) {
      QToolButton* button = ToolButton(static_cast<Tool>(c.index));
      QCOMPARE(button->text(), QString::fromUtf8(c.caption));
      QCOMPARE(button->toolTip(), QString::fromUtf8(c.tip));
      QCOMPARE(button->geometry(), TwipsRect(c.x, c.y, c.w, c.h));
      QVERIFY(!button->icon().isNull());
    }
    QCOMPARE(ToolButton(Tool::Scaling)->parentWidget() == WorkArea(), false);
    QCOMPARE(SourcePane()->geometry(), TwipsRect(75, 1020, 4770, 9060));
    QCOMPARE(ResultPane()->geometry(), TwipsRect(5565, 1020, 4770, 8850));
    QCOMPARE(ApplyButton()->geometry(), TwipsRect(4905, 1035, 585, 765));
    QCOMPARE(ApplyButton()->toolTip(), QStringLiteral("Применить"));
    QCOMPARE(form->windowTitle(), QStringLiteral("Станкопис"));
    QCOMPARE(LineCountLabel()->text(), QStringLiteral("Кол-во строк:"));
    QVERIFY(PathLabel()->text().endsWith(QLatin1Char('/')));
    QCOMPARE(PathLabel()->text(), AppFolder());
    QCOMPARE(testing::FindControl<QWidget>(*Strip(), "stripBar")->width(), TwipsToPixels(4755));
    QCOMPARE(Action("openAction")->text(), QStringLiteral("Открыть..."));
    QCOMPARE(Action("openAction")->shortcut(), QKeySequence(Qt::Key_F2));
    QCOMPARE(Action("exitAction")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    QVERIFY(FileMenu()->actions()[3]->isSeparator());

    // At another size the panes take the change.
    const QRect before = ResultPane()->geometry();
    form->resize(form->width() + 300, form->height() + 200);
    QCOMPARE(ResultPane()->geometry(), before.adjusted(150, 0, 300, 200));
  }

  void layoutFollowsTheResizeRule() {
    QWidget* insertionPanel = testing::FindControl<QWidget>(*form, "insertionPanel");
    QWidget* divisorPanel = testing::FindControl<QWidget>(*form, "divisorPanel");
    struct Control {
      QWidget* widget;
      // Multiples of half the change: left, top, width, height (2 = the whole change).
      int left, top, width, height;
    };
    // Keep the two panes as the first two rows: the check of the odd change at the end reads
    // first[0] as the source pane and first[1] as the result pane.
    const Control controls[] = {
        {SourcePane(), 0, 0, 1, 2},
        {ResultPane(), 1, 0, 1, 2},
        {ApplyButton(), 1, 0, 0, 0},
        {ToolButton(Tool::SearchReplace), 1, 0, 0, 0},
        {ToolButton(Tool::Scaling), 1, 0, 0, 0},
        {ToolButton(Tool::RemoveZeros), 0, 0, 0, 0},
        {ToolButton(Tool::InsertSpaces), 0, 0, 0, 0},
        {ToolButton(Tool::Insertion), 1, 0, 0, 0},
        {ToolButton(Tool::Viewer), 1, 0, 0, 0},
        {Logo(), 2, 0, 0, 0},
        {PathLabel(), 0, 0, 2, 0},
        {Strip(), 1, 2, 0, 0},
        {LineCountLabel(), 0, 2, 0, 0},
        {insertionPanel, 1, 1, 0, 0},
        {divisorPanel, 1, 1, 0, 0},
    };
    // Every expected place is worked out from these starting rectangles and not from the step
    // before, so rounding cannot add up. The last step, a change of 0 by 0, then proves that the
    // controls come back exactly to where they were.
    std::vector<QRect> first;
    for (const Control& c : controls) first.push_back(c.widget->geometry());
    const QSize firstSize = form->size();
    // Even changes, so that the halves are exact; shrinking takes height only.
    for (const QSize change : {QSize(400, 300), QSize(0, -200), QSize(0, 0)}) {
      form->resize(firstSize + change);
      // Has to hold before the controls are compared: if the window did not take the size in full,
      // the change used in the sums below would not be the real one.
      QCOMPARE(form->size(), firstSize + change);
      // For the change 400 by 300 these are 200 and 150. The result pane, with 1, 0, 1, 2, then
      // moves right by 200, keeps its top, and grows by 200 in width and 300 in height.
      const int dx = change.width() / 2, dy = change.height() / 2;
      for (std::size_t i = 0; i < std::size(controls); ++i) {
        const Control& c = controls[i];
        QCOMPARE(c.widget->geometry(),
                 QRect(first[i].x() + c.left * dx, first[i].y() + c.top * dy, first[i].width() + c.width * dx,
                       first[i].height() + c.height * dy));
      }
      // QRect::right() is the last pixel column inside the rectangle, so a strict "less than"
      // means that the neighbours share no column, even at the narrowest size tried.
      QVERIFY(SourcePane()->geometry().right() < ApplyButton()->x());
      QVERIFY(ApplyButton()->geometry().right() < ResultPane()->x());
    }
    // An odd change loses no pixel between the panes.
    form->resize(firstSize + QSize(301, 0));
    // Half of 301 is 150.5, so the panes cannot both grow by the same whole number. Which of them
    // gets the extra pixel is left open; the right edge must move by 301 and the two widths
    // together must grow by 301.
    QCOMPARE(ResultPane()->geometry().right() - first[1].right(), 301);
    QCOMPARE(SourcePane()->width() + ResultPane()->width(), first[0].width() + first[1].width() + 301);
  }

  void placementKeptBetweenRuns() {
    QTemporaryDir settingsDir;
    QSettings settings(settingsDir.filePath(QStringLiteral("placement.ini")), QSettings::IniFormat);
    // The first start fills most of the 1600x1200 screen, centred, where the
    // twips size alone gave 718x740 and cut long lines.
    form->KeepPlacementIn(&settings);
    const QRect screen = form->screen()->availableGeometry();
    QVERIFY2(form->frameGeometry().width() >= screen.width() * 85 / 100 &&
                 form->frameGeometry().height() >= screen.height() * 85 / 100,
             qPrintable(QStringLiteral("%1x%2").arg(form->width()).arg(form->height())));
    QVERIFY(screen.contains(form->frameGeometry()));
    QVERIFY((form->frameGeometry().center() - screen.center()).manhattanLength() <= 2);
    testing::SaveScreenshot(form.get(), QStringLiteral("main_first_start.png"));
    form->resize(form->width() - 123, form->height() - 45);
    const QSize size = form->size();
    CloseAndCheck();

    ShowEditor();
    form->KeepPlacementIn(&settings);
    QCOMPARE(form->size(), size);
    form->showMaximized();
    QTRY_VERIFY(form->isMaximized());
    CloseAndCheck();

    CreateWindow();
    form->KeepPlacementIn(&settings);
    QVERIFY(form->windowState() & Qt::WindowMaximized);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    form->KeepPlacementIn(nullptr);  // the settings go with this test
  }

  void everyButtonWarnsBeforeAFileIsOpened() {
    for (int i = 0; i <= 8; ++i) {
      SourcePane()->setText({});
      const auto states = EnabledStates();
      QColor colourDuringWait;
      services->DuringWait([&] { colourDuringWait = SourcePane()->color(); });
      const double waited = services->waitedTotal;
      QTest::mouseClick(ToolButton(static_cast<Tool>(i)), Qt::LeftButton);
      QCOMPARE(SourcePane()->text(), kNotice);
      QCOMPARE(colourDuringWait, QColor(255, 0, 0));
      QCOMPARE(SourcePane()->color(), QColor(0, 0, 0));
      QVERIFY(services->waitedTotal - waited >= 1.0);
      QCOMPARE(EnabledStates(), states);
      QVERIFY(WorkArea()->isEnabled());
      QVERIFY(ResultPane()->text().isEmpty());
    }
  }

  void noticeGivesBackTheTextItCovered() {
    SourcePane()->setText(QStringLiteral("N1 X5"));
    QString duringWait;
    // Taken inside the wait because the notice is gone again when the click returns. Unlike an
    // empty pane, one that holds a program must end up with its own text.
    services->DuringWait([&] { duringWait = SourcePane()->text(); });
    QTest::mouseClick(ToolButton(Tool::RemoveZeros), Qt::LeftButton);
    QCOMPARE(duringWait, kNotice);
    QCOMPARE(SourcePane()->text(), QStringLiteral("N1 X5"));

    // A second notice started inside the first still ends with the program.
    services->DuringWait([&] { QTest::mouseClick(ToolButton(Tool::Renumber), Qt::LeftButton); });
    QTest::mouseClick(ToolButton(Tool::RemoveZeros), Qt::LeftButton);
    QCOMPARE(SourcePane()->text(), QStringLiteral("N1 X5"));
  }

  void dispatchFlipsButtonsBackAndRunsTheOperation() {
    WriteAll(Path("p.nc"), "N0010 G01 X+010\r\n");
    Open(Path("p.nc"));
    ToolButton(Tool::InsertSpaces)->setEnabled(false);
    QTest::mouseClick(ToolButton(Tool::RemoveZeros), Qt::LeftButton);
    QCOMPARE(ResultPane()->text(), QStringLiteral("N10 G01 X+10"));
    QCOMPARE(SourcePane()->text(), QStringLiteral("N0010 G01 X+010"));
    auto states = EnabledStates();
    for (int i = 0; i <= 8; ++i) QCOMPARE(states[static_cast<std::size_t>(i)], i != 3);
    QCOMPARE(StripBarPixels(), TwipsToPixels(4755));

    QTest::mouseClick(ToolButton(Tool::RemovePlus), Qt::LeftButton);
    QCOMPARE(ResultPane()->text(), QStringLiteral("N0010 G01 X010"));
  }

  void largeResultsArriveWholeAndMarkedWithoutHistory() {
    // Results of the line-by-line buttons go into the pane in pieces: a
    // program of several pieces arrives as the operation gives it whole.
    std::string program;
    for (int line = 1; program.size() < (std::size_t{5} << 19); ++line)
      program += "N" + std::to_string(line) + " G01 X+0" + std::to_string(line % 977) + ".50 Y-2\r\n";
    WriteAll(Path("p.nc"), QByteArray::fromStdString(program));
    Open(Path("p.nc"));
    const std::string source = SourceBytes();  // as opening leaves it
    QVERIFY(source.size() > (std::size_t{2} << 20));
    const std::pair<Tool, std::string> runs[] = {
        {Tool::RemoveZeros, stankopis::reference::RemoveZeros(source)},
        {Tool::Renumber, stankopis::reference::RenumberBlocks(source)},
        {Tool::RemovePlus, stankopis::reference::RemovePlusSigns(source)},
        {Tool::InsertSpaces, stankopis::reference::InsertSpaces(source)},
    };
    for (const auto& [tool, expected] : runs) {
      QTest::mouseClick(ToolButton(tool), Qt::LeftButton);
      QVERIFY(ResultBytes() == expected);
      QVERIFY(!ResultPane()->isUndoAvailable());
      QCOMPARE(StripBarPixels(), TwipsToPixels(4755));
    }
    // Every line lost its plus sign or its zeros, so every line is marked.
    QTest::mouseClick(ToolButton(Tool::RemovePlus), Qt::LeftButton);
    const auto lines = std::count(program.begin(), program.end(), '\n');
    QCOMPARE(testing::FindControl<QLabel>(*form, "changedLinesLabel")->text(),
             QStringLiteral("Изменено строк: %1 из %1").arg(lines));
    QCOMPARE(testing::DrawnMarks(ResultPane()).size(),
             static_cast<std::size_t>(ResultPane()->SendScintilla(QsciScintilla::SCI_LINESONSCREEN)));
    QCOMPARE(SourceBytes(), source);
  }

  void operationsReadTheSourceAsItStandsNow() {
    // Read from the pane itself while it is ASCII, from the code page's copy
    // otherwise; every edit is seen by the next operation either way.
    WriteAll(Path("p.nc"), "N1 X+1\r\n");
    Open(Path("p.nc"));
    QTest::mouseClick(ToolButton(Tool::RemovePlus), Qt::LeftButton);
    QCOMPARE(ResultPane()->text(), QStringLiteral("N1 X1"));
    // The Cyrillic word takes the pane out of ASCII and the next setText() brings it back, so the
    // test passes from one way of reading to the other and back again.
    SourcePane()->setText(QStringLiteral("N1 X+2 (Проба)"));
    QTest::mouseClick(ToolButton(Tool::RemovePlus), Qt::LeftButton);
    QCOMPARE(ResultPane()->text(), QStringLiteral("N1 X2 (Проба)"));
    SourcePane()->setText(QStringLiteral("N1 X+3"));
    QTest::mouseClick(ToolButton(Tool::RemovePlus), Qt::LeftButton);
    QCOMPARE(ResultPane()->text(), QStringLiteral("N1 X3"));
    WriteAll(Path("c.nc"), "N1 X+4 (\xcf)\r\n");
    services->AnswerMessage(MessageAnswer::No);  // the edits above are not saved
    Open(Path("c.nc"));
    QTest::mouseClick(ToolButton(Tool::RemovePlus), Qt::LeftButton);
    // The byte \xcf of the file is the letter П. It has to survive the opening, the operation and
    // the writing of the result.
    QCOMPARE(ResultPane()->text(), QStringLiteral("N1 X4 (П)"));
  }

  void operationsRefuseCharactersTheCodePageCannotHold() {
    WriteAll(Path("p.nc"), "N1 X1\r\n");
    Open(Path("p.nc"));
    SourcePane()->setText(QStringLiteral("N1 X1\r\nN2 (中)"));
    // A marker: if it still stands after the click, the refused operation has left the result pane
    // alone.
    ResultPane()->setText(QStringLiteral("kept"));
    services->AnswerMessage(MessageAnswer::Ok);
    QTest::mouseClick(ToolButton(Tool::RemovePlus), Qt::LeftButton);
    QCOMPARE(services->messages.size(), std::size_t{1});
    QVERIFY(services->messages[0].text.contains(QStringLiteral("中")));
    QVERIFY(services->messages[0].text.contains(QStringLiteral("строке 2")));
    QCOMPARE(ResultPane()->text(), QStringLiteral("kept"));

    // Bytes that are not UTF-8 (an overlong "X") are named escaped, never read as text.
    SourcePane()->SetUtf8("N1\r\nN2 \xC1\x98");
    services->AnswerMessage(MessageAnswer::Ok);
    QTest::mouseClick(ToolButton(Tool::RemovePlus), Qt::LeftButton);
    QCOMPARE(services->messages[1].text,
             QStringLiteral("Байты «\\xC1\\x98» в строке 2 не являются текстом UTF-8."));
    QCOMPARE(ResultPane()->text(), QStringLiteral("kept"));
  }

  void applyCopiesTheResultWithAFlash() {
    ResultPane()->setText(QStringLiteral("N1 G01\r\nN2"));
    std::vector<std::pair<QColor, QColor>> seen;  // (source, result) backgrounds in each wait
    for (int k = 0; k < 3; ++k)
      services->DuringWait([&] {
        seen.emplace_back(SourcePane()->paper(), ResultPane()->paper());
        QVERIFY(!ApplyButton()->isEnabled());
      });
    QTest::mouseClick(ApplyButton(), Qt::LeftButton);
    QCOMPARE(SourcePane()->text(), QStringLiteral("N1 G01\r\nN2"));
    QCOMPARE(ResultPane()->text(), QStringLiteral("N1 G01\r\nN2"));
    const QColor yellow(255, 255, 0), white(255, 255, 255);
    QCOMPARE(seen.size(), std::size_t{3});
    QCOMPARE(seen[0].second, yellow);
    QCOMPARE(seen[1].first, yellow);
    QCOMPARE(seen[2].second, white);
    QCOMPARE(seen[2].first, yellow);
    QCOMPARE(SourcePane()->paper(), white);
    QVERIFY(ApplyButton()->isEnabled());

    // An empty result cannot be applied over the program.
    ResultPane()->setText({});
    QVERIFY(!ApplyButton()->isEnabled());
    QTest::mouseClick(ApplyButton(), Qt::LeftButton);
    QCOMPARE(SourcePane()->text(), QStringLiteral("N1 G01\r\nN2"));
  }

  void applyKeepsBytesExactly() {
    // The length is given because the text holds a NUL byte; without it the string would end after
    // "D". The bytes mix CR LF, a lone CR and a lone LF, and \x98 by itself is not UTF-8, so a
    // copy that went through a decoded text or evened out the line ends would be noticed.
    const std::string bytes("A\r\nB\rC\nD\0E\x98", 12);
    SetResultBytes(bytes);
    QTest::mouseClick(ApplyButton(), Qt::LeftButton);
    QCOMPARE(SourceBytes(), bytes);
  }

  void escAsksToExitAndNoKeepsTheWindow() {
    services->AnswerMessage(MessageAnswer::No);
    PressEsc();
    QCOMPARE(services->messages.size(), std::size_t{1});
    const testing::MessageCall& call = services->messages[0];
    QCOMPARE(call.text, kExitQuestion);
    QCOMPARE(call.title, QStringLiteral("Выход"));
    QCOMPARE(call.icon, MessageIcon::Question);
    QCOMPARE(call.buttons, MessageButtons::YesNo);
    // Buttons are counted from 1, so with Yes and No this is No: Enter pressed without looking
    // keeps the program open.
    QCOMPARE(call.defaultButton, 2);
    QVERIFY(form->isVisible());

    // A refusal is not remembered: each new press asks once more.
    services->AnswerMessage(MessageAnswer::No);
    PressEsc();
    QCOMPARE(services->messages.size(), std::size_t{2});

    // The flag went with the question: a lone key-up asks nothing.
    QTest::keyRelease(form.get(), Qt::Key_Escape);
    QCOMPARE(services->messages.size(), std::size_t{2});
  }

  void escWithAPanelOpenAsksNothing() {
    // With the work area disabled the same key means "close the panel": Esc must enable the area
    // again and stop there, before it gets to the exit question.
    WorkArea()->setEnabled(false);  // as while a panel is shown
    PressEsc();
    QVERIFY(services->messages.empty());
    QVERIFY(WorkArea()->isEnabled());

    // That Esc was spent on the panel: a lone key-up later (its key-down
    // closed a menu or a box) asks nothing.
    QTest::keyRelease(form.get(), Qt::Key_Escape);
    QVERIFY(services->messages.empty());
  }

  void escHeldDownIsOnePress_data() {
    QTest::addColumn<bool>("insertionPanel");
    // Serves twice: as the number of answers to queue and as the number of questions expected.
    QTest::addColumn<int>("exitQuestions");
    QTest::newRow("no panel") << false << 1;
    // The Esc closes the panel; its repeats must not go on to ask about exit.
    QTest::newRow("insertion panel") << true << 0;
  }

  void escHeldDownIsOnePress() {
    QFETCH(bool, insertionPanel);
    QFETCH(int, exitQuestions);
    OpenProgramWith("N1");
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    if (insertionPanel) ToolButton(Tool::Insertion)->click();
    if (exitQuestions > 0) services->AnswerMessage(MessageAnswer::No);
    // A held key as X11 delivers it: the first press, then pairs of repeated
    // release and press, then the last release.
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != form.get()) target = form.get();
    auto send = [&](QEvent::Type type, bool autoRepeat) {
      QKeyEvent key(type, Qt::Key_Escape, Qt::NoModifier, QString(), autoRepeat);
      QCoreApplication::sendEvent(target, &key);
    };
    send(QEvent::KeyPress, false);
    // Three pairs between the first press and the last release make eight events in all, and
    // together they count as a single press.
    for (int i = 0; i < 3; ++i) {
      send(QEvent::KeyRelease, true);
      send(QEvent::KeyPress, true);
    }
    send(QEvent::KeyRelease, false);
    QCOMPARE(services->messages.size(), std::size_t(exitQuestions));
    if (exitQuestions > 0) QCOMPARE(services->messages[0].text, kExitQuestion);
    QVERIFY(!Insertion()->isVisible());
    QVERIFY(WorkArea()->isEnabled());
    QVERIFY(form->isVisible());
  }

  void exitAsksOnceFromEveryPath() {
    // "Выход" answered Yes closes without a second question.
    services->AnswerMessage(MessageAnswer::Yes);
    Action("exitAction")->trigger();
    QCOMPARE(services->messages.size(), std::size_t{1});
    QVERIFY(!form->isVisible());

    // The close button: No keeps the window, Yes closes it.
    form->show();
    services->AnswerMessage(MessageAnswer::No);
    QVERIFY(!form->close());
    QVERIFY(form->isVisible());
    services->AnswerMessage(MessageAnswer::Yes);
    QVERIFY(form->close());
    // One question from the menu entry and two from the close button. A menu exit that asked again
    // on closing would raise the count.
    QCOMPARE(services->messages.size(), std::size_t{3});
    QCOMPARE(services->messages[2].text, kExitQuestion);
  }

  void menuShortcutsWorkAlsoWithAPanelOpen() {
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    WorkArea()->setEnabled(false);  // as while a panel is shown
    services->AnswerMessage(MessageAnswer::No);
    QTest::keyClick(form.get(), Qt::Key_Q, Qt::ControlModifier);
    services->AnswerMessage(MessageAnswer::Ok);
    QTest::keyClick(form.get(), Qt::Key_F1);
    // F2 leads to a dialog, not to a message, so it is seen in dialogs while messages stays at the
    // two from Ctrl+Q and F1.
    services->CancelDialog();
    QTest::keyClick(form.get(), Qt::Key_F2);
    QCOMPARE(services->messages.size(), std::size_t{2});
    QCOMPARE(services->messages[0].text, kExitQuestion);
    QCOMPARE(services->messages[1].title, QStringLiteral("О программе..."));
    QCOMPARE(services->dialogs.size(), std::size_t{1});
    QVERIFY(form->isVisible());
  }

  void aboutMessage() {
    services->AnswerMessage(MessageAnswer::Ok);
    Action("aboutAction")->trigger();
    services->AnswerMessage(MessageAnswer::Ok);
    QTest::mouseClick(Logo(), Qt::LeftButton);
    QCOMPARE(services->messages.size(), std::size_t{2});
    for (const auto& call : services->messages) {
      QCOMPARE(call.title, QStringLiteral("О программе..."));
      QCOMPARE(call.icon, MessageIcon::Information);
      QCOMPARE(call.buttons, MessageButtons::Ok);
      // The version of this build and the licence, and no address that leads nowhere.
      QVERIFY(call.text.startsWith(QStringLiteral("Станкопис, версия " STANKOPIS_VERSION "\rЛицензия: "
                                                  "GPL-3.0-or-later")));
      QVERIFY(!call.text.contains(QStringLiteral("http")));
      QVERIFY(!call.text.contains(QStringLiteral("2011")));
      QVERIFY(call.text.endsWith(QStringLiteral("\r\n") + QString(60, QLatin1Char('='))));
      QVERIFY(call.text.contains(QStringLiteral("\r\nПростенькая графическая прорисовка\r\n")));
      // What came since: the comparison and the machine link.
      QVERIFY(call.text.contains(QStringLiteral("Сравнение двух программ или программы со станком")));
      QVERIFY(call.text.contains(QStringLiteral("передача программ на станок")));
    }
    QCOMPARE(Logo()->cursor().shape(), Qt::BitmapCursor);
  }

  void openReadsLinesAndShowsTheCount() {
    WriteAll(Path("a.nc"), "  \r\n\nA,B  \r\n\"N1 X1,Y2\"\nC");
    Open(Path("a.nc"));
    QCOMPARE(services->dialogs.size(), std::size_t{1});
    QCOMPARE(services->dialogs[0].kind, FileDialogKind::Open);
    QCOMPARE(services->dialogs[0].state.fileName, AppFolder() + QStringLiteral("*.*"));
    QCOMPARE(services->dialogs[0].state.filter, QStringLiteral("*.*|*.*"));
    QCOMPARE(SourcePane()->text(), QStringLiteral("A,B\r\n\"N1 X1,Y2\"\r\nC"));
    QCOMPARE(LineCountLabel()->text(), QStringLiteral("Кол-во строк:5"));
    QCOMPARE(PathLabel()->text(), Path("a.nc"));
    QCOMPARE(form->windowTitle(), QStringLiteral("a.nc — Станкопис"));
    // "Сохранить" writes where the program came from.
    SourcePane()->setText(QStringLiteral("N2"));
    Action("saveAction")->trigger();
    QCOMPARE(ReadAll(Path("a.nc")), QByteArray("N2\r\n"));
  }

  // The count showed 282 for a program that "<<<" had made two lines.
  void lineCountFollowsEditsAndTheApply() {
    QByteArray program;
    for (int i = 1; i <= 282; ++i) program += "N" + QByteArray::number(i) + " X1\r\n";
    WriteAll(Path("a.nc"), program);
    Open(Path("a.nc"));
    QCOMPARE(LineCountLabel()->text(), QStringLiteral("Кол-во строк:282"));
    SetResultBytes("N1 X1\r\nM30");
    ApplyButton()->click();
    QCOMPARE(LineCountLabel()->text(), QStringLiteral("Кол-во строк:2"));
    SourcePane()->append(QStringLiteral("\r\nM02"));
    QCOMPARE(LineCountLabel()->text(), QStringLiteral("Кол-во строк:3"));
    SourcePane()->undo();
    SourcePane()->undo();
    QCOMPARE(LineCountLabel()->text(), QStringLiteral("Кол-во строк:282"));
    SourcePane()->selectAll();
    SourcePane()->removeSelectedText();
    QCOMPARE(LineCountLabel()->text(), QStringLiteral("Кол-во строк:0"));
  }

  void cancelledOpenChangesNothing() {
    WriteAll(Path("a.nc"), "N1\r\n");
    Open(Path("a.nc"));
    SourcePane()->setText(QStringLiteral("edited, not saved"));
    services->AnswerMessage(MessageAnswer::No);  // not saved first
    services->CancelDialog();
    Action("openAction")->trigger();
    QCOMPARE(SourcePane()->text(), QStringLiteral("edited, not saved"));
    QCOMPARE(PathLabel()->text(), Path("a.nc"));
    // The dialog opens on the file last used.
    QCOMPARE(services->dialogs[1].state.fileName, Path("a.nc"));
  }

  void missingChoiceClearsOnlyOpenedFile() {
    WriteAll(Path("a.nc"), "N1\r\n");
    Open(Path("a.nc"));
    Open(Path("missing.nc"));
    QCOMPARE(SourcePane()->text(), QStringLiteral("N1"));
    // The tool buttons answer with the notice again.
    QTest::mouseClick(ToolButton(Tool::RemoveZeros), Qt::LeftButton);
    QCOMPARE(SourcePane()->text(), QStringLiteral("N1"));  // given back after the notice
    QVERIFY(ResultPane()->text().isEmpty());
    // The folder it came from is kept: the program can still be saved.
    services->CancelDialog();
    Action("saveAsAction")->trigger();
    QCOMPARE(services->dialogs.back().kind, FileDialogKind::Save);
  }

  void emptyFileOpensAsAnEmptyProgram() {
    WriteAll(Path("a.nc"), "N1\r\n");
    WriteAll(Path("empty.nc"), "");
    Open(Path("a.nc"));
    Open(Path("empty.nc"));
    QVERIFY(SourcePane()->text().isEmpty());
    QCOMPARE(LineCountLabel()->text(), QStringLiteral("Кол-во строк:0"));
    QCOMPARE(PathLabel()->text(), Path("empty.nc"));
    QVERIFY(services->messages.empty());
  }

  void unreadableFileShowsTheFailure() {
    // A program and its result are there before: neither may stay.
    WriteAll(Path("a.nc"), "N0010 X1\r\n");
    Open(Path("a.nc"));
    QTest::mouseClick(ToolButton(Tool::RemoveZeros), Qt::LeftButton);
    QCOMPARE(ResultPane()->text(), QStringLiteral("N10 X1"));
    QLabel* changed = testing::FindControl<QLabel>(*form, "changedLinesLabel");
    QVERIFY(!changed->text().isEmpty());
    WriteAll(Path("locked.nc"), "N1\r\n");
    QFile::setPermissions(Path("locked.nc"), QFileDevice::WriteOwner);
    // Root reads every file: its open is then made to fail as the system would.
    if (geteuid() == 0) files::testing::FailNext(files::testing::Step::Open, EACCES);
    services->AnswerMessage(MessageAnswer::Ok);
    Open(Path("locked.nc"));
    QCOMPARE(services->messages.back().text, QStringLiteral("70\rОтказано в доступе: ") + Path("locked.nc"));
    QVERIFY(SourcePane()->text().isEmpty());
    QVERIFY(ResultPane()->text().isEmpty());
    QVERIFY(!ApplyButton()->isEnabled());
    QVERIFY(changed->text().isEmpty());
  }

  void saveWritesTextAndCrLf() {
    WriteAll(Path("a.nc"), "N1\nN2");
    Open(Path("a.nc"));
    SourcePane()->setText(QStringLiteral("N1 X1\r\nN2 (ПРОБА)"));
    Action("saveAction")->trigger();
    QCOMPARE(ReadAll(Path("a.nc")), QByteArray("N1 X1\r\nN2 (\xcf\xd0\xce\xc1\xc0)\r\n"));
    QCOMPARE(PathLabel()->text(), Path("a.nc"));
    QCOMPARE(StripBarPixels(), TwipsToPixels(4755));
    QPointer<SavingNotice> notice = form->findChild<SavingNotice*>();
    QVERIFY(notice);
    QVERIFY(notice->isVisible());
    QCOMPARE(testing::FindControl<QLabel>(*notice, "noticeLabel")->text(), QStringLiteral("Сохранение..."));
    testing::SaveScreenshot(notice, QStringLiteral("saving_notice.png"));
    QTRY_VERIFY_WITH_TIMEOUT(notice.isNull(), 3000);  // closes itself after a second
  }

  void saveRefusesCharactersTheCodePageCannotHold() {
    WriteAll(Path("a.nc"), "N1\r\n");
    Open(Path("a.nc"));
    SourcePane()->setText(QStringLiteral("N1\r\nN2 X1 ★"));
    services->AnswerMessage(MessageAnswer::Ok);
    Action("saveAction")->trigger();
    // The refusal must come before the file is touched: a partly written or shortened program
    // would be worse than no save.
    QCOMPARE(ReadAll(Path("a.nc")), QByteArray("N1\r\n"));
    QVERIFY(services->messages[0].text.contains(QStringLiteral("★")));
    QVERIFY(services->messages[0].text.contains(QStringLiteral("строке 2")));
  }

  void saveOfAnEmptyPaneWritesAnEmptyProgram() {
    WriteAll(Path("a.nc"), "N1\r\n");
    Open(Path("a.nc"));
    SourcePane()->setText({});
    Action("saveAction")->trigger();
    QVERIFY(services->messages.empty());
    QCOMPARE(ReadAll(Path("a.nc")), QByteArray("\r\n"));
    QCOMPARE(StripBarPixels(), TwipsToPixels(4755));
  }

  void failedSaveIsShownAndKeepsTheOldFile() {
    WriteAll(Path("a.nc"), "N1\r\n");
    Open(Path("a.nc"));
    SourcePane()->setText(QStringLiteral("N2"));
    files::testing::FailNext(files::testing::Step::Write, ENOSPC);
    services->AnswerMessage(MessageAnswer::Ok);
    Action("saveAction")->trigger();
    QCOMPARE(services->messages[0].text, QStringLiteral("61\rДиск заполнен: ") + Path("a.nc"));
    QCOMPARE(ReadAll(Path("a.nc")), QByteArray("N1\r\n"));
    QCOMPARE(StripBarPixels(), TwipsToPixels(4755));

    // A vanished folder is reported too, and the path line keeps its text.
    services->ChooseFile(Path("gone/a.nc"));
    services->AnswerMessage(MessageAnswer::Ok);
    Action("saveAsAction")->trigger();
    QCOMPARE(services->messages[1].text, QStringLiteral("76\rПуть не найден: ") + Path("gone/a.nc"));
    QCOMPARE(PathLabel()->text(), Path("a.nc"));
  }

  void saveAndSaveAsDoNothingBeforeAnOpen() {
    SourcePane()->setText(QStringLiteral("N1"));
    Action("saveAction")->trigger();
    Action("saveAsAction")->trigger();
    // Without an opened file both entries do nothing and say nothing, even with text in the pane.
    QVERIFY(services->dialogs.empty());
    QVERIFY(services->messages.empty());
  }

  void saveAsToANewFile() {
    WriteAll(Path("a.nc"), "N1\r\n");
    Open(Path("a.nc"));
    services->ChooseFile(Path("b.nc"));
    Action("saveAsAction")->trigger();
    QCOMPARE(services->dialogs.back().kind, FileDialogKind::Save);
    QVERIFY(services->dialogs.back().state.cancelError);
    QCOMPARE(ReadAll(Path("b.nc")), QByteArray("N1\r\n"));
    QCOMPARE(PathLabel()->text(), Path("b.nc"));
    QCOMPARE(form->windowTitle(), QStringLiteral("b.nc — Станкопис"));
    // Later saves go to the new file.
    SourcePane()->setText(QStringLiteral("N7"));
    Action("saveAction")->trigger();
    QCOMPARE(ReadAll(Path("b.nc")), QByteArray("N7\r\n"));
    QCOMPARE(ReadAll(Path("a.nc")), QByteArray("N1\r\n"));
  }

  void saveAsOverAnExistingFileAsks() {
    WriteAll(Path("a.nc"), "N1\r\n");
    WriteAll(Path("old.nc"), "OLD\r\n");
    WriteAll(Path("empty.nc"), "");
    Open(Path("a.nc"));
    const QString question =
        QStringLiteral("Файл '") + Path("old.nc") + QStringLiteral("' уже существует.\rЗаменить его?");

    // Cancel: nothing is written.
    services->ChooseFile(Path("old.nc"));
    services->AnswerMessage(MessageAnswer::Cancel);
    Action("saveAsAction")->trigger();
    QCOMPARE(services->messages[0].text, question);
    QCOMPARE(services->messages[0].title, QStringLiteral("Сохранить как..."));
    QCOMPARE(services->messages[0].icon, MessageIcon::Warning);
    QCOMPARE(services->messages[0].buttons, MessageButtons::YesNoCancel);
    // The third of Yes, No and Cancel: the default is the answer that writes nothing and ends the
    // command.
    QCOMPARE(services->messages[0].defaultButton, 3);
    QCOMPARE(ReadAll(Path("old.nc")), QByteArray("OLD\r\n"));

    // No: the dialog comes again, from the name just chosen; Yes writes.
    services->ChooseFile(Path("old.nc"));
    services->AnswerMessage(MessageAnswer::No);
    services->ChooseFile(Path("old.nc"));
    services->AnswerMessage(MessageAnswer::Yes);
    Action("saveAsAction")->trigger();
    // One dialog for the opening, one for the cancelled save, and two for this save, where No led
    // back to the dialog.
    QCOMPARE(services->dialogs.size(), std::size_t{4});
    QCOMPARE(services->dialogs[3].state.fileName, Path("old.nc"));
    QCOMPARE(ReadAll(Path("old.nc")), QByteArray("N1\r\n"));

    // An empty file is replaced without a question.
    services->ChooseFile(Path("empty.nc"));
    Action("saveAsAction")->trigger();
    // Cancel, No and Yes make three questions; the save over the empty file must not add a fourth.
    QCOMPARE(services->messages.size(), std::size_t{3});
    QCOMPARE(ReadAll(Path("empty.nc")), QByteArray("N1\r\n"));
  }

  void cancelledSaveAsWritesNothing() {
    WriteAll(Path("a.nc"), "N1\r\n");
    Open(Path("a.nc"));
    SourcePane()->setText(QStringLiteral("N2"));
    services->CancelDialog();
    Action("saveAsAction")->trigger();
    QCOMPARE(ReadAll(Path("a.nc")), QByteArray("N1\r\n"));
    QVERIFY(!form->findChild<SavingNotice*>());
    // The next save goes to the opened file.
    Action("saveAction")->trigger();
    QCOMPARE(ReadAll(Path("a.nc")), QByteArray("N2\r\n"));
  }

  void screenshotWithAProgram() {
    const QString corpus =
        QStringLiteral(STANKOPIS_CORPUS_DIR) + QStringLiteral("/LinuxCNC__linuxcnc/g76.ngc");
    // The sample program may be absent where the tests run. The short program written below then
    // takes its place, so the test still passes and only the picture differs.
    const QString path = QFile::exists(corpus) ? corpus : Path("p.nc");
    if (!QFile::exists(corpus))
      WriteAll(path, "%\r\nN10 G00 X0 Y0\r\nN20 G01 X+010.500 Y-0020\r\nN30 M30\r\n%\r\n");
    Open(path);
    QTest::mouseClick(ToolButton(Tool::RemoveZeros), Qt::LeftButton);
    QVERIFY(!ResultPane()->text().isEmpty());
    testing::SaveScreenshot(form.get(), QStringLiteral("main_window.png"));
  }
};

// A screen as large as the one the window's first start is measured on.
int main(int argc, char** argv) {
  QTemporaryDir dir;
  stankopis::ui::testing::UseLargeOffscreenScreen(dir.filePath(QStringLiteral("screen.json")));
  QApplication app(argc, argv);
  MainWindowTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "test_main_window.moc"
