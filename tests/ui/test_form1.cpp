// The main window: dispatch, the no-file notice, apply, Esc, exit, About,
// and opening and saving program files through the scripted services.

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cerrno>
#include <memory>

#include "core/coordinate_scan.h"
#include "files/program_file.h"
#include "support/editor_fixture.h"
#include "ui/form1.h"
#include "ui/frm_splash.h"
#include "ui/program_pane.h"
#include "ui/shapes.h"
#include "ui/twips.h"

using namespace stankopis;
using namespace stankopis::ui;

namespace {

const QString kNotice = QStringLiteral("Необходимо открыть файл");
const QString kExitQuestion = QStringLiteral("Вы действительно хотите выйти?");

// A file that can't be opened reads as empty, so a missing file and an empty one look alike here;
// the tests compare with content that isn't empty.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// Replaces what the file held, byte for byte, with no change to line breaks. QVERIFY returns from
// this helper alone: the failure is recorded but the calling test runs on.
void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

std::array<bool, 9> EnabledStates(const Form1& form) {
  std::array<bool, 9> states{};
  for (std::size_t i = 0; i < 9; ++i) states[i] = form.Command1[i]->isEnabled();
  return states;
}

}  // namespace

// Each test gets its own editor and temporary folder. User choices are scripted: an answer for a
// dialog or message box is queued on services first and used up by the action that asks, while
// services keeps the calls in messages and dialogs for checking. The menu is reached by index: 0
// open, 1 save, 2 save as, 4 about, 6 exit.
class Form1Test : public QObject, public testing::EditorFixture {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir;

  QString Path(const QString& name) const { return dir->path() + QLatin1Char('/') + name; }

  // Opens a program file through the menu, as the user does.
  void Open(const QString& path) {
    services->ChooseFile(path);
    form->MenuClick(0);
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
    // Positions and sizes are in twips, which TwipsRect turns into pixels. The index is the
    // tool's, not its place in the row: 6 stands between 3 and 4 by its x of 5580.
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
      QToolButton* button = form->Command1[static_cast<std::size_t>(c.index)];
      QCOMPARE(button->text(), QString::fromUtf8(c.caption));
      QCOMPARE(button->toolTip(), QString::fromUtf8(c.tip));
      QCOMPARE(button->geometry(), TwipsRect(c.x, c.y, c.w, c.h));
      QVERIFY(!button->icon().isNull());
    }
    QCOMPARE(form->Command1[8]->parentWidget() == form->Frame2, false);
    QCOMPARE(form->Text2->geometry(), TwipsRect(75, 1020, 4770, 9060));
    QCOMPARE(form->Text3->geometry(), TwipsRect(5565, 1020, 4770, 8850));
    QCOMPARE(form->Command2->geometry(), TwipsRect(4905, 1035, 585, 765));
    QCOMPARE(form->Command2->toolTip(), QStringLiteral("Применить"));
    QCOMPARE(form->windowTitle(), QStringLiteral("Станкопис"));
    QCOMPARE(form->Label2->text(), QStringLiteral("Кол-во строк:"));
    // Before a file is opened the label shows AppFolder. The folder ends in a slash because names
    // are joined straight onto it, as in the open dialog's AppFolder + "*.*".
    QVERIFY(form->Label3->text().endsWith(QLatin1Char('/')));
    QCOMPARE(form->Label3->text(), form->AppFolder);
    QCOMPARE(form->StripView->Shape2->width(), TwipsToPixels(4755));
    QCOMPARE(form->mnu_file[0]->text(), QStringLiteral("Открыть..."));
    QCOMPARE(form->mnu_file[0]->shortcut(), QKeySequence(Qt::Key_F2));
    QCOMPARE(form->mnu_file[6]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    QVERIFY(form->mnu_file[3]->isSeparator());

    // Nothing moves when the window is resized.
    const QRect before = form->Text3->geometry();
    form->resize(form->width() + 300, form->height() + 200);
    QCOMPARE(form->Text3->geometry(), before);
  }

