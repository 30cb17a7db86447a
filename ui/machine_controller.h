#pragma once
// The "Станок" menu: sending the source program to a machine, sending it
// from a line, receiving a program and comparing with what the machine
// holds. Transfers run on the port's signals; the window stays usable and
// a status line with its stop button shows how far they are.

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/link/machine_profile.h"
#include "link/line_watch.h"
#include "ui/operation_host.h"

class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QStatusBar;

namespace stankopis::link {
class SerialReceiver;
class SerialSender;
enum class ReceiveOutcome;
enum class SendOutcome;
}  // namespace stankopis::link

namespace stankopis::ui {

class MachineProfilesDialog;

// What the machine menu needs of the window beyond an operation's needs.
class MachineHost {
 public:
  // A tool operation or panel has the result pane: no send meanwhile.
  virtual bool IsOperationRunning() const = 0;
  // Whether the open program may be replaced: the unsaved-changes question.
  virtual bool MayReplaceProgram() = 0;
  // Shows a received program (Windows-1251) as a new unsaved document with
  // that title; false when the user kept the open one.
  virtual bool OpenReceived(std::string_view bytes, const QString& title) = 0;
  // Shows the open program against the received one with their differing
  // lines marked, as "Сравнить с файлом…" does.
  virtual void MarkDifferences(std::string_view received) = 0;
  // The source program as a save would write it; nothing after a message
  // when it cannot be had. A view of the pane's own text holds while the
  // source is locked.
  virtual SourceText ProgramToSend() = 0;
  // Locked, the source pane is read-only and nothing puts another text into
  // it, so a send reads the program where the pane holds it.
  virtual void LockSource(bool locked) = 0;

 protected:
  ~MachineHost() = default;
};

inline const QString kReceivedTitle = QStringLiteral("Принято со станка");

class MachineController : public QObject {
  Q_OBJECT

 public:
  // The line watch is how sends watch for a held line.
  MachineController(OperationHost& host, MachineHost& machineHost, QMenuBar& menuBar, QStatusBar& statusBar,
                    const link::LineWatch& lineWatch = {});
  ~MachineController() override;

  void Send();
  void SendFromLine();
  void Receive();
  void CompareWithMachine();
  void ShowProfiles();
  // Stops the transfer under way, keeping what was received.
  void Stop();
  // Empties the status line of a transfer that has ended.
  void ForgetLastTransfer();
  // Closes "Настройки станков…" as its "Закрыть" does, asking about edits not
  // saved; false when the user keeps it open.
  bool CloseProfiles();
  // Takes the current profile from the settings again.
  void ReloadProfile();
  // Whether the source program holds a G90 or G91: without one, the status
  // line says in which mode the current profile reads it and where that is
  // changed. Nothing is said for no program.
  void ShowAssumedMode(std::optional<bool> sawDistanceWord);
  // "Нет G90/G91: читается как G91 (Станок 1)", or empty for a program that
  // sets its mode.
  QString AssumedMode(bool sawDistanceWord) const;

  bool IsBusy() const;
  const core::MachineProfile& CurrentProfile() const { return profile_; }

 signals:
  // The current profile was saved again or another was chosen: what is read
  // under its dialect is to be read anew.
  void profileChanged();

 private:
  enum class ReceiveUse { Open, Compare };
  void LoadCurrentProfile();
  bool RefusedNow();
  // The program to send taken and the source locked; false after a message.
  bool TakeProgram();
  // Lets the program go and unlocks the source unless a send reads it.
  void ReleaseUnlessSending();
  // From the line (from 0) with its restart block, after the user saw where
  // the tool must stand.
  void SendFrom(std::int64_t line);
  // "Передать с кадра K+1" after a send that ended short.
  void SendOnFromWhereItEnded();
  void StartSend(std::int64_t firstLine, std::string restart);
  void StartReceive(ReceiveUse use);
  void ShowSendProgress();
  void AskOnLongHold();
  void SendFinished(link::SendOutcome outcome);
  void ReceiveFinished(link::ReceiveOutcome outcome);
  // Hides the offer to send on unless the text is a send's end that offers it.
  void ShowStatus(const QString& text, bool stoppable, const QString& stopCaption = {});
  void OfferToSendOn(std::int64_t fromLine);
  QString PortPath() const;

  OperationHost& host_;
  MachineHost& machineHost_;
  QLabel* status_;
  QLabel* assumedMode_;
  std::optional<bool> sawDistanceWord_;
  QPushButton* stopButton_;
  QPushButton* sendOnButton_;
  std::int64_t sendOnFrom_ = 0;  // the line (from 1) the offer sends from
  // What the send reads, from before it starts to its end; outlives the sender.
  SourceText program_;
  std::unique_ptr<link::SerialSender> sender_;
  std::unique_ptr<link::SerialReceiver> receiver_;
  ReceiveUse receiveUse_ = ReceiveUse::Open;
  link::LineWatch lineWatch_;
  bool askingOnHold_ = false;
  core::MachineProfile profile_;
  QPointer<MachineProfilesDialog> dialog_;
};

}  // namespace stankopis::ui
