/*
 * Runs the transfers between the open program and a machine on a serial port, from a menu and a
 * status bar. A send passes RefusedNow, TakeProgram and StartSend, after which the sender's
 * signals drive the status line until SendFinished. The source stays locked from TakeProgram until
 * ReleaseUnlessSending finds no send running. A receive goes from StartReceive to ReceiveFinished,
 * which opens or compares the bytes as receiveUse_ says. Both directions share profile_, one
 * status line and one stop button, and IsBusy keeps a second transfer from starting.
 */
#include "ui/machine_controller.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QStatusBar>
#include <QWidget>

#include "core/link/restart_block.h"
#include "core/link/serial_shaping.h"
#include "core/moves/program_statistics.h"
#include "link/profile_store.h"
#include "link/serial_receiver.h"
#include "link/serial_sender.h"
#include "ui/machine_profiles_dialog.h"

namespace stankopis::ui {

namespace {

const QString kTitle = QStringLiteral("Станок");

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// The labels and buttons are children of the status bar, which deletes them; the pointers kept
// here own nothing.
MachineController::MachineController(OperationHost& host, MachineHost& machineHost, QMenuBar& menuBar,
                                     QStatusBar& statusBar, const link::LineWatch& lineWatch)
    : QObject(&host.HostWindow()), host_(host), machineHost_(machineHost), lineWatch_(lineWatch) {
  QMenu* menu = menuBar.addMenu(kTitle);
  menu->setObjectName(QStringLiteral("machineMenu"));
  const auto add = [&](const char* name, const QString& caption, void (MachineController::*slot)()) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, slot);
    return action;
  };
  QAction* send = add("sendAction", QStringLiteral("Передать на станок"), &MachineController::Send);
  send->setShortcut(QKeySequence(Qt::Key_F9));
  // Live while a panel disables the work area, as the file menu's keys are.
  host.HostWindow().addAction(send);
  add("sendFromLineAction", QStringLiteral("Передать с кадра…"), &MachineController::SendFromLine);
  add("receiveAction", QStringLiteral("Принять со станка"), &MachineController::Receive);
  add("compareWithMachineAction", QStringLiteral("Сравнить со станком"),
      &MachineController::CompareWithMachine);
  menu->addSeparator();
  add("profilesAction", QStringLiteral("Настройки станков…"), &MachineController::ShowProfiles);

  status_ = new QLabel(&statusBar);
  status_->setObjectName(QStringLiteral("machineStatus"));
  stopButton_ = new QPushButton(QStringLiteral("Прервать"), &statusBar);
  stopButton_->setObjectName(QStringLiteral("machineStopButton"));
  stopButton_->hide();
  connect(stopButton_, &QPushButton::clicked, this, &MachineController::Stop);
  sendOnButton_ = new QPushButton(&statusBar);
  sendOnButton_->setObjectName(QStringLiteral("machineSendOnButton"));
  sendOnButton_->hide();
  connect(sendOnButton_, &QPushButton::clicked, this, &MachineController::SendOnFromWhereItEnded);
  assumedMode_ = new QLabel(&statusBar);
  assumedMode_->setObjectName(QStringLiteral("assumedModeLabel"));
  statusBar.addWidget(status_, 1);
  statusBar.addWidget(assumedMode_);
  statusBar.addPermanentWidget(sendOnButton_);
  statusBar.addPermanentWidget(stopButton_);
  LoadCurrentProfile();
}

MachineController::~MachineController() {
  // The window is going: a transfer's last signals must not reach it.
  if (sender_) sender_->disconnect(this);
  if (receiver_) receiver_->disconnect(this);
}

// Takes the profile named in the settings, or the first one when no profile has that name. The
// fallback argument is evaluated even when the name is found, so LoadProfiles has to return at
// least one profile.
void MachineController::LoadCurrentProfile() {
  QSettings& settings = host_.HostServices().Settings();
  const std::vector<core::MachineProfile> profiles = link::LoadProfiles(settings);
  const std::string current = settings.value(QStringLiteral("machines/current")).toString().toStdString();
  profile_ = link::FindProfile(profiles, current).value_or(profiles.front());
}

// The hint names the profile and its default mode, so it is built again from the remembered
// sawDistanceWord_. The signal goes last, when CurrentProfile() already gives the new profile.
void MachineController::ReloadProfile() {
  LoadCurrentProfile();
  ShowAssumedMode(sawDistanceWord_);
  emit profileChanged();
}