  void everyButtonWarnsBeforeAFileIsOpened() {
    for (int i = 0; i <= 8; ++i) {
      // An empty pane keeps the notice once it is over, so it has to be cleared before the next
      // button is tried.
      form->Text2->setText({});
      const auto states = EnabledStates(*form);
      QColor colourDuringWait;
      // Runs inside the notice's wait, the moment when the red text can be seen; after the click
      // the colour is black again.
      services->DuringWait([&] { colourDuringWait = form->Text2->TextColour(); });
      const double waited = services->waitedTotal;
      QTest::mouseClick(form->Command1[static_cast<std::size_t>(i)], Qt::LeftButton);
      QCOMPARE(form->Text2->text(), kNotice);
      QCOMPARE(colourDuringWait, QColor(255, 0, 0));
      QCOMPARE(form->Text2->TextColour(), QColor(0, 0, 0));
      QVERIFY(services->waitedTotal - waited >= 1.0);
      QCOMPARE(EnabledStates(*form), states);
      QVERIFY(form->Frame2->isEnabled());
      QVERIFY(form->Text3->text().isEmpty());
    }
  }

  void noticeGivesBackTheTextItCovered() {
    form->Text2->setText(QStringLiteral("N1 X5"));
    QString duringWait;
    services->DuringWait([&] { duringWait = form->Text2->text(); });
    QTest::mouseClick(form->Command1[0], Qt::LeftButton);
    QCOMPARE(duringWait, kNotice);
    QCOMPARE(form->Text2->text(), QStringLiteral("N1 X5"));

    // A second notice started inside the first still ends with the program.
    services->DuringWait([&] { QTest::mouseClick(form->Command1[1], Qt::LeftButton); });
    // The inner notice starts while the pane already shows the outer one's text. If it took that
    // for the text to give back, the notice and not N1 X5 could be left in the end.
    QTest::mouseClick(form->Command1[0], Qt::LeftButton);
    QCOMPARE(form->Text2->text(), QStringLiteral("N1 X5"));
  }

  void dispatchFlipsButtonsBackAndRunsTheOperation() {
    WriteAll(Path("p.nc"), "N0010 G01 X+010\r\n");
    Open(Path("p.nc"));
    // Disabled beforehand, so the check below can tell that a run puts back the states it found:
    // button 3 is still disabled afterwards and the other eight are enabled.
    form->Command1[3]->setEnabled(false);
    QTest::mouseClick(form->Command1[0], Qt::LeftButton);
    QCOMPARE(form->Text3->text(), QStringLiteral("N10 G01 X+10"));
    QCOMPARE(form->Text2->text(), QStringLiteral("N0010 G01 X+010"));
    auto states = EnabledStates(*form);
    for (int i = 0; i <= 8; ++i) QCOMPARE(states[static_cast<std::size_t>(i)], i != 3);
    QCOMPARE(form->StripView->BarWidth(), 4755.0f);

    // The second tool starts from the source pane again and not from the first one's result, so
    // the leading zeros are back and the plus alone is gone.
    QTest::mouseClick(form->Command1[2], Qt::LeftButton);
    QCOMPARE(form->Text3->text(), QStringLiteral("N0010 G01 X010"));
  }

  void operationsRefuseCharactersTheCodePageCannotHold() {
    WriteAll(Path("p.nc"), "N1 X1\r\n");
    Open(Path("p.nc"));
    // The Chinese character has no byte in code page 1251. The refusal has to come before the
    // result pane is touched, as its old text must still be there, and the message names both the
    // character and its line.
    form->Text2->setText(QStringLiteral("N1 X1\r\nN2 (中)"));
    form->Text3->setText(QStringLiteral("kept"));
    services->AnswerMessage(MessageAnswer::Ok);
    QTest::mouseClick(form->Command1[2], Qt::LeftButton);
    QCOMPARE(services->messages.size(), std::size_t{1});
    QVERIFY(services->messages[0].text.contains(QStringLiteral("中")));
    QVERIFY(services->messages[0].text.contains(QStringLiteral("строке 2")));
    QCOMPARE(form->Text3->text(), QStringLiteral("kept"));
  }

