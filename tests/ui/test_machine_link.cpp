// The "Станок" menu over a simulated machine on a pseudo-terminal: profiles
// kept in the settings, the send's status texts, stopping, XOFF, the check
// before sending, receiving into a new document and sending from a line.

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include "../link/simulated_machine.h"
#include "core/link/restart_block.h"
#include "core/link/serial_shaping.h"
#include "link/profile_store.h"
#include "support/editor_fixture.h"
#include "ui/machine_controller.h"
#include "ui/machine_profiles_dialog.h"
#include "ui/program_pane.h"

using namespace stankopis;
using namespace stankopis::ui;
using stankopis::test::SimulatedMachine;
using stankopis::test::WaitUntil;

// Drives the machine menu from the user's side and checks both ends: the editor's labels, panes
// and questions, and the bytes that reached the far end of the port. A test usually writes a
// profile to the settings, has the controller read it, opens a program and triggers a menu action.
// The transfer then runs on while WaitUntil polls. Answers to questions and file dialogs are
// queued in the services before the action that asks for them. The machine can hold a send with
// DC3 and release it with DC1, which is how tests act in the middle of one.
class MachineLinkTest : public QObject, public testing::EditorFixture {
  Q_OBJECT

 private:
  // Made in init before the editor and reset in cleanup after the window has closed, so the port
  // named by Path() exists for as long as the controller may use it.
  std::unique_ptr<SimulatedMachine> machine;

