#pragma once
// Sending a program down a machine's serial line without blocking the event
// loop: the shaped bytes are made block by block as the port drains, so a
// program of a million blocks is never held twice. A block counts as passed
// only once its last byte has left the driver, so that where a send ends is
// where the machine is.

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
#include "link/line_watch.h"

namespace stankopis::link {

class PortLossWatch;

struct SendProgress {
  std::int64_t linesPassed = 0;   // program lines whose last byte has left the driver
  std::int64_t linesTotal = 0;    // from firstLine to the end
  std::int64_t bytesWritten = 0;  // bytes that have left the driver
  std::int64_t bytesTotal = 0;
  double secondsLeft = 0.0;    // at the profile's baud rate
  std::int64_t firstLine = 0;  // the line (from 0) the send began at
  // The machining time of the lines not yet passed; negative when not reckoned.
  double machiningSecondsLeft = -1.0;
};

enum class SendOutcome { Sent, Cancelled, Failed, TimedOut };

// The last program line (from 1) the machine has whole: the send goes on
// from the line after it.
std::int64_t LastLineReceived(const SendProgress& progress);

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
// "станок получил кадры до K из M", said by every end of a send
QString ReceivedUpToText(const SendProgress& progress);
// "Связь со станком прервана: станок получил кадры до K из M"
QString InterruptedText(const SendProgress& progress);
inline const QString kHeldText = QStringLiteral("Станок просит подождать (XOFF)");
inline const QString kWaitingDc1Text = QStringLiteral("Ждём от станка сигнала DC1 (XON)…");

class SerialSender : public QObject {
  Q_OBJECT

 public:
  explicit SerialSender(const LineWatch& watch = {}, QObject* parent = nullptr);
  ~SerialSender() override;

  // Opens the port and starts; false with EndText() when it would not open.
  // The text (Windows-1251, lines joined by CR LF) is read where the caller
  // holds it, never copied: it must stay valid and unchanged until finished.
  // With holdLimitSeconds the send ends as TimedOut once nothing has left
  // the driver for that long, or no DC1 came that long when the profile
  // waits for one; without, it waits as long as it is let.
  bool Start(const QString& path, const core::MachineProfile& profile, std::string_view text,
             std::int64_t firstLine = 0, std::string restartBlock = {}, int holdLimitSeconds = 0);
  // Stops at once: what the port and its driver still hold is dropped.
  void Cancel();

  // Until finished is emitted, a failed send included.
  bool IsRunning() const { return running_; }
  bool IsHeld() const { return held_; }
  bool IsWaitingForDc1() const { return waitingForDc1_; }
  SendProgress Progress() const;
  // How the send ended (or why it did not start), where the machine is included.
  QString EndText() const { return endText_; }
  // The machining time up to the end of each program line, for the time
  // left; given before Start, kept for the sends after it.
  void SetMachiningTimes(std::vector<double> timeByLine) { timeByLine_ = std::move(timeByLine); }

 signals:
  void progressed();
  void heldChanged(bool held);
  // Held for the watch's heldNoticeMs, and again after each further
  // stretch: whoever started the send asks to wait on or says so.
  void heldLong();
  void finished(stankopis::link::SendOutcome outcome);

 private:
  void ReadMachine();
  void BeginWriting();
  void Fill();
  void Written();
  // What has left the driver, from what Qt has handed it and what it still holds.
  void CountWhatLeft();
  void WatchHold();
  void FinishWhenDrained();
  void Finish(SendOutcome outcome);

  LineWatch watch_;
  const LineQueue& queue_;
  QSerialPort* port_;
  PortLossWatch* loss_;
  QTimer watchTimer_;
  QTimer blockDelay_;
  QElapsedTimer sinceProgress_;
  core::MachineProfile profile_;
  std::unique_ptr<core::SendShaper> shaper_;
  std::string piece_;
  // Where each block handed to the port ends, and the lines passed with it.
  std::deque<std::pair<std::int64_t, std::int64_t>> blockEnds_;
  std::int64_t queued_ = 0, handed_ = 0, left_ = 0, bytesTotal_ = 0, linesPassed_ = 0, linesTotal_ = 0;
  std::int64_t firstLine_ = 0;
  std::vector<double> timeByLine_;
  qint64 lastStillQueued_ = 0;
  bool shaperDone_ = false;
  bool running_ = false;
  bool held_ = false;
  int heldLongTimes_ = 0;
  bool waitingForDc1_ = false;
  int heldAfterMs_ = 1000;
  int holdLimitSeconds_ = 0;
  QString endText_;
};

}  // namespace stankopis::link
