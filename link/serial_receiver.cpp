/*
 * Collects a program from a serial port through a filter until the end mark, silence, a lost port
 * or a stop. Start opens the port and arms the watches, Read feeds what arrives and rearms the
 * silence timer, and each of these ends goes through Finish, which clears running_ first so that
 * late signals find nothing to do.
 */
#include "link/serial_receiver.h"

#include "link/machine_port.h"

namespace stankopis::link {

SerialReceiver::SerialReceiver(QObject* parent)
    : QObject(parent), port_(new QSerialPort(this)), loss_(new PortLossWatch(*port_)) {
  connect(port_, &QSerialPort::readyRead, this, &SerialReceiver::Read);
  connect(loss_, &PortLossWatch::lost, this, [this] {
    // lost() is queued, so it can arrive after the receive has already ended.
    if (!running_) return;
    failure_ = QStringLiteral("Связь со станком прервана: принято байт %1").arg(received_);
    Finish(ReceiveOutcome::Incomplete);
  });
  silence_.setSingleShot(true);
  connect(&silence_, &QTimer::timeout, this, &SerialReceiver::SilenceEnded);
}

bool SerialReceiver::Start(const QString& path, const core::MachineProfile& given, FirstByteWait firstByte) {
  const core::MachineProfile profile = core::Bounded(given);
  failure_.clear();
  if (OpenMachinePort(*port_, path, profile, false, failure_) != OpenFailure::None) return false;
  filter_ = core::ReceiveFilter(profile.dataBits == 7);
  program_.clear();
  received_ = 0;
  silenceSeconds_ = profile.receiveSilenceSeconds;
  silence_.setInterval(silenceSeconds_ * 1000);
  running_ = true;
  loss_->Start();
  // A line that stays silent from the start is no machine sending.
  if (firstByte == FirstByteWait::WithinTimeOut) silence_.start();
  return true;
}

void SerialReceiver::Read() {
  if (!running_) return;
  const QByteArray bytes = port_->readAll();
  received_ += bytes.size();
  filter_.Feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), program_);
  if (filter_.Ended()) {
    Finish(ReceiveOutcome::Complete);
    return;
  }
  if (filter_.Started()) {
    silence_.start();
  } else if (received_ > 0) {
    // A leader lifts the time-out: after ten NULs and nothing more, the wait lasts until further
    // bytes, a stop or a lost port.
    silence_.stop();
  }
  emit progressed();
}

void SerialReceiver::SilenceEnded() {
  if (!running_) return;
  if (received_ == 0) {
    failure_ = QStringLiteral("Станок ничего не передал за %1 с").arg(silenceSeconds_);
    Finish(ReceiveOutcome::Incomplete);
    return;
  }
  // A program that opened with "%" and never closed is cut short.
  Finish(filter_.Open() ? ReceiveOutcome::Incomplete : ReceiveOutcome::Complete);
}

void SerialReceiver::Stop() {
  if (running_) Finish(ReceiveOutcome::Incomplete);
}

void SerialReceiver::Finish(ReceiveOutcome outcome) {
  running_ = false;
  silence_.stop();
  loss_->Stop();
  // Closed before finished() goes out, so a listener finds the port released.
  port_->close();
  emit progressed();
  emit finished(outcome);
}

}  // namespace stankopis::link