  void applyCopiesTheResultWithAFlash() {
    form->Text3->setText(QStringLiteral("N1 G01\r\nN2"));
    std::vector<std::pair<QColor, QColor>> seen;  // (Text2, Text3) backgrounds in each wait
    // One hook for each of the three waits of an apply. They show, in order, the result pane
    // yellow, the source pane yellow, and the result pane white while the source is still yellow;
    // both are white at the end.
    for (int k = 0; k < 3; ++k)
      services->DuringWait([&] {
        seen.emplace_back(form->Text2->BackgroundColour(), form->Text3->BackgroundColour());
        // The button is off during the waits, so a second click can't start another copy inside
        // the first.
        QVERIFY(!form->Command2->isEnabled());
      });
    QTest::mouseClick(form->Command2, Qt::LeftButton);
    QCOMPARE(form->Text2->text(), QStringLiteral("N1 G01\r\nN2"));
    QCOMPARE(form->Text3->text(), QStringLiteral("N1 G01\r\nN2"));
    const QColor yellow(255, 255, 0), white(255, 255, 255);
    QCOMPARE(seen.size(), std::size_t{3});
    QCOMPARE(seen[0].second, yellow);
    QCOMPARE(seen[1].first, yellow);
    QCOMPARE(seen[2].second, white);
    QCOMPARE(seen[2].first, yellow);
    QCOMPARE(form->Text2->BackgroundColour(), white);
    QVERIFY(form->Command2->isEnabled());

    form->Text3->setText({});
    QTest::mouseClick(form->Command2, Qt::LeftButton);
    QVERIFY(form->Text2->text().isEmpty());
  }

  void applyKeepsBytesExactly() {
    // The length is given because the text holds a zero byte, at which a plain C string would end.
    // The 12 takes in the literal's closing zero as well, so a zero stands at the end too. Lone CR
    // and LF must survive, and so must 0x98, the byte code page 1251 leaves unassigned.
    const std::string bytes("A\r\nB\rC\nD\0E\x98", 12);
    form->SetResultText(bytes);
    QTest::mouseClick(form->Command2, Qt::LeftButton);
    std::string back;
    QVERIFY(form->ReadSourceText(back));
    QCOMPARE(back, bytes);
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
    // Counted from one, so the second button, No, is the one a plain Enter picks.
    QCOMPARE(call.defaultButton, 2);
    QVERIFY(form->isVisible());
    QVERIFY(!form->EscPressed);

    services->AnswerMessage(MessageAnswer::No);
    PressEsc();
    QCOMPARE(services->messages.size(), std::size_t{2});
  }

  // The key-down sets EscPressed, and the key-up asks to exit when it finds the flag set, then
  // clears it. With a panel open the same keys enable Frame2 again and leave the flag set.
  void escWithAPanelOpenAsksNothing() {
    form->Frame2->setEnabled(false);  // as while a panel is shown
    PressEsc();
    QVERIFY(services->messages.empty());
    QVERIFY(form->Frame2->isEnabled());
    QVERIFY(form->EscPressed);

    // The flag stays set, so a lone key-up (its key-down closed a box) asks.
    services->AnswerMessage(MessageAnswer::No);
    QTest::keyRelease(form.get(), Qt::Key_Escape);
    QCOMPARE(services->messages.size(), std::size_t{1});
    QVERIFY(!form->EscPressed);

    // A key-up without its key-down does nothing now.
    QTest::keyRelease(form.get(), Qt::Key_Escape);
    QCOMPARE(services->messages.size(), std::size_t{1});
  }

  void exitAsksOnceFromEveryPath() {
    // "Выход" answered Yes closes without a second question.
    services->AnswerMessage(MessageAnswer::Yes);
    form->mnu_file[6]->trigger();
    // The menu asks and then closes the window; the close doesn't ask again because ExitConfirmed
    // is set by then.
    QCOMPARE(services->messages.size(), std::size_t{1});
    QVERIFY(!form->isVisible());

    // The close button: No keeps the window, Yes closes it.
    form->ExitConfirmed = false;
    // ExitConfirmed was still set from the exit above; left so, the next close would go through
    // unasked.
    form->show();
    services->AnswerMessage(MessageAnswer::No);
    QVERIFY(!form->close());
    QVERIFY(form->isVisible());
    services->AnswerMessage(MessageAnswer::Yes);
    QVERIFY(form->close());
    QCOMPARE(services->messages.size(), std::size_t{3});
    QCOMPARE(services->messages[2].text, kExitQuestion);
  }