  // The current profile: the simulated machine's port, no flow control unless asked.
  void UseMachine(core::FlowControl flow = core::FlowControl::None) {
    // Fields not set here keep their defaults, and the tests lean on them: lines end in CR LF, "%"
    // is put around the program, and "Ж" is a character the check asks about.
    core::MachineProfile profile;
    profile.port = machine->Path().toStdString();
    profile.flow = flow;
    // The saved list is this one profile. The settings are written directly, not through the
    // dialog, so the controller has to be told to read them again before the next action.
    link::SaveProfiles(services->Settings(), {profile});
    Machine().ReloadProfile();
  }
  QString Status() const { return testing::FindControl<QLabel>(*form, "machineStatus")->text(); }
  QPushButton* SendOnButton() const {
    return testing::FindControl<QPushButton>(*form, "machineSendOnButton");
  }
  QPushButton* StopButton() const { return testing::FindControl<QPushButton>(*form, "machineStopButton"); }
  // Empty when nothing has been asked, so a comparison with an expected text fails cleanly where
  // back() on an empty container would be undefined.
  QString LastMessage() const {
    return services->messages.empty() ? QString() : services->messages.back().text;
  }
  // The line end is put before each line after the first, so the text does not end in one and 3000
  // lines count as 3000. A program built with CR LF after every line counts one more, an empty
  // last line.
  static std::string LongProgram(int lines = 3000) {
    std::string program = "N1 G90 X1.5 Y2.5";
    for (int i = 2; i <= lines; ++i) program += "\r\nN" + std::to_string(i) + " X1.5 Y2.5";
    return program;
  }
  // A drop is given as Qt delivers it, the enter event first. sendEvent handles each event before
  // it returns, so the outcome can be checked at once and the local mime data lives long enough.
  void DropFile(const QString& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &enter);
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &drop);
  }
  // The first entry that stands for a file, skipping separators and the clear command; null when
  // the menu has no such entry.
  QAction* RecentFile() const {
    for (QAction* action : testing::FindControl<QMenu>(*form, "recentMenu")->actions())
      if (!action->isSeparator() && action->objectName() != QStringLiteral("clearRecentAction"))
        return action;
    return nullptr;
  }
  // "<<<" works, and so the source pane is no longer locked.
  void CheckApplyWorks() {
    // Counted before the click, because earlier steps of a test may have asked questions: applying
    // must add none, neither a refusal nor a confirmation.
    const std::size_t asked = services->messages.size();
    SetResultBytes("G0 X9");
    ApplyButton()->click();
    QCOMPARE(SourceText(), QStringLiteral("G0 X9"));
    QCOMPARE(services->messages.size(), asked);
  }

 private slots:
  void initTestCase() { testing::GuardAgainstModalWindows(); }
  // Qt Test runs this before each test function and each data row, so no bytes, settings of the
  // port or handlers of one machine reach the next case.
  void init() {
    machine = std::make_unique<SimulatedMachine>();
    QVERIFY(machine->IsReady());
    ShowEditor();
  }
  // Also runs after a failed check, which leaves the test at once and perhaps in the middle of a
  // send. So the transfer is stopped before the window closes, and the machine goes last.
  void cleanup() {
    Machine().Stop();
    CloseAndCheck();
    machine.reset();
  }

  // Follows one profile all the way: typed into the dialog, read back from the settings, used by a
  // send, and shown again by a second dialog.
  void profilesDialogRoundTripsThroughTheSettings() {
    Action("profilesAction")->trigger();
    auto* dialog = form->findChild<MachineProfilesDialog*>();
    QVERIFY(dialog && dialog->isVisible());
    // Being modeless, the dialog lets trigger() return while it is open, and the test can work on
    // its controls directly.
    QVERIFY(!dialog->isModal());
    testing::SaveScreenshot(dialog, QStringLiteral("machine_profiles.png"));
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("profileName"));
    // No profile has been saved in this test, so the values checked from here on are those of the
    // profile offered by default.
    QCOMPARE(name->text(), QStringLiteral("Станок 1"));
    QCOMPARE(dialog->findChild<QComboBox*>(QStringLiteral("profileBaud"))->currentText(),
             QStringLiteral("9600"));
    QCOMPARE(dialog->findChild<QComboBox*>(QStringLiteral("profileDataBits"))->currentText(),
             QStringLiteral("7"));
    QCOMPARE(dialog->findChild<QComboBox*>(QStringLiteral("profileStopBits"))->currentText(),
             QStringLiteral("2"));
    QCOMPARE(dialog->findChild<QComboBox*>(QStringLiteral("profileFlow"))->currentText(),
             QStringLiteral("XON/XOFF"));
    QVERIFY(dialog->findChild<QCheckBox*>(QStringLiteral("profilePercent"))->isChecked());
    QCOMPARE(dialog->findChild<QComboBox*>(QStringLiteral("profileDefaultMode"))->currentText(),
             QStringLiteral("G91 — в приращениях"));
    QCOMPARE(dialog->findChild<QComboBox*>(QStringLiteral("profileScaledLetters"))->currentText(),
             QStringLiteral("X Y Z I J K R"));
    QCOMPARE(dialog->findChild<QDoubleSpinBox*>(QStringLiteral("profileRapidRate"))->value(), 5000.0);
    QCOMPARE(dialog->findChild<QDoubleSpinBox*>(QStringLiteral("profileToolChange"))->value(), 5.0);
    // The box shows words here in place of a number. The value behind them is 0, as the first
    // saved profile confirms below.
    QCOMPARE(dialog->findChild<QDoubleSpinBox*>(QStringLiteral("profileAccel"))->text(),
             QStringLiteral("не учитывать"));

    // The controls now edit the added profile, though the pointer to the name box is the same. The
    // first profile must keep its own name and values, which is checked after saving.
    dialog->findChild<QPushButton*>(QStringLiteral("addProfileButton"))->click();
    name->setText(QStringLiteral("Токарный"));
    // Typed as text, since the path of a pseudo-terminal cannot be counted on to be among the
    // listed ports.
    dialog->findChild<QComboBox*>(QStringLiteral("profilePort"))->setEditText(machine->Path());
    dialog->findChild<QComboBox*>(QStringLiteral("profileBaud"))->setCurrentText(QStringLiteral("19200"));
    dialog->findChild<QComboBox*>(QStringLiteral("profileEndOfBlock"))->setCurrentText(QStringLiteral("LF"));
    dialog->findChild<QSpinBox*>(QStringLiteral("profileLeader"))->setValue(40);
    dialog->findChild<QCheckBox*>(QStringLiteral("profileDropComments"))->setChecked(true);
    // In a combo box that is not editable, setCurrentText picks an existing item and ignores a
    // text that matches none. An option renamed in the dialog would therefore show up as a wrong
    // saved value below.
    dialog->findChild<QComboBox*>(QStringLiteral("profileDefaultMode"))
        ->setCurrentText(QStringLiteral("G90 — в абсолютных"));
    dialog->findChild<QComboBox*>(QStringLiteral("profileArcCentres"))
        ->setCurrentText(QStringLiteral("абсолютные (G90.1)"));
    dialog->findChild<QComboBox*>(QStringLiteral("profileScaledLetters"))
        ->setCurrentText(QStringLiteral("X Y Z I J"));
    // All three numbers differ from the defaults of 5000, 5 and 0, so a field that was not written
    // or not read back cannot pass by chance.
    dialog->findChild<QDoubleSpinBox*>(QStringLiteral("profileRapidRate"))->setValue(12000);
    dialog->findChild<QDoubleSpinBox*>(QStringLiteral("profileToolChange"))->setValue(2.5);
    dialog->findChild<QDoubleSpinBox*>(QStringLiteral("profileAccel"))->setValue(800);
    testing::SaveScreenshot(dialog, QStringLiteral("machine_profiles_dialect.png"));
    dialog->findChild<QPushButton*>(QStringLiteral("saveProfilesButton"))->click();

    // Read through the store, not the dialog, so that a mistake made alike in the dialog's saving
    // and showing would not cancel out.
    const std::vector<core::MachineProfile> saved = link::LoadProfiles(services->Settings());
    QCOMPARE(saved.size(), std::size_t{2});
    QCOMPARE(saved[0].name, std::string("Станок 1"));
    QCOMPARE(saved[1].name, std::string("Токарный"));
    QCOMPARE(QString::fromStdString(saved[1].port), machine->Path());
    QCOMPARE(saved[1].baud, 19200);
    QCOMPARE(saved[1].endOfBlock, core::EndOfBlock::Lf);
    QCOMPARE(saved[1].leader, 40);
    QVERIFY(saved[1].dropComments);
    QCOMPARE(saved[1].dialect.defaultMode, core::DistanceMode::Absolute);
    QCOMPARE(saved[1].dialect.arcCentres, core::ArcCentreMode::Absolute);
    // The dialog shows the letters with spaces between them, while the profile holds them without:
    // "X Y Z I J" becomes "XYZIJ".
    QCOMPARE(saved[1].dialect.scaledLetters, std::string("XYZIJ"));
    // The second profile was switched to absolute; the first must still be incremental, or the
    // edits have leaked from one profile to the other.
    QCOMPARE(saved[0].dialect.defaultMode, core::DistanceMode::Incremental);
    QCOMPARE(saved[1].rapidMmPerMin, 12000.0);
    QCOMPARE(saved[1].toolChangeSeconds, 2.5);
    QCOMPARE(saved[1].accelMmPerS2, 800.0);
    QCOMPARE(saved[0].accelMmPerS2, 0.0);
    // The profile shown when saving is the one the menu now uses: its port and its end of block.
    OpenProgramWith("N1 G90 X1");
    Action("sendAction")->trigger();
    // The leader of 40 is 40 zero bytes, built by count because a string literal would end at its
    // first zero. The bare LF ends come from the profile too; with CR LF the comparison would
    // fail.
    const std::string sent = std::string(40, '\0') + "%\nN1 G90 X1\n%\n";
    // Both conditions are needed: the controller may be done while the last bytes are still on
    // their way to the machine. The size is tested with >= so that a surplus ends the wait and
    // then fails the comparison, not the timeout.
    QVERIFY(WaitUntil([&] { return !Machine().IsBusy() && machine->Received().size() >= sent.size(); }));
    QCOMPARE(machine->Received(), sent);

    // A dialog made afresh shows what was kept.
    dialog->close();
    MachineProfilesDialog again(*services);
    // The second profile is the one shown, so the choice of the current profile was kept along
    // with the list.
    QCOMPARE(again.findChild<QLineEdit*>(QStringLiteral("profileName"))->text(), QStringLiteral("Токарный"));
    QCOMPARE(again.findChild<QSpinBox*>(QStringLiteral("profileLeader"))->value(), 40);
    QCOMPARE(again.findChild<QComboBox*>(QStringLiteral("profileScaledLetters"))->currentText(),
             QStringLiteral("X Y Z I J"));
    QCOMPARE(again.findChild<QListWidget*>(QStringLiteral("profileList"))->count(), 2);
  }

  void sendShowsProgressAndTheEnd() {
    UseMachine();
    OpenProgramWith("N1 G90 X1\r\nN2 X2\r\nN3 M30");
    const QString before = SourceText();
    Action("sendAction")->trigger();
    // Read straight after the trigger, before the test waits for anything, so no block has been
    // counted yet. The seconds of the estimate are left out of the comparison.
    QVERIFY(Status().startsWith(QStringLiteral("Передано кадров: 0 из 3 · байт: 0 · осталось ≈ 0:")));
    QVERIFY(StopButton()->isVisible());
    testing::SaveScreenshot(form.get(), QStringLiteral("machine_sending.png"));
    // The last line of the program has no line end of its own; the send adds one, and puts "%" on
    // a line before and after. These two lines are not counted: the status speaks of 3 blocks.
    const std::string sent = "%\r\nN1 G90 X1\r\nN2 X2\r\nN3 M30\r\n%\r\n";
    QVERIFY(WaitUntil([&] { return !Machine().IsBusy() && machine->Received().size() >= sent.size(); }));
    QCOMPARE(machine->Received(), sent);
    // The noun follows Russian plural rules, "3 кадра" here but "3000 кадров" in the long send, so
    // both forms are covered.
    QCOMPARE(Status(), QStringLiteral("Программа передана: 3 кадра · станок получил кадры до 3 из 3"));
    QVERIFY(!StopButton()->isVisible());
    QCOMPARE(SourceText(), before);
    QCOMPARE(Action("sendAction")->shortcut(), QKeySequence(Qt::Key_F9));
    // Another program opened: what was said of this one's send goes.
    OpenProgramWith("N7 M30");
    QCOMPARE(Status(), QString());
  }

  // "Прервать" while the machine holds XOFF says the blocks it has whole,
  // and the send goes on from the next one by the restart path.
  void stopDuringXoffSaysWhereTheMachineIs() {
    UseMachine(core::FlowControl::XonXoff);
    std::string program;
    for (int i = 1; i <= 3000; ++i) program += "N" + std::to_string(i) + " G90 X1.5 Y2.5\r\n";
    OpenProgramWith(program);
    const std::string bytes = SourceBytes();
    bool stopped = false;
    // Asks for a pause once, when at least 2000 bytes have come. Without the flag each later piece
    // of data would send another DC3. More bytes may arrive before the sender heeds it, so the
    // place where it stops is not fixed.
    machine->onData = [&](SimulatedMachine& m) {
      if (!stopped && m.Received().size() >= 2000) {
        stopped = true;
        m.Send(std::string(1, core::kDc3));
      }
    };
    Action("sendAction")->trigger();
    QVERIFY(WaitUntil([&] { return Status() == QStringLiteral("Станок просит подождать (XOFF)"); }));
    // The window stays usable meanwhile.
    QVERIFY(Action("openAction")->isEnabled());
    StopButton()->click();
    QVERIFY(!Machine().IsBusy());
    // The added "%" is no line of the program.
    const std::string received = machine->Received();
    long whole = -1;
    for (std::size_t p = received.find("\r\n"); p != std::string::npos; p = received.find("\r\n", p + 2))
      ++whole;
    QVERIFY(whole > 0);
    QCOMPARE(Status(), QStringLiteral("Передача прервана: станок получил кадры до %1 из 3001").arg(whole));
    QVERIFY(SendOnButton()->isVisible());
    QCOMPARE(SendOnButton()->text(), QStringLiteral("Передать с кадра %1").arg(whole + 1));
    testing::SaveScreenshot(form.get(), QStringLiteral("machine_send_stopped.png"));

    // The handler refers to a local of this test, while the machine lives on into cleanup, so it
    // is taken off once its work is done.
    machine->onData = {};
    machine->Send(std::string(1, core::kDc1));
    // Received() goes on collecting over both sends. The size now marks where the second one
    // begins, and only what follows is compared.
    const std::size_t before = machine->Received().size();
    // whole is the number of lines the machine has, and equally the zero-based index of the line
    // to go on from. The block comes from BuildRestart because this test is about its being sent;
    // its wording is spelled out in sendFromALine.
    const core::RestartPoint point = core::BuildRestart(bytes, whole);
    services->AnswerMessage(MessageAnswer::Yes);
    SendOnButton()->click();
    QVERIFY(LastMessage().startsWith(QStringLiteral("Передача с кадра %1.").arg(whole + 1)));
    std::string rest;
    for (long i = whole + 1; i <= 3000; ++i) rest += "N" + std::to_string(i) + " G90 X1.5 Y2.5\r\n";
    const std::string sent = "%\r\n" + point.block + "\r\n" + rest + "\r\n%\r\n";
    QVERIFY(
        WaitUntil([&] { return !Machine().IsBusy() && machine->Received().size() >= before + sent.size(); }));
    QVERIFY(machine->Received().substr(before) == sent);
    QVERIFY(!SendOnButton()->isVisible());
  }

  // A send reads the program where the pane holds it: every way another text
  // could reach the pane is tried during one held send.
  void nothingChangesTheSourceWhileItIsSent() {
    // Flow control has to be on, or the DC3 below would not hold the send and it could end before
    // all the attempts were made.
    UseMachine(core::FlowControl::XonXoff);
    OpenProgramWith(LongProgram());
    SourcePane()->insert(QStringLiteral("N0 "));  // unsaved, and an undo to take back
    const QString other = scratch->filePath(QStringLiteral("other.nc"));
    testing::WriteAll(other, "G0 X7\r\n");
    // Taken after the insertion, so it includes the unsaved "N0 ". The bytes received at the end
    // must match this and not the file on disk.
    const std::string sentProgram = SourceBytes();
    const QString before = SourceText();
    // Sent before the action, so that the pause is already waiting on the line when the send
    // starts.
    machine->Send(std::string(1, core::kDc3));
    Action("sendAction")->trigger();
    QVERIFY(Machine().IsBusy());
    QVERIFY(SourcePane()->isReadOnly());

    const QString locked = QStringLiteral(
        "Идёт передача на станок: программу нельзя заменить или изменить, пока передача не кончится "
        "или не будет прервана.");
    const QString busy =
        QStringLiteral("Связь со станком уже занята: дождитесь конца передачи или прервите её.");
    const struct {
      const char* way;
      QString message;  // none: refused in silence, as read-only
      std::function<void()> attempt;
    } ways[] = {
        {"typing", {}, [&] { QTest::keyClicks(SourcePane(), QStringLiteral("G4")); }},
        {"paste",
         {},
         [&] {
           // Something must be on the clipboard, or an unchanged source would prove nothing about
           // pasting.
           QGuiApplication::clipboard()->setText(QStringLiteral("M30"));
           SourcePane()->paste();
         }},
        {"undo", {}, [&] { QTest::keyClick(SourcePane(), Qt::Key_Z, Qt::ControlModifier); }},
        {"<<<", locked,
         [&] {
           SetResultBytes("G0 X9");
           // Shows that the button itself is enabled, so the refusal comes from the click. Inside
           // a lambda a failed QVERIFY leaves only the lambda, but the test is still recorded as
           // failed.
           QVERIFY(ApplyButton()->isEnabled());
           ApplyButton()->click();
         }},
        {"open", locked, [&] { Action("openAction")->trigger(); }},
        {"recent file", locked, [&] { RecentFile()->trigger(); }},
        {"dropped file", locked, [&] { DropFile(other); }},
        {"file named to the window", locked, [&] { form->OpenProgramFile(other); }},
        {"receive", busy, [&] { Action("receiveAction")->trigger(); }},
    };
    for (const auto& way : ways) {
      const std::size_t asked = services->messages.size();
      if (!way.message.isEmpty()) services->AnswerMessage(MessageAnswer::Ok);
      way.attempt();
      QVERIFY2(SourceText() == before, way.way);
      // Exactly one message for a way that is refused aloud and none for a silent one, so an extra
      // question is caught as well as a missing one.
      QVERIFY2(services->messages.size() == asked + (way.message.isEmpty() ? 0 : 1), way.way);
      if (!way.message.isEmpty()) QCOMPARE(LastMessage(), way.message);
      QVERIFY2(Machine().IsBusy(), way.way);
    }
    // Opening was refused before any file was asked for, and the path still names the program
    // being sent: no attempt got halfway.
    QVERIFY(services->dialogs.empty());
    QCOMPARE(PathLabel()->text(), scratch->filePath(QStringLiteral("program.nc")));

    machine->Send(std::string(1, core::kDc1));
    // The program has no line end at its very end, so the CR LF before the closing "%" is the one
    // added by the send.
    const std::string sent = "%\r\n" + sentProgram + "\r\n%\r\n";
    QVERIFY(WaitUntil([&] { return !Machine().IsBusy() && machine->Received().size() >= sent.size(); }));
    QVERIFY(machine->Received() == sent);
    QCOMPARE(Status(),
             QStringLiteral("Программа передана: 3000 кадров · станок получил кадры до 3000 из 3000"));
    QVERIFY(!SourcePane()->isReadOnly());
    QTest::keyClicks(SourcePane(), QStringLiteral("G4"));
    // insert() leaves the caret where it was, at the start of the text, so the typed letters land
    // before "N0 ".
    QCOMPARE(SourceText(), QStringLiteral("G4") + before);
    CheckApplyWorks();
  }

  // One row for each way a send can end here: by itself, by the user, by a lost line, by a refusal
  // before it starts, and by closing the window.
  void sourceIsUnlockedHoweverTheSendEnds_data() {
    QTest::addColumn<QString>("ending");
    for (const char* ending : {"sent", "cancelled", "cable pulled", "stopped at the check", "window closed"})
      QTest::newRow(ending) << QString::fromLatin1(ending);
  }
  void sourceIsUnlockedHoweverTheSendEnds() {
    QFETCH(QString, ending);
    core::MachineProfile profile;
    profile.port = machine->Path().toStdString();
    // Only the two endings that a user brings about need a send that stays held until then; the
    // others must run or fail on their own.
    profile.flow = ending == QLatin1String("cancelled") || ending == QLatin1String("window closed")
                       ? core::FlowControl::XonXoff
                       : core::FlowControl::None;
    // Eight bits carry the program's letter; seven make the check ask.
    profile.dataBits = ending == QLatin1String("stopped at the check") ? 7 : 8;
    link::SaveProfiles(services->Settings(), {profile});
    Machine().ReloadProfile();
    // Not ASCII: the send reads the program's code page bytes, not the pane's text.
    const std::string program =
        // Far more than the line's buffers hold, so the send cannot end before the cable goes.
        ending == QLatin1String("cable pulled") ? LongProgram(20000) : "N1 G90 G1 X1\r\nN2 (Ж)";
    OpenProgramWith(program);
    const QString before = SourceText();
    if (profile.flow == core::FlowControl::XonXoff) machine->Send(std::string(1, core::kDc3));
    if (ending == QLatin1String("cable pulled")) {
      // Closes the machine's end once 3000 bytes have come, far fewer than the program holds, so
      // the loss falls in the middle of the send. The answer is queued now for the message that
      // reports it.
      machine->onData = [](SimulatedMachine& m) {
        if (m.Received().size() >= 3000) m.Close();
      };
      services->AnswerMessage(MessageAnswer::Ok);
    }
    // At this ending the send never starts, so the lock cannot be seen after the trigger returns.
    // It is noted from inside the question, which shows that the source is locked from the check
    // onwards.
    bool lockedWhileAsked = false;
    if (ending == QLatin1String("stopped at the check"))
      services->AnswerMessage([&](const testing::MessageCall&) {
        lockedWhileAsked = SourcePane()->isReadOnly();
        return MessageAnswer::No;
      });

    Action("sendAction")->trigger();
    if (ending == QLatin1String("stopped at the check")) {
      QVERIFY(lockedWhileAsked);
    } else {
      QVERIFY(Machine().IsBusy());
      QVERIFY(SourcePane()->isReadOnly());
    }
    if (ending == QLatin1String("cancelled")) {
      StopButton()->click();
    } else if (ending == QLatin1String("window closed")) {
      services->AnswerMessage(MessageAnswer::Yes);  // "Вы действительно хотите выйти?"
      // Closing does not destroy the form, so its panes can still be checked below.
      QVERIFY(form->close());
    }
    QVERIFY(WaitUntil([&] { return !Machine().IsBusy(); }));
    // "Ж" goes out as the single byte 0xC6, its Windows-1251 code, where UTF-8 would take two
    // bytes.
    if (ending == QLatin1String("sent"))
      QCOMPARE(QByteArray::fromStdString(machine->Received()),
               QByteArray("%\r\nN1 G90 G1 X1\r\nN2 (\xC6)\r\n%\r\n"));
    // Only the start of the message is compared, since how far the machine had got depends on
    // timing. On a mismatch the whole message and the status are printed.
    if (ending == QLatin1String("cable pulled"))
      QVERIFY2(LastMessage().startsWith(QStringLiteral("Связь со станком прервана: станок ")),
               qPrintable(LastMessage() + QStringLiteral(" / ") + Status()));
    QVERIFY(!SourcePane()->isReadOnly());
    QCOMPARE(SourceText(), before);
    CheckApplyWorks();
  }

  void heldForLongAsksToWaitOn() {
    // The editor shown by init is closed first, because this test shows it with values of its own.
    // The profile is set after that, for the editor now open.
    CloseAndCheck();
    ShowEditor({200, 600});
    UseMachine(core::FlowControl::XonXoff);
    std::string program;
    for (int i = 1; i <= 3000; ++i) program += "N" + std::to_string(i) + " G90 X1.5 Y2.5\r\n";
    OpenProgramWith(program);
    machine->Send(std::string(1, core::kDc3));
    // Answers are used in the order they are queued: the first question gets Yes and the send
    // waits on, the second gets No and stops it. The machine never sends DC1, so the refusal is
    // the only thing here that can end the hold.
    bool asked = false;
    services->AnswerMessage([&](const testing::MessageCall&) {
      asked = true;
      return MessageAnswer::Yes;  // wait on
    });
    services->AnswerMessage(MessageAnswer::No);  // asked again after another long hold: stop
    Action("sendAction")->trigger();
    QVERIFY(WaitUntil([&] { return !Machine().IsBusy(); }));
    QVERIFY(asked);
    QCOMPARE(services->messages.size(), std::size_t{2});
    QCOMPARE(LastMessage(), QStringLiteral("Станок больше минуты просит подождать (XOFF).\rЖдать дальше?"));
    QVERIFY(Status().startsWith(QStringLiteral("Передача прервана: станок ")));
  }

  void checkBeforeSendingListsAndCanStop() {
    UseMachine();
    // The digit 2 is written as \x32 because a hex escape takes every hex digit that follows:
    // "\x132" would be read as one number, not as DC3 and "2". The second line thus holds a
    // control character and the third a letter outside ASCII.
    OpenProgramWith("N1 G90 X1\r\nN2 X\x13\x32\r\nN3 (Ж)");
    services->AnswerMessage(MessageAnswer::No);
    Action("sendAction")->trigger();
    QCOMPARE(services->messages.size(), std::size_t{1});
    QCOMPARE(LastMessage(),
             QStringLiteral("Символы, которые станку не передать:\rстрока 2: символ 0x13 (DC3)\r"
                            "строка 3: символ 0xC6 «Ж»\r\rПередать всё равно?"));
    QCOMPARE(services->messages.back().defaultButton, 2);
    // That nothing was sent can only be seen after some time, as wrongly sent bytes might still be
    // on their way.
    stankopis::test::RunFor(100);
    QVERIFY(machine->Received().empty());
    QVERIFY(!Machine().IsBusy());
  }

  void refusedWhileAnOperationHasTheResultPane() {
    UseMachine();
    OpenProgramWith("N1 G90 X1");
    // Starts an operation that takes the result pane. The send must then be refused with its
    // reason, and the controller stay idle.
    ToolButton(Tool::Insertion)->click();
    services->AnswerMessage(MessageAnswer::Ok);
    Action("sendAction")->trigger();
    QCOMPARE(LastMessage(),
             QStringLiteral("Идёт операция над программой: передать на станок можно после её конца."));
    QVERIFY(!Machine().IsBusy());
  }

  void receiveOpensANewDocumentUnderTheSaveQuestion() {
    UseMachine();
    OpenProgramWith("N1 X1");
    SourcePane()->insert(QStringLiteral("N0 "));  // typed: unsaved changes
    services->AnswerMessage(MessageAnswer::No);   // "Сохранить изменения…?": let them go
    Action("receiveAction")->trigger();
    QVERIFY(LastMessage().startsWith(QStringLiteral("Сохранить изменения в файле")));
    QCOMPARE(Status(), QStringLiteral("Ждём программу от станка…"));
    QCOMPARE(StopButton()->text(), QStringLiteral("Стоп"));
    // The five zero bytes before the first "%" do not reach the text, but both "%" lines do.
    // Nobody presses Stop: the receive ends by itself after the closing "%".
    machine->Send(std::string(5, '\0') + "%\r\nN5 G1 X2\r\n%");
    QVERIFY(WaitUntil([&] { return !Machine().IsBusy(); }));
    QCOMPARE(SourceText(), QStringLiteral("%\r\nN5 G1 X2\r\n%"));
    // What was received belongs to no file yet, so it counts as unsaved from the start.
    QVERIFY(SourcePane()->IsModified());
    QVERIFY(form->windowTitle().startsWith(kReceivedTitle));
    // Its first save asks for a name.
    services->CancelDialog();
    Action("saveAction")->trigger();
    QCOMPARE(services->dialogs.size(), std::size_t{1});
  }

  void editedWhileReceivingAsksAgain() {
    UseMachine();
    OpenProgramWith("N1 X1");
    SourcePane()->insert(QStringLiteral("N0 "));
    services->AnswerMessage(MessageAnswer::No);
    Action("receiveAction")->trigger();
    // The first answer let go only of the changes made up to then. This edit is new, so the
    // question comes again when the program has arrived. The letter goes in before "N0 ", as the
    // caret has not moved, giving "NN0 N1 X1".
    SourcePane()->insert(QStringLiteral("N"));
    services->AnswerMessage(MessageAnswer::Cancel);
    machine->Send("%\r\nN5\r\n%");
    QVERIFY(WaitUntil([&] { return !Machine().IsBusy(); }));
    QCOMPARE(services->messages.size(), std::size_t{2});
    // The user kept the edited program: the received one waits in the result pane.
    QCOMPARE(SourceText(), QStringLiteral("NN0 N1 X1"));
    QCOMPARE(ResultText(), QStringLiteral("%\r\nN5\r\n%"));
  }

  void stoppedReceiveKeepsWhatCame() {
    UseMachine();
    Action("receiveAction")->trigger();
    machine->Send("%\r\nN1 X1\r\n");
    // "%" with its line end is 3 bytes and "N1 X1" with its own is 7, so 10 means that all of it
    // has come. With no closing "%" the receive is still going, and Stop is what ends it.
    QVERIFY(WaitUntil([&] { return Status().contains(QStringLiteral("принято байт: 10")); }));
    StopButton()->click();
    // Read as a file is opened: the line end at the very end makes no line.
    QCOMPARE(SourceText(), QStringLiteral("%\r\nN1 X1"));
    QVERIFY(form->windowTitle().contains(QStringLiteral("(принято не полностью)")));
  }

  void compareMarksTheLinesThatDiffer_data() {
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("CR LF") << QByteArray("%\r\nN1 X1\r\nN2 X3\r\n%");
    // The machine's text is read as a file is: LF ends the same as CR LF.
    QTest::newRow("LF") << QByteArray("%\nN1 X1\nN2 X3\n%");
  }
  void compareMarksTheLinesThatDiffer() {
    QFETCH(QByteArray, sent);
    UseMachine();
    // The first line is opened empty and gets its "%" from the insertion below. That makes the
    // text modified, and equal to the machine's program except for one line.
    OpenProgramWith("\r\nN1 X1\r\nN2 X2\r\n%");
    // Unsaved: a comparison replaces nothing, so it asks nothing.
    SourcePane()->insert(QStringLiteral("%"));
    Action("compareWithMachineAction")->trigger();
    QVERIFY(services->messages.empty());
    machine->Send(std::string_view(sent.constData(), static_cast<std::size_t>(sent.size())));
    QVERIFY(WaitUntil([&] { return !Machine().IsBusy(); }));
    QCOMPARE(ResultText(), QStringLiteral("%\r\nN1 X1\r\nN2 X3\r\n%"));
    QCOMPARE(testing::DrawnMarks(ResultPane()), std::vector<long>{2});
    QCOMPARE(testing::DrawnMarks(SourcePane()), std::vector<long>{2});
    QCOMPARE(testing::FindControl<QLabel>(*form, "changedLinesLabel")->text(),
             QStringLiteral("Различий: 1 (строк: слева 1, справа 1)"));
    QCOMPARE(testing::FindControl<QLabel>(*form, "compareTitle")->text(),
             QStringLiteral("Сравнение со станком"));
    QCoreApplication::processEvents();
    testing::SaveScreenshot(form.get(), QStringLiteral("compare_machine.png"));
  }

  void sendFromALine_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("G90") << QStringLiteral(
                                "%\r\nN10 G90 G17 G1 F200\r\nN20 X10 Y5\r\nN30 S900 M3 X20\r\nN40 Y0\r\n%")
                         << QStringLiteral("N40")
                         << QStringLiteral(
                                "Передача с кадра 5.\rПеред этим кадром инструмент должен стоять в точке "
                                "X20 Y5 Z0 (абсолютные координаты).\rСначала будет передан кадр "
                                "восстановления: G90 G17 S900 M3 G1 F200\r\rПередать?")
                         << QByteArray("%\r\nG90 G17 S900 M3 G1 F200\r\nN40 Y0\r\n%\r\n");
    // A bare 3 is a line number, not an N-number. The increments add up to X 5 + 1 = 6 and Y 2. G1
    // has replaced the earlier G0, so the recovery block names only G1. This program has no "%",
    // so both are added.
    QTest::newRow("G91") << QStringLiteral("N10 G91 G0 X5\r\nN20 G1 X1 Y2 F80\r\nN30 X-6 Y-2")
                         << QStringLiteral("3")
                         << QStringLiteral(
                                "Передача с кадра 3.\rПеред этим кадром инструмент должен стоять в точке "
                                "X6 Y2 Z0 (приращения от начала программы).\rСначала будет передан "
                                "кадр восстановления: G91 G1 F80\r\rПередать?")
                         << QByteArray("%\r\nG91 G1 F80\r\nN30 X-6 Y-2\r\n%\r\n");
  }
  void sendFromALine() {
    QFETCH(QString, program);
    QFETCH(QString, entry);
    QFETCH(QString, message);
    QFETCH(QByteArray, sent);
    UseMachine();
    OpenProgramWith(program.toStdString());
    // Two things are asked in turn, the line to start from and then the confirmation; each has its
    // answer ready before the action is triggered.
    services->AnswerInput(entry);
    services->AnswerMessage(MessageAnswer::Yes);
    Action("sendFromLineAction")->trigger();
    QCOMPARE(LastMessage(), message);
    QVERIFY(WaitUntil(
        [&] { return !Machine().IsBusy() && machine->Received().size() >= std::size_t(sent.size()); }));
    QCOMPARE(QByteArray::fromStdString(machine->Received()), sent);
  }

  // A typed entry that names no line is refused by its message, the source unlocked.
  void sendFromALineThatIsNotThere_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("message");
    QTest::newRow("past the lines") << QStringLiteral("N40") << QStringLiteral("В программе нет кадра N40");
    // Larger than the greatest signed 64-bit number, 9223372036854775807. The entry must be
    // refused with its digits as typed, not turned into some other line number on the way.
    QTest::newRow("19 digits") << QStringLiteral("9999999999999999999")
                               << QStringLiteral("В программе нет кадра 9999999999999999999");
    QTest::newRow("not a number") << QStringLiteral("N1,5")
                                  << QStringLiteral("«N1,5» — не номер строки и не N-номер");
  }
  void sendFromALineThatIsNotThere() {
    QFETCH(QString, entry);
    QFETCH(QString, message);
    UseMachine();
    OpenProgramWith("N10 G90 X1\r\nN20 X2");
    services->AnswerInput(entry);
    services->AnswerMessage(MessageAnswer::Ok);
    Action("sendFromLineAction")->trigger();
    QCOMPARE(LastMessage(), message);
    QVERIFY(!Machine().IsBusy());
    CheckApplyWorks();
  }

  void portMissingIsSaid() {
    // Built by hand because UseMachine always names the simulated machine's own port, which
    // exists.
    core::MachineProfile profile;
    profile.port = "/dev/ttyUSB97";
    link::SaveProfiles(services->Settings(), {profile});
    Machine().ReloadProfile();
    OpenProgramWith("N1 G90 X1");
    services->AnswerMessage(MessageAnswer::Ok);
    Action("sendAction")->trigger();
    QCOMPARE(LastMessage(), QStringLiteral("Порт /dev/ttyUSB97 не найден"));
    QVERIFY(!Machine().IsBusy());
    // The editor stays usable.
    QVERIFY(WorkArea()->isEnabled());
  }
};

// Supplies main(), which creates the application object and runs the private slots above as tests.
QTEST_MAIN(MachineLinkTest)
#include "test_machine_link.moc"