QString MachineController::AssumedMode(bool sawDistanceWord) const {
  if (sawDistanceWord) return {};
  const bool absolute = profile_.dialect.defaultMode == core::DistanceMode::Absolute;
  return QStringLiteral("Нет G90/G91: читается как %1 (%2)")
      .arg(absolute ? QStringLiteral("G90") : QStringLiteral("G91"), QString::fromStdString(profile_.name));
}

void MachineController::ShowAssumedMode(std::optional<bool> sawDistanceWord) {
  sawDistanceWord_ = sawDistanceWord;
  const QString assumed = sawDistanceWord ? AssumedMode(*sawDistanceWord) : QString();
  assumedMode_->setText(
      assumed.isEmpty() ? assumed : assumed + QStringLiteral(" — см. «Станок» → «Настройки станков…»"));
}

bool MachineController::IsBusy() const {
  return (sender_ && sender_->IsRunning()) || (receiver_ && receiver_->IsRunning());
}

QString MachineController::PortPath() const { return QString::fromStdString(profile_.port); }

// An empty stopCaption leaves the button's caption as it was; the receive progress relies on this
// to keep the one StartReceive set. As the offer to send on is hidden here, OfferToSendOn has to
// come after this call.
void MachineController::ShowStatus(const QString& text, bool stoppable, const QString& stopCaption) {
  status_->setText(text);
  if (!stopCaption.isEmpty()) stopButton_->setText(stopCaption);
  stopButton_->setVisible(stoppable);
  sendOnButton_->hide();
}

void MachineController::OfferToSendOn(std::int64_t fromLine) {
  sendOnFrom_ = fromLine;
  sendOnButton_->setText(QStringLiteral("Передать с кадра %1").arg(fromLine));
  sendOnButton_->show();
}

bool MachineController::RefusedNow() {
  Services& services = host_.HostServices();
  QString reason;
  if (IsBusy())
    reason = QStringLiteral("Связь со станком уже занята: дождитесь конца передачи или прервите её.");
  else if (machineHost_.IsOperationRunning())
    reason = QStringLiteral("Идёт операция над программой: передать на станок можно после её конца.");
  else if (profile_.port.empty())
    reason = QStringLiteral("Для станка «%1» не выбран порт: Станок → Настройки станков…")
                 .arg(QString::fromStdString(profile_.name));
  if (reason.isEmpty()) return false;
  services.Message(reason, kTitle, MessageIcon::Warning, MessageButtons::Ok);
  return true;
}

// The source is locked directly after the program is taken, since a view of the pane's text holds
// only under the lock. On failure nothing is locked here, so the callers return without a release.
bool MachineController::TakeProgram() {
  program_ = machineHost_.ProgramToSend();
  if (!program_) return false;
  machineHost_.LockSource(true);
  return true;
}

// Called twice for a send that starts: the scope guard finds it running and leaves the lock, then
// SendFinished lets go. That second call needs IsRunning() to be false by the time finished is
// emitted. An empty program_ means there is nothing to release, and the view is dropped before the
// user can edit the text under it.
void MachineController::ReleaseUnlessSending() {
  if (!program_ || (sender_ && sender_->IsRunning())) return;
  program_ = {};
  machineHost_.LockSource(false);
}

void MachineController::Send() {
  if (RefusedNow() || !TakeProgram()) return;
  const auto release = qScopeGuard([this] { ReleaseUnlessSending(); });
  StartSend(0, {});
}

void MachineController::SendFromLine() {
  if (RefusedNow() || !TakeProgram()) return;
  // Whichever way this ends short of a running send.
  const auto release = qScopeGuard([this] { ReleaseUnlessSending(); });
  Services& services = host_.HostServices();
  const std::optional<QString> entry = services.Input(
      QStringLiteral("С какого кадра передать? Номер строки или N-номер (например 120 или N120):"),
      QStringLiteral("Передать с кадра"), {}, QPoint(2000, 2000));
  if (!entry) return;
  const core::RestartLine found = core::FindRestartLine(*program_, entry->toStdString());
  if (found.line < 0) {
    services.Message(FromUtf8(found.problem), kTitle, MessageIcon::Warning, MessageButtons::Ok);
    return;
  }
  SendFrom(found.line);
}