  void menuShortcutsWorkAlsoWithAPanelOpen() {
    form->activateWindow();
    // Shortcuts work in the active window, so the key presses have to wait for it; without that
    // they could be lost.
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    form->Frame2->setEnabled(false);  // as while a panel is shown
    services->AnswerMessage(MessageAnswer::No);
    QTest::keyClick(form.get(), Qt::Key_Q, Qt::ControlModifier);
    services->AnswerMessage(MessageAnswer::Ok);
    QTest::keyClick(form.get(), Qt::Key_F1);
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
    form->mnu_file[4]->trigger();
    services->AnswerMessage(MessageAnswer::Ok);
    QTest::mouseClick(form->Picture1, Qt::LeftButton);
    QCOMPARE(services->messages.size(), std::size_t{2});
    for (const auto& call : services->messages) {
      QCOMPARE(call.title, QStringLiteral("О программе..."));
      QCOMPARE(call.icon, MessageIcon::Information);
      QCOMPARE(call.buttons, MessageButtons::Ok);
      // A lone CR parts the first two lines, while the other breaks checked here are CR LF.
      QVERIFY(call.text.startsWith(QStringLiteral("Станкопис 2011г.\r") + QStringLiteral("http")));
      QVERIFY(!call.text.startsWith(QStringLiteral("Станкопис 2011г.\r\n")));
      QVERIFY(call.text.endsWith(QStringLiteral("\r\n") + QString(60, QLatin1Char('='))));
      QVERIFY(call.text.contains(QStringLiteral("\r\nПростенькая графическая прорисовка\r\n")));
    }
    QCOMPARE(form->Picture1->cursor().shape(), Qt::BitmapCursor);
  }

  void openReadsLinesAndShowsTheCount() {
    // Five lines, parted by CR LF or LF and the last without a break. The count takes in the two
    // blank ones at the top; the pane drops them, trims the blanks after A,B, and joins the other
    // three with CR LF. Quotes and commas are kept as they are.
    WriteAll(Path("a.nc"), "  \r\n\nA,B  \r\n\"N1 X1,Y2\"\nC");
    Open(Path("a.nc"));
    QCOMPARE(services->dialogs.size(), std::size_t{1});
    QCOMPARE(services->dialogs[0].kind, FileDialogKind::Open);
    QCOMPARE(services->dialogs[0].state.fileName, form->AppFolder + QStringLiteral("*.*"));
    QCOMPARE(services->dialogs[0].state.filter, QStringLiteral("*.*|*.*"));
    QCOMPARE(form->Text2->text(), QStringLiteral("A,B\r\n\"N1 X1,Y2\"\r\nC"));
    QCOMPARE(form->Label2->text(), QStringLiteral("Кол-во строк:5"));
    QCOMPARE(form->Label3->text(), Path("a.nc"));
    QCOMPARE(form->OpenedFile, Path("a.nc"));
    QCOMPARE(form->OpenedTitle, QStringLiteral("a.nc"));
    QCOMPARE(form->OpenedFolder, dir->path() + QLatin1Char('/'));
    // Empty after an open, so the next save goes to OpenedFile; a save as that goes through
    // changes where later saves go.
    QVERIFY(form->SaveTarget.isEmpty());
  }

  void cancelledOpenChangesNothing() {
    WriteAll(Path("a.nc"), "N1\r\n");
    Open(Path("a.nc"));
    form->Text2->setText(QStringLiteral("edited, not saved"));
    services->CancelDialog();
    form->MenuClick(0);
    QCOMPARE(form->Text2->text(), QStringLiteral("edited, not saved"));
    QCOMPARE(form->OpenedFile, Path("a.nc"));
    QCOMPARE(form->Label3->text(), Path("a.nc"));
    // The dialog opens on the file last used.
    QCOMPARE(services->dialogs[1].state.fileName, Path("a.nc"));
  }

  void emptyOrMissingChoiceClearsOnlyOpenedFile() {
    WriteAll(Path("a.nc"), "N1\r\n");
    WriteAll(Path("empty.nc"), "");
    Open(Path("a.nc"));
    // An empty file is not taken as a program: OpenedFile is cleared, which turns the tools back
    // to the notice, while the text and the folder of the last file stay.
    Open(Path("empty.nc"));
    QVERIFY(form->OpenedFile.isEmpty());
    QCOMPARE(form->Text2->text(), QStringLiteral("N1"));
    QCOMPARE(form->OpenedFolder, dir->path() + QLatin1Char('/'));
    // The tool buttons answer with the notice again.
    QTest::mouseClick(form->Command1[0], Qt::LeftButton);
    QCOMPARE(form->Text2->text(), QStringLiteral("N1"));  // given back after the notice
    QVERIFY(form->Text3->text().isEmpty());
  }

