/*
 * Sends a shaped program over a serial port and keeps account of how many blocks have really left
 * the computer. Bytes pass from the shaper to the port's buffer, then to the driver, then to the
 * line; queued_, handed_ and left_ count them from the start of the send at those three points.
 * Fill puts blocks in, CountWhatLeft turns bytes gone into lines passed, and Written and a
 * periodic watch drive both. The watch also notices a held line, which gives no signal of its own.
 * Each end of a running send goes through Finish.
 */
#include "link/serial_sender.h"

#include <algorithm>
#include <cmath>

#include "core/text/counted_nouns.h"
#include "link/machine_port.h"

namespace stankopis::link {

namespace {

// What the port's own buffer is kept under: enough to keep a fast line busy
// between two turns of the event loop, small against any program.
constexpr qint64 kPortBuffer = 16 * 1024;
// The watch's period, and so also the delay with which a hold, or the driver's queue running
// empty, may be noticed.
constexpr int kWatchMs = 100;

QString CancelledText(const SendProgress& progress) {
  return QStringLiteral("Передача прервана: ") + ReceivedUpToText(progress);
}

QString TimedOutText(const SendProgress& progress, int seconds) {
  return QStringLiteral("Станок не принимал данные %1 с: ").arg(seconds) + ReceivedUpToText(progress);
}

}  // namespace

std::int64_t LastLineReceived(const SendProgress& progress) {
  return progress.firstLine + progress.linesPassed;
}

QString SendProgressText(const SendProgress& progress) {
  // The longer of the two times is shown. Without machining times the value is -1, so the line
  // time is taken and no label is added.
  const bool machining = progress.machiningSecondsLeft > progress.secondsLeft;
  const double left = machining ? progress.machiningSecondsLeft : progress.secondsLeft;
  // Rounded up, so 0:00 shows only when nothing is left: 125.2 s becomes 126 and reads 2:06.
  const auto seconds = static_cast<std::int64_t>(std::ceil(std::max(0.0, left)));
  QString text = QStringLiteral("Передано кадров: %1 из %2 · байт: %3 · осталось ≈ %4:%5")
                     .arg(progress.linesPassed)
                     .arg(progress.linesTotal)
                     .arg(progress.bytesWritten)
                     .arg(seconds / 60)
                     .arg(seconds % 60, 2, 10, QLatin1Char('0'));
  if (progress.machiningSecondsLeft >= 0.0)
    text += machining ? QStringLiteral(" (обработка)") : QStringLiteral(" (передача)");
  return text;
}

// timeByLine is a running total by line. With {2, 5, 9}, firstLine 1 and one line passed, two
// lines are done and 9 - 5 = 4 s remain. The clamp keeps the index inside the table, and an empty
// table gives -1 for "not known".
double MachiningSecondsLeft(const std::vector<double>& timeByLine, std::int64_t firstLine,
                            std::int64_t linesPassed) {
  if (timeByLine.empty()) return -1.0;
  const auto size = static_cast<std::int64_t>(timeByLine.size());
  const std::int64_t done = std::clamp<std::int64_t>(firstLine + linesPassed, 0, size);
  return timeByLine.back() - (done == 0 ? 0.0 : timeByLine[static_cast<std::size_t>(done - 1)]);
}

QString SentText(std::int64_t lines) {
  return QStringLiteral("Программа передана: ") +
         QString::fromStdString(core::CountedNoun(lines, core::kBlocksCounted));
}

QString ReceivedUpToText(const SendProgress& progress) {
  const std::int64_t last = LastLineReceived(progress);
  if (last == 0) return QStringLiteral("станок не получил ни одного кадра");
  return QStringLiteral("станок получил кадры до %1 из %2")
      .arg(last)
      .arg(progress.firstLine + progress.linesTotal);
}

QString InterruptedText(const SendProgress& progress) {
  return QStringLiteral("Связь со станком прервана: ") + ReceivedUpToText(progress);
}

SerialSender::SerialSender(const LineWatch& watch, QObject* parent)
    : QObject(parent),
      watch_(watch),
      queue_(watch.queue ? *watch.queue : DriverQueue()),
      port_(new QSerialPort(this)),
      loss_(new PortLossWatch(*port_)) {
  connect(port_, &QSerialPort::bytesWritten, this, &SerialSender::Written);
  connect(port_, &QSerialPort::readyRead, this, &SerialSender::ReadMachine);
  connect(loss_, &PortLossWatch::lost, this, [this] {
    if (!running_) return;
    endText_ = InterruptedText(Progress());
    Finish(SendOutcome::Failed);
  });
  watchTimer_.setInterval(kWatchMs);
  connect(&watchTimer_, &QTimer::timeout, this, &SerialSender::WatchHold);
  blockDelay_.setSingleShot(true);
  connect(&blockDelay_, &QTimer::timeout, this, &SerialSender::Fill);
}

SerialSender::~SerialSender() = default;

bool SerialSender::Start(const QString& path, const core::MachineProfile& profile, std::string_view text,
                         std::int64_t firstLine, std::string restartBlock, int holdLimitSeconds) {
  profile_ = core::Bounded(profile);
  endText_.clear();
  if (OpenMachinePort(*port_, path, profile_, profile_.waitForDc1, endText_) != OpenFailure::None)
    return false;
  const core::ShapeOptions options = core::ShapeOf(profile_);
  // With comments dropped, the size is known only after a counting pass over the text; otherwise
  // -1 asks for the shaper's own figure below. The count has to come before restartBlock is moved
  // into the shaper.
  bytesTotal_ = options.dropComments ? core::CountShaped(text, options, firstLine, restartBlock).bytes : -1;
  shaper_ = std::make_unique<core::SendShaper>(text, options, firstLine, std::move(restartBlock));
  if (bytesTotal_ < 0) bytesTotal_ = shaper_->KeptLineBytes();
  linesTotal_ = shaper_->LinesTotal();
  firstLine_ = firstLine;
  holdLimitSeconds_ = holdLimitSeconds;
  queued_ = handed_ = left_ = linesPassed_ = lastStillQueued_ = 0;
  blockEnds_.clear();
  shaperDone_ = held_ = false;
  heldLongTimes_ = 0;
  running_ = true;
  // On a slow line a whole block may take a while: held only after several characters' time.
  heldAfterMs_ = std::max(watch_.heldAfterMs, 8 * core::BitsPerCharacter(profile_) * 1000 / profile_.baud);
  // Also the start of the wait for DC1, which the watch bounds by the same clock.
  sinceProgress_.start();
  watchTimer_.start();
  loss_->Start();
  waitingForDc1_ = profile_.waitForDc1;
  if (!waitingForDc1_) BeginWriting();
  emit progressed();
  return true;
}

void SerialSender::ReadMachine() {
  const QByteArray bytes = port_->readAll();
  // Whatever the machine sends is read and thrown away; only a DC1 during the wait has an effect.
  if (!waitingForDc1_ || !bytes.contains(core::kDc1)) return;
  waitingForDc1_ = false;
  // The port was opened without flow control so that DC1 could be read as data. The profile's own
  // control has to be on before the first block is written.
  port_->setFlowControl(QtFlow(profile_.flow));
  BeginWriting();
  emit progressed();
}

void SerialSender::BeginWriting() {
  // Time spent waiting for DC1 must not count towards a hold.
  sinceProgress_.restart();
  Fill();
}

void SerialSender::Fill() {
  if (!running_ || waitingForDc1_ || !port_->isOpen()) return;
  const bool oneBlockAtATime = profile_.blockDelayMs > 0;
  // The limit is tested before each block, so the last one written may run past it.
  while (!shaperDone_ && port_->bytesToWrite() < kPortBuffer) {
    piece_.clear();
    if (!shaper_->Next(piece_)) {
      shaperDone_ = true;
      break;
    }
    // A block shaped to nothing has no bytes to wait for; its line is counted with the next entry
    // in blockEnds_.
    if (piece_.empty()) continue;
    if (port_->write(piece_.data(), static_cast<qint64>(piece_.size())) < 0) return;
    queued_ += static_cast<std::int64_t>(piece_.size());
    // Pairs a byte position with the lines finished there: blocks of 10 and 12 bytes end at 10 and
    // 22.
    blockEnds_.emplace_back(queued_, shaper_->LinesPassed());
    if (oneBlockAtATime) break;
  }
  if (shaperDone_) {
    // Covers lines after the last written block that gave no bytes, so the count can reach the
    // total.
    blockEnds_.emplace_back(queued_, shaper_->LinesTotal());
    FinishWhenDrained();
  }
}

void SerialSender::CountWhatLeft() {
  if (!port_->isOpen()) return;
  // Qt reports bytes the driver took only at the port's next writable turn,
  // which a held line never has: what its buffer gave up has gone to the driver.
  const std::int64_t handed = queued_ - port_->bytesToWrite();
  const qint64 still = queue_.StillQueued(*port_, handed);
  // Movement at either stage is progress: the port's buffer giving bytes to the driver, or the
  // driver's queue changing.
  if (handed != handed_ || still != lastStillQueued_) {
    sinceProgress_.restart();
    heldLongTimes_ = 0;
    if (held_) {
      held_ = false;
      emit heldChanged(false);
    }
  }
  handed_ = handed;
  lastStillQueued_ = still;
  // Never goes back: a queue that cannot say reports all handed bytes as still held, which would
  // make this 0. With 100 queued, 30 in the port's buffer and 20 in the driver, 50 have left; a
  // block ending at 40 has passed, one ending at 60 has not.
  left_ = std::max<std::int64_t>(left_, handed - still);
  while (!blockEnds_.empty() && blockEnds_.front().first <= left_) {
    linesPassed_ = blockEnds_.front().second;
    blockEnds_.pop_front();
  }
}

void SerialSender::Written() {
  if (!running_) return;
  CountWhatLeft();
  emit progressed();
  if (port_->bytesToWrite() > 0) return;
  if (shaperDone_) {
    FinishWhenDrained();
  } else if (profile_.blockDelayMs > 0) {
    // The block has left the port's buffer; let the driver's bytes go too.
    const auto lineMs = lastStillQueued_ * core::BitsPerCharacter(profile_) * 1000 / profile_.baud;
    // With 20 bytes in the driver, 10 bits a character and 9600 baud, the line needs 20 ms; a
    // delay of 100 ms then makes 120.
    blockDelay_.start(static_cast<int>(lineMs) + profile_.blockDelayMs);
  } else {
    Fill();
  }
}

void SerialSender::FinishWhenDrained() {
  if (!running_ || !port_->isOpen() || port_->bytesToWrite() > 0) return;
  CountWhatLeft();
  // Closing with bytes still in the driver would cut them off on some adapters.
  if (left_ < queued_) return;  // the watch comes back
  linesPassed_ = linesTotal_;
  Finish(SendOutcome::Sent);
}

void SerialSender::WatchHold() {
  if (!running_ || !port_->isOpen()) return;
  if (waitingForDc1_) {
    // The start signal is bounded as a hold is.
    if (holdLimitSeconds_ > 0 && sinceProgress_.elapsed() >= static_cast<qint64>(holdLimitSeconds_) * 1000) {
      endText_ = QStringLiteral("Станок не дал сигнала DC1 (XON) за %1 с: ").arg(holdLimitSeconds_) +
                 ReceivedUpToText(Progress());
      Finish(SendOutcome::TimedOut);
    }
    return;
  }
  CountWhatLeft();
  // Qt says bytesWritten only at a writable turn: a line held right after
  // the driver took the port's whole buffer would leave nothing to send.
  if (!shaperDone_ && profile_.blockDelayMs == 0 && port_->bytesToWrite() == 0) Fill();
  if (shaperDone_ && port_->bytesToWrite() == 0) {
    FinishWhenDrained();
    if (!running_) return;
  }
  // Nothing is owed to the line, as in the pause between delayed blocks, so silence here is no
  // hold.
  if (port_->bytesToWrite() == 0 && left_ >= queued_) return;
  const qint64 still = sinceProgress_.elapsed();
  if (!held_ && still >= heldAfterMs_) {
    held_ = true;
    emit heldChanged(true);
  }
  if (!held_) return;
  // A limit of 0 means waiting without end.
  if (holdLimitSeconds_ > 0 && still >= static_cast<qint64>(holdLimitSeconds_) * 1000) {
    endText_ = TimedOutText(Progress(), holdLimitSeconds_);
    // Closed with its queue dropped: a machine that lets the line go later
    // gets nothing past the blocks said.
    port_->clear(QSerialPort::Output);
    Finish(SendOutcome::TimedOut);
    return;
  }
  // Said again after each further stretch, for a user who chose to wait on.
  if (still >= static_cast<qint64>(watch_.heldNoticeMs) * (heldLongTimes_ + 1)) {
    // With the default of 60000 ms the notice comes after 60 s, 120 s and so on; progress sets the
    // count back to 0.
    ++heldLongTimes_;
    emit heldLong();
  }
}

void SerialSender::Cancel() {
  if (!running_) return;
  if (port_->isOpen()) {
    // Counted before the queue is cleared: afterwards the dropped bytes would look as if they had
    // left.
    CountWhatLeft();
    port_->clear(QSerialPort::Output);
  }
  endText_ = CancelledText(Progress());
  Finish(SendOutcome::Cancelled);
}

void SerialSender::Finish(SendOutcome outcome) {
  // Cleared first, so that slots reached by the signals below, or by a late lost(), return at
  // once.
  running_ = false;
  watchTimer_.stop();
  blockDelay_.stop();
  loss_->Stop();
  if (held_) {
    held_ = false;
    emit heldChanged(false);
  }
  waitingForDc1_ = false;
  port_->close();
  shaper_.reset();
  // The other outcomes set their text before calling Finish.
  if (outcome == SendOutcome::Sent)
    endText_ = SentText(linesTotal_) + QStringLiteral(" · ") + ReceivedUpToText(Progress());
  emit progressed();
  emit finished(outcome);
}

SendProgress SerialSender::Progress() const {
  SendProgress progress{linesPassed_, linesTotal_, left_, bytesTotal_, 0.0, firstLine_};
  const std::int64_t left = std::max<std::int64_t>(0, bytesTotal_ - left_);
  // 4800 bytes left at 10 bits and 9600 baud make 5 s.
  progress.secondsLeft = static_cast<double>(left) * core::BitsPerCharacter(profile_) / profile_.baud;
  progress.machiningSecondsLeft = MachiningSecondsLeft(timeByLine_, firstLine_, linesPassed_);
  return progress;
}

}  // namespace stankopis::link