void MachineController::SendOnFromWhereItEnded() {
  if (RefusedNow() || !TakeProgram()) return;
  const auto release = qScopeGuard([this] { ReleaseUnlessSending(); });
  // The program may have been edited since: the line is looked up as typed.
  const core::RestartLine found = core::FindRestartLine(*program_, std::to_string(sendOnFrom_));
  if (found.line < 0) {
    host_.HostServices().Message(FromUtf8(found.problem), kTitle, MessageIcon::Warning, MessageButtons::Ok);
    return;
  }
  SendFrom(found.line);
}

// Only a Yes sends the block and the program; any other answer returns to the caller, whose guard
// unlocks the source.
void MachineController::SendFrom(std::int64_t line) {
  const core::RestartPoint point = core::BuildRestart(*program_, line, profile_.dialect);
  // Message texts here break lines with a bare CR, so the CR LF pairs of the restart message are
  // brought to the same form.
  const QString question =
      FromUtf8(core::RestartMessage(point)).replace(QStringLiteral("\r\n"), QStringLiteral("\r")) +
      QStringLiteral("\r\rПередать?");
  if (host_.HostServices().Message(question, kTitle, MessageIcon::Question, MessageButtons::YesNo, 1) !=
      MessageAnswer::Yes)
    return;
  StartSend(line, point.block);
}

void MachineController::StartSend(std::int64_t firstLine, std::string restart) {
  Services& services = host_.HostServices();
  if (profile_.checkBeforeSending) {
    const std::string problems = core::SendingProblems(*program_, profile_, firstLine, "\r");
    if (!problems.empty() &&
        services.Message(FromUtf8(problems) + QStringLiteral("\r\rПередать всё равно?"), kTitle,
                         MessageIcon::Warning, MessageButtons::YesNo, 2) != MessageAnswer::Yes)
      return;
  }
  // Each send gets a new sender in place of the ended one. Times and connections are set before
  // Start, so that no early signal is missed.
  sender_ = std::make_unique<link::SerialSender>(lineWatch_);
  sender_->SetMachiningTimes(
      core::ReadTimeByLine(*program_, profile_.dialect, core::RatesOf(core::Bounded(profile_))));
  connect(sender_.get(), &link::SerialSender::progressed, this, &MachineController::ShowSendProgress);
  connect(sender_.get(), &link::SerialSender::heldChanged, this, &MachineController::ShowSendProgress);
  connect(sender_.get(), &link::SerialSender::heldLong, this, &MachineController::AskOnLongHold);
  connect(sender_.get(), &link::SerialSender::finished, this, &MachineController::SendFinished);
  if (!sender_->Start(PortPath(), profile_, *program_, firstLine, std::move(restart))) {
    const QString failure = sender_->EndText();
    ShowStatus(failure, false);
    services.Message(failure, kTitle, MessageIcon::Warning, MessageButtons::Ok);
    return;
  }
  host_.Strip().Begin(sender_->Progress().bytesTotal);
  host_.ShowStrip();
  ShowSendProgress();
}

// Serves both progressed and heldChanged, so the text is worked out anew from the sender's state:
// the DC1 wait comes before a hold, and a hold before the plain progress. A signal handled after
// the end is dropped, or it would bring the stop button back over the final text.
void MachineController::ShowSendProgress() {
  if (!sender_ || !sender_->IsRunning()) return;
  const link::SendProgress progress = sender_->Progress();
  host_.Strip().At(progress.bytesWritten);
  host_.ShowStrip();
  const QString text = sender_->IsWaitingForDc1() ? link::kWaitingDc1Text
                       : sender_->IsHeld()        ? link::kHeldText
                                                  : link::SendProgressText(progress);
  ShowStatus(text, true, QStringLiteral("Прервать"));
}

void MachineController::AskOnLongHold() {
  // The question's own event loop lets the hold be said again meanwhile.
  if (!sender_ || !sender_->IsRunning() || askingOnHold_) return;
  askingOnHold_ = true;
  const MessageAnswer answer = host_.HostServices().Message(
      QStringLiteral("Станок больше минуты просит подождать (XOFF).\rЖдать дальше?"), kTitle,
      MessageIcon::Question, MessageButtons::YesNo, 1);
  askingOnHold_ = false;
  // The send may have ended while the question stood open, so it is tested again before it is
  // cancelled.
  if (answer == MessageAnswer::No && sender_ && sender_->IsRunning()) sender_->Cancel();
}