  void unreadableFileShowsTheFailure() {
    // File permissions don't hold back root, so the open would succeed and the failure could not
    // be seen.
    if (geteuid() == 0) QSKIP("root reads every file");
    WriteAll(Path("locked.nc"), "N1\r\n");
    QFile::setPermissions(Path("locked.nc"), QFileDevice::WriteOwner);
    services->AnswerMessage(MessageAnswer::Ok);
    Open(Path("locked.nc"));
    // The failure messages in the save tests have this same form: the error number, a lone CR,
    // then the text.
    QCOMPARE(services->messages.back().text, QStringLiteral("70\rОтказано в доступе"));
    QVERIFY(form->Text2->text().isEmpty());
  }

  void saveWritesTextAndCrLf() {
    WriteAll(Path("a.nc"), "N1\nN2");
    Open(Path("a.nc"));
    form->Text2->setText(QStringLiteral("N1 X1\r\nN2 (ПРОБА)"));
    form->MenuClick(1);
    // Code page 1251, one byte a letter, from П as 0xCF to А as 0xC0. The pane's text has no break
    // at the end; the save adds the last CR LF.
    QCOMPARE(ReadAll(Path("a.nc")), QByteArray("N1 X1\r\nN2 (\xcf\xd0\xce\xc1\xc0)\r\n"));
    QCOMPARE(form->Label3->text(), Path("a.nc"));
    QCOMPARE(form->StripView->BarWidth(), 4755.0f);
    // The splash goes away by itself when its time is up. QPointer turns null once the object is
    // deleted, so the wait below can see that without touching a dead object.
    QPointer<FrmSplash> splash = form->Splash();
    QVERIFY(splash);
    QVERIFY(splash->isVisible());
    QCOMPARE(splash->lblCompanyProduct->text(), QStringLiteral("Сохранение..."));
    testing::SaveScreenshot(splash, QStringLiteral("frmSplash.png"));
    QTRY_VERIFY_WITH_TIMEOUT(splash.isNull(), 3000);  // closes itself after a second
  }

  void saveRefusesCharactersTheCodePageCannotHold() {
    WriteAll(Path("a.nc"), "N1\r\n");
    Open(Path("a.nc"));
    form->Text2->setText(QStringLiteral("N1\r\nN2 X1 ★"));
    services->AnswerMessage(MessageAnswer::Ok);
    form->MenuClick(1);
    // A refused save leaves the file as it was; even the lines the code page can hold are not
    // written.
    QCOMPARE(ReadAll(Path("a.nc")), QByteArray("N1\r\n"));
    QVERIFY(services->messages[0].text.contains(QStringLiteral("★")));
    QVERIFY(services->messages[0].text.contains(QStringLiteral("строке 2")));
  }

  void saveOfAnEmptyPaneFailsWithDivisionByZero() {
    WriteAll(Path("a.nc"), "N1\r\n");
    Open(Path("a.nc"));
    // No empty file is written for an empty pane: the save stops with error 11 and the old content
    // stays.
    form->Text2->setText({});
    services->AnswerMessage(MessageAnswer::Ok);
    form->MenuClick(1);
    QCOMPARE(services->messages[0].text, QStringLiteral("11\rДеление на ноль"));
    QCOMPARE(services->messages[0].icon, MessageIcon::None);
    QVERIFY(services->messages[0].title.isEmpty());
    QCOMPARE(ReadAll(Path("a.nc")), QByteArray("N1\r\n"));
  }

  void failedSaveIsShownAndKeepsTheOldFile() {
    WriteAll(Path("a.nc"), "N1\r\n");
    Open(Path("a.nc"));
    form->Text2->setText(QStringLiteral("N2"));
    // Makes the next write step fail as on a full disk. The old content must survive, so a save
    // may not cut the old file short before the new bytes are written.
    files::testing::FailNext(files::testing::Step::Write, ENOSPC);
    services->AnswerMessage(MessageAnswer::Ok);
    form->MenuClick(1);
    QCOMPARE(services->messages[0].text, QStringLiteral("61\rДиск заполнен"));
    QCOMPARE(ReadAll(Path("a.nc")), QByteArray("N1\r\n"));
    QCOMPARE(form->StripView->BarWidth(), 4755.0f);

    // A vanished folder is reported too, and the path line keeps its text.
    form->SaveTarget = Path("gone/a.nc");
    services->AnswerMessage(MessageAnswer::Ok);
    form->MenuClick(1);
    QCOMPARE(services->messages[1].text, QStringLiteral("76\rПуть не найден"));
    // Had the save gone through, the label would show the new path, as it does in
    // saveAsToANewFile.
    QCOMPARE(form->Label3->text(), Path("a.nc"));
  }

