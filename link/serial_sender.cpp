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
constexpr int kWatchMs = 100;

}  // namespace

QString SendProgressText(const SendProgress& progress) {
  const bool machining = progress.machiningSecondsLeft > progress.secondsLeft;
  const double left = machining ? progress.machiningSecondsLeft : progress.secondsLeft;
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

QString InterruptedText(const SendProgress& progress) {
  return QStringLiteral("Связь со станком прервана после кадра %1 из %2")
      .arg(progress.linesPassed)
      .arg(progress.linesTotal);
}

SerialSender::SerialSender(QObject* parent) : QObject(parent), port_(new QSerialPort(this)) {
  connect(port_, &QSerialPort::bytesWritten, this, &SerialSender::Written);
  connect(port_, &QSerialPort::readyRead, this, &SerialSender::ReadMachine);
  connect(port_, &QSerialPort::errorOccurred, this, &SerialSender::PortFailed);
  watch_.setInterval(kWatchMs);
  connect(&watch_, &QTimer::timeout, this, &SerialSender::WatchHold);
  blockDelay_.setSingleShot(true);
  connect(&blockDelay_, &QTimer::timeout, this, &SerialSender::Fill);
}

SerialSender::~SerialSender() = default;

void SerialSender::SetHoldTimes(int heldAfterMs, int heldLongMs) {
  heldAfterMs_ = heldAfterMs;
  heldLongMs_ = heldLongMs;
}

bool SerialSender::Start(const QString& path, const core::MachineProfile& profile, std::string_view text,
                         std::int64_t firstLine, std::string restartBlock) {
  profile_ = core::Bounded(profile);
  failure_.clear();
  if (OpenMachinePort(*port_, path, profile_, profile_.waitForDc1, failure_) != OpenFailure::None)
    return false;
  const core::ShapeOptions options = core::ShapeOf(profile_);
  bytesTotal_ = options.dropComments ? core::CountShaped(text, options, firstLine, restartBlock).bytes : -1;
  shaper_ = std::make_unique<core::SendShaper>(text, options, firstLine, std::move(restartBlock));
  if (bytesTotal_ < 0) bytesTotal_ = shaper_->KeptLineBytes();
  linesTotal_ = shaper_->LinesTotal();
  queued_ = written_ = linesPassed_ = 0;
  firstLine_ = firstLine;
  blockEnds_.clear();
  shaperDone_ = held_ = false;
  heldLongTimes_ = 0;
  running_ = true;
  // On a slow line a whole block may take a while: held only after several characters' time.
  heldAfterMs_ = std::max(heldAfterMs_, 8 * core::BitsPerCharacter(profile_) * 1000 / profile_.baud);
  sinceProgress_.start();
  watch_.start();
  waitingForDc1_ = profile_.waitForDc1;
  if (!waitingForDc1_) BeginWriting();
  emit progressed();
  return true;
}

void SerialSender::ReadMachine() {
  const QByteArray bytes = port_->readAll();
  if (!waitingForDc1_ || !bytes.contains(core::kDc1)) return;
  waitingForDc1_ = false;
  port_->setFlowControl(QtFlow(profile_.flow));
  BeginWriting();
  emit progressed();
}

void SerialSender::BeginWriting() {
  sinceProgress_.restart();
  Fill();
}

void SerialSender::Fill() {
  if (!running_ || waitingForDc1_) return;
  const bool oneBlockAtATime = profile_.blockDelayMs > 0;
  while (!shaperDone_ && port_->bytesToWrite() < kPortBuffer) {
    piece_.clear();
    if (!shaper_->Next(piece_)) {
      shaperDone_ = true;
      break;
    }
    if (piece_.empty()) continue;
    if (port_->write(piece_.data(), static_cast<qint64>(piece_.size())) < 0) return;
    queued_ += static_cast<std::int64_t>(piece_.size());
    blockEnds_.emplace_back(queued_, shaper_->LinesPassed());
    if (oneBlockAtATime) break;
  }
  if (shaperDone_) {
    blockEnds_.emplace_back(queued_, shaper_->LinesTotal());
    FinishWhenDrained();
  }
}

void SerialSender::Written(qint64 bytes) {
  if (!running_) return;
  written_ += bytes;
  while (!blockEnds_.empty() && blockEnds_.front().first <= written_) {
    linesPassed_ = blockEnds_.front().second;
    blockEnds_.pop_front();
  }
  sinceProgress_.restart();
  heldLongTimes_ = 0;
  if (held_) {
    held_ = false;
    emit heldChanged(false);
  }
  emit progressed();
  if (port_->bytesToWrite() > 0) return;
  if (shaperDone_) {
    FinishWhenDrained();
  } else if (profile_.blockDelayMs > 0) {
    // The block has left the port's buffer; let the driver's bytes go too.
    const qint64 driver = DriverOutputQueue(*port_);
    const auto lineMs = driver * core::BitsPerCharacter(profile_) * 1000 / profile_.baud;
    blockDelay_.start(static_cast<int>(lineMs) + profile_.blockDelayMs);
  } else {
    Fill();
  }
}

void SerialSender::FinishWhenDrained() {
  if (!running_ || port_->bytesToWrite() > 0 || written_ < queued_) return;
  // Closing with bytes still in the driver would cut them off on some adapters.
  if (DriverOutputQueue(*port_) > 0) return;  // the watch comes back
  linesPassed_ = linesTotal_;
  Finish(SendOutcome::Sent);
}

void SerialSender::WatchHold() {
  if (!running_ || waitingForDc1_) return;
  const qint64 driver = DriverOutputQueue(*port_);
  if (driver != lastDriverQueue_) {
    lastDriverQueue_ = driver;
    sinceProgress_.restart();
  }
  if (shaperDone_ && port_->bytesToWrite() == 0) {
    FinishWhenDrained();
    return;
  }
  // Qt reports bytes the driver took only at the port's next writable turn,
  // which a held line never has: bytes not yet reported are pending too.
  const bool pending = port_->bytesToWrite() > 0 || driver > 0 || written_ < queued_;
  if (!pending) return;
  if (!held_ && sinceProgress_.elapsed() >= heldAfterMs_) {
    held_ = true;
    emit heldChanged(true);
  }
  // Said again after each further heldLongMs, for a user who chose to wait on.
  if (held_ && sinceProgress_.elapsed() >= static_cast<qint64>(heldLongMs_) * (heldLongTimes_ + 1)) {
    ++heldLongTimes_;
    emit heldLong();
  }
}

void SerialSender::PortFailed(QSerialPort::SerialPortError error) {
  ++portErrors_;
  // Qt reports a write the driver refused for now (EAGAIN while XOFF holds
  // the line) as a resource error too, and retries it; only a port that has
  // gone away ends the send.
  if (!running_ || error != QSerialPort::ResourceError || !IsPortGone(*port_)) return;
  failure_ = InterruptedText(Progress());
  running_ = false;
  finishing_ = true;
  // Closed at once: the port would report the same failure again at every turn of the loop.
  port_->close();
  QMetaObject::invokeMethod(
      this, [this] { Finish(SendOutcome::Failed); }, Qt::QueuedConnection);
}

void SerialSender::Cancel() {
  if (!running_) return;
  port_->clear(QSerialPort::Output);
  Finish(SendOutcome::Cancelled);
}

void SerialSender::Finish(SendOutcome outcome) {
  running_ = false;
  finishing_ = false;
  watch_.stop();
  blockDelay_.stop();
  if (held_) {
    held_ = false;
    emit heldChanged(false);
  }
  waitingForDc1_ = false;
  port_->close();
  shaper_.reset();
  emit progressed();
  emit finished(outcome);
}

SendProgress SerialSender::Progress() const {
  SendProgress progress{linesPassed_, linesTotal_, written_, bytesTotal_, 0.0};
  const std::int64_t left = std::max<std::int64_t>(0, bytesTotal_ - written_);
  progress.secondsLeft = static_cast<double>(left) * core::BitsPerCharacter(profile_) / profile_.baud;
  progress.machiningSecondsLeft = MachiningSecondsLeft(timeByLine_, firstLine_, linesPassed_);
  return progress;
}

}  // namespace stankopis::link
