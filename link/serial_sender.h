#pragma once
// Sending a program down a machine's serial line without blocking the event
// loop: the shaped bytes are made block by block as the port drains, so a
// program of a million blocks is never held twice.

#include <QElapsedTimer>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/link/machine_profile.h"
#include "core/link/serial_shaping.h"

namespace stankopis::link {

struct SendProgress {
  std::int64_t linesPassed = 0;  // program lines whose bytes the port has taken
  std::int64_t linesTotal = 0;
  std::int64_t bytesWritten = 0;
  std::int64_t bytesTotal = 0;
  double secondsLeft = 0.0;  // at the profile's baud rate
  // The machining time of the lines not yet passed; negative when not reckoned.
  double machiningSecondsLeft = -1.0;
};

enum class SendOutcome { Sent, Cancelled, Failed };

// "Передано кадров: N из M · байт: B · осталось ≈ m:ss", the larger of the
// line's time and the machining time, with "(передача)" or "(обработка)"
// after it when the machining time is reckoned.
QString SendProgressText(const SendProgress& progress);
// The machining time of the lines from firstLine + linesPassed on, where
// element k of timeByLine is the time up to the end of line k; negative
// without a table.
double MachiningSecondsLeft(const std::vector<double>& timeByLine, std::int64_t firstLine,
                            std::int64_t linesPassed);
// "Программа передана: 282 кадра", the noun agreeing with the count
QString SentText(std::int64_t lines);
// "Связь со станком прервана после кадра N из M"
QString InterruptedText(const SendProgress& progress);
inline const QString kHeldText = QStringLiteral("Станок просит подождать (XOFF)");
inline const QString kWaitingDc1Text = QStringLiteral("Ждём от станка сигнала DC1 (XON)…");

class SerialSender : public QObject {
  Q_OBJECT

 public:
  explicit SerialSender(QObject* parent = nullptr);
  ~SerialSender() override;

  // Opens the port and starts; false with FailureText() when it would not
  // open. The text (Windows-1251, lines joined by CR LF) is read where the
  // caller holds it, never copied: it must stay valid and unchanged until
  // finished.
  bool Start(const QString& path, const core::MachineProfile& profile, std::string_view text,
             std::int64_t firstLine = 0, std::string restartBlock = {});
  // Stops at once: what the port still holds is dropped.
  void Cancel();

  // Until finished is emitted, a failed send included.
  bool IsRunning() const { return running_ || finishing_; }
  bool IsHeld() const { return held_; }
  bool IsWaitingForDc1() const { return waitingForDc1_; }
  SendProgress Progress() const;
  QString FailureText() const { return failure_; }
  // The port while open, for checks of its settings.
  const QSerialPort& Port() const { return *port_; }

  // The machining time up to the end of each program line, for the time
  // left; given before Start, kept for the sends after it.
  void SetMachiningTimes(std::vector<double> timeByLine) { timeByLine_ = std::move(timeByLine); }
  // How long the port may take nothing before the send counts as held, and
  // held before heldLong; tests make them short.
  void SetHoldTimes(int heldAfterMs, int heldLongMs);
  // Errors the port has reported, taken or not.
  int PortErrors() const { return portErrors_; }

 signals:
  void progressed();
  void heldChanged(bool held);
  // Held for heldLongMs, and again after each further heldLongMs: whoever
  // started the send asks to wait on or stop.
  void heldLong();
  void finished(stankopis::link::SendOutcome outcome);

 private:
  void ReadMachine();
  void BeginWriting();
  void Fill();
  void Written(qint64 bytes);
  void WatchHold();
  void PortFailed(QSerialPort::SerialPortError error);
  void FinishWhenDrained();
  void Finish(SendOutcome outcome);

  QSerialPort* port_;
  QTimer watch_;
  QTimer blockDelay_;
  QElapsedTimer sinceProgress_;
  core::MachineProfile profile_;
  std::unique_ptr<core::SendShaper> shaper_;
  std::string piece_;
  // Where each block handed to the port ends, and the lines passed with it.
  std::deque<std::pair<std::int64_t, std::int64_t>> blockEnds_;
  std::vector<double> timeByLine_;
  std::int64_t firstLine_ = 0;
  std::int64_t queued_ = 0, written_ = 0, bytesTotal_ = 0, linesPassed_ = 0, linesTotal_ = 0;
  qint64 lastDriverQueue_ = 0;
  bool shaperDone_ = false;
  bool running_ = false;
  bool finishing_ = false;  // failed, its finished still to come
  bool held_ = false;
  int heldLongTimes_ = 0;
  bool waitingForDc1_ = false;
  int heldAfterMs_ = 1000, heldLongMs_ = 60000;
  int portErrors_ = 0;
  QString failure_;
};

}  // namespace stankopis::link