// The source is unlocked first, so the message box at the end does not keep it read-only.
// ShowStatus comes before the offer, which it would otherwise hide.
void MachineController::SendFinished(link::SendOutcome outcome) {
  ReleaseUnlessSending();
  host_.Strip().Finish(true);
  host_.ShowStrip();
  const link::SendProgress progress = sender_->Progress();
  ShowStatus(sender_->EndText(), false);
  if (outcome == link::SendOutcome::Sent) return;
  const std::int64_t last = link::LastLineReceived(progress);
  if (last > 0 && last < progress.firstLine + progress.linesTotal) OfferToSendOn(last + 1);
  if (outcome != link::SendOutcome::Cancelled)
    host_.HostServices().Message(sender_->EndText(), kTitle, MessageIcon::Warning, MessageButtons::Ok);
}

void MachineController::Receive() { StartReceive(ReceiveUse::Open); }

void MachineController::CompareWithMachine() { StartReceive(ReceiveUse::Compare); }

void MachineController::StartReceive(ReceiveUse use) {
  // A running operation does not bar a receive, so just the busy link and the missing port are
  // tested; RefusedNow is called for its message alone.
  if (IsBusy() || profile_.port.empty()) {
    RefusedNow();
    return;
  }
  // Asked before waiting for the machine, not after the program has come.
  if (use == ReceiveUse::Open && !machineHost_.MayReplaceProgram()) return;
  receiveUse_ = use;
  receiver_ = std::make_unique<link::SerialReceiver>();
  // No caption is passed, so the button keeps the one set at the start. The running test keeps a
  // late signal from overwriting the final status.
  connect(receiver_.get(), &link::SerialReceiver::progressed, this, [this] {
    if (receiver_->IsRunning())
      ShowStatus(QStringLiteral("Приём со станка · принято байт: %1").arg(receiver_->BytesReceived()), true);
  });
  connect(receiver_.get(), &link::SerialReceiver::finished, this, &MachineController::ReceiveFinished);
  if (!receiver_->Start(PortPath(), profile_, link::FirstByteWait::UntilStopped)) {
    const QString failure = receiver_->FailureText();
    ShowStatus(failure, false);
    host_.HostServices().Message(failure, kTitle, MessageIcon::Warning, MessageButtons::Ok);
    return;
  }
  ShowStatus(QStringLiteral("Ждём программу от станка…"), true, QStringLiteral("Стоп"));
}

// An incomplete program is still opened or compared, with the mark in the status. The reference
// points into receiver_, so it holds only until the next StartReceive replaces that object.
void MachineController::ReceiveFinished(link::ReceiveOutcome outcome) {
  const bool complete = outcome == link::ReceiveOutcome::Complete;
  const std::string& program = receiver_->Program();
  QString status = QStringLiteral("Принято байт: %1").arg(receiver_->BytesReceived());
  if (!complete) status += QLatin1Char(' ') + link::kIncompleteMark;
  if (!receiver_->FailureText().isEmpty())
    status = receiver_->FailureText() + QLatin1Char(' ') + link::kIncompleteMark;
  ShowStatus(status, false);
  if (receiveUse_ == ReceiveUse::Compare) {
    machineHost_.MarkDifferences(program);
    return;
  }
  QString title = kReceivedTitle;
  if (!complete) title += QLatin1Char(' ') + link::kIncompleteMark;
  machineHost_.OpenReceived(program, title);
}

// close() leads to the dialog's reject(), which may ask about unsaved edits and return with the
// dialog still open. Whether it is still visible is therefore the user's answer.
bool MachineController::CloseProfiles() {
  if (!dialog_ || !dialog_->isVisible()) return true;
  dialog_->close();
  return !dialog_->isVisible();
}

// A running transfer keeps its line. Clearing goes through ShowStatus, so an offer to send on
// disappears too.
void MachineController::ForgetLastTransfer() {
  if (!IsBusy()) ShowStatus({}, false);
}

void MachineController::Stop() {
  if (sender_ && sender_->IsRunning()) sender_->Cancel();
  if (receiver_ && receiver_->IsRunning()) receiver_->Stop();
}

// The dialog is made on first use and then kept, as closing only hides it. The host window is its
// parent and deletes it, which turns the QPointer null.
void MachineController::ShowProfiles() {
  if (!dialog_) {
    dialog_ = new MachineProfilesDialog(host_.HostServices(), &host_.HostWindow());
    connect(dialog_, &MachineProfilesDialog::saved, this, &MachineController::ReloadProfile);
  }
  dialog_->show();
  dialog_->raise();
}

}  // namespace stankopis::ui