  void saveAndSaveAsDoNothingBeforeAnOpen() {
    form->Text2->setText(QStringLiteral("N1"));
    form->MenuClick(1);
    form->MenuClick(2);
    // With no file opened, save as stops before its dialog.
    QVERIFY(services->dialogs.empty());
    QVERIFY(services->messages.empty());
  }

  void saveAsToANewFile() {
    WriteAll(Path("a.nc"), "N1\r\n");
    Open(Path("a.nc"));
    services->ChooseFile(Path("b.nc"));
    form->MenuClick(2);
    QCOMPARE(services->dialogs.back().kind, FileDialogKind::Save);
    QVERIFY(services->dialogs.back().state.cancelError);
    QCOMPARE(ReadAll(Path("b.nc")), QByteArray("N1\r\n"));
    QCOMPARE(form->Label3->text(), Path("b.nc"));
    // A save as doesn't change which file counts as opened; it moves the target of later saves, so
    // the next one writes b.nc and leaves a.nc alone.
    QCOMPARE(form->OpenedFile, Path("a.nc"));
    // Later saves go to the new file.
    form->Text2->setText(QStringLiteral("N7"));
    form->MenuClick(1);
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
    form->MenuClick(2);
    QCOMPARE(services->messages[0].text, question);
    QCOMPARE(services->messages[0].title, QStringLiteral("Сохранить как..."));
    QCOMPARE(services->messages[0].icon, MessageIcon::Warning);
    QCOMPARE(services->messages[0].buttons, MessageButtons::YesNoCancel);
    // The third button, Cancel, so a plain Enter overwrites nothing.
    QCOMPARE(services->messages[0].defaultButton, 3);
    QCOMPARE(ReadAll(Path("old.nc")), QByteArray("OLD\r\n"));

    // No: the dialog comes again, from the name just chosen; Yes writes.
    services->ChooseFile(Path("old.nc"));
    services->AnswerMessage(MessageAnswer::No);
    services->ChooseFile(Path("old.nc"));
    services->AnswerMessage(MessageAnswer::Yes);
    form->MenuClick(2);
    // The open made the first dialog, the cancelled save as the second, the one answered No the
    // third and the one answered Yes the fourth. Index 3 is therefore the dialog that came again,
    // starting from the name chosen before.
    QCOMPARE(services->dialogs.size(), std::size_t{4});
    QCOMPARE(services->dialogs[3].state.fileName, Path("old.nc"));
    QCOMPARE(ReadAll(Path("old.nc")), QByteArray("N1\r\n"));

    // An empty file is replaced without a question.
    services->ChooseFile(Path("empty.nc"));
    form->MenuClick(2);
    QCOMPARE(services->messages.size(), std::size_t{3});
    QCOMPARE(ReadAll(Path("empty.nc")), QByteArray("N1\r\n"));
  }

  void cancelledSaveAsWritesNothing() {
    WriteAll(Path("a.nc"), "N1\r\n");
    Open(Path("a.nc"));
    form->Text2->setText(QStringLiteral("N2"));
    services->CancelDialog();
    form->MenuClick(2);
    QCOMPARE(ReadAll(Path("a.nc")), QByteArray("N1\r\n"));
    QVERIFY(form->SaveCancelled);
    QVERIFY(form->SaveTarget.isEmpty());
    QVERIFY(!form->Splash());
    // The next save goes to the opened file.
    form->MenuClick(1);
    QCOMPARE(ReadAll(Path("a.nc")), QByteArray("N2\r\n"));
  }

  void screenshotWithAProgram() {
    const QString corpus =
        QStringLiteral(STANKOPIS_CORPUS_DIR) + QStringLiteral("/LinuxCNC__linuxcnc/g76.ngc");
    // The corpus file is used when it is there; otherwise a small program is written to the
    // temporary folder, so the screenshot can be made without it.
    const QString path = QFile::exists(corpus) ? corpus : Path("p.nc");
    if (!QFile::exists(corpus))
      WriteAll(path, "%\r\nN10 G00 X0 Y0\r\nN20 G01 X+010.500 Y-0020\r\nN30 M30\r\n%\r\n");
    Open(path);
    QTest::mouseClick(form->Command1[0], Qt::LeftButton);
    QVERIFY(!form->Text3->text().isEmpty());
    testing::SaveScreenshot(form.get(), QStringLiteral("form1.png"));
  }
};

QTEST_MAIN(Form1Test)
#include "test_form1.moc"
