/*
 * Collects a program from a machine's port, driven by the port's signals and two timers. Start
 * opens the port and resets the state, Read passes each batch through the filter, and Finish
 * closes the port and reports the outcome, whether the end came from the filter, silence, Stop or
 * a lost port.
 */
#include "link/serial_receiver.h"

#include "link/machine_port.h"

namespace stankopis::link {

SerialReceiver::SerialReceiver(QObject* parent) : QObject(parent), port_(new QSerialPort(this)) {
  connect(port_, &QSerialPort::readyRead, this, &SerialReceiver::Read);
  connect(port_, &QSerialPort::errorOccurred, this, &SerialReceiver::PortFailed);
  // A hang-up is not always reported while nothing is read: look for it.
  watch_.setInterval(200);
  // Passes ResourceError only to get through PortFailed's test; IsPortGone there decides.
  connect(&watch_, &QTimer::timeout, this, [this] { PortFailed(QSerialPort::ResourceError); });
  silence_.setSingleShot(true);
  // After the silence a program that opened with "%" and never closed is cut short.
  connect(&silence_, &QTimer::timeout, this,
          [this] { Finish(filter_.Open() ? ReceiveOutcome::Incomplete : ReceiveOutcome::Complete); });
}

bool SerialReceiver::Start(const QString& path, const core::MachineProfile& given) {
  const core::MachineProfile profile = core::Bounded(given);
  failure_.clear();
  // A failed open leaves running_ unset and emits no finished.
  if (OpenMachinePort(*port_, path, profile, false, failure_) != OpenFailure::None) return false;
  filter_ = core::ReceiveFilter(profile.dataBits == 7);
  program_.clear();
  received_ = 0;
  silence_.setInterval(profile.receiveSilenceSeconds * 1000);
  running_ = true;
  watch_.start();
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
  // Each batch restarts the count, so only a gap in the bytes ends the receive. Until the filter
  // has started, no time-out runs.
  if (filter_.Started()) silence_.start();
  emit progressed();
}

void SerialReceiver::PortFailed(QSerialPort::SerialPortError error) {
  if (!running_ || error != QSerialPort::ResourceError || !IsPortGone(*port_)) return;
  failure_ = QStringLiteral("Связь со станком прервана: принято байт %1").arg(received_);
  running_ = false;
  finishing_ = true;
  port_->close();
  // Queued, so that finished is not emitted from inside the port's own error signal; finishing_
  // keeps IsRunning true meanwhile.
  QMetaObject::invokeMethod(
      this, [this] { Finish(ReceiveOutcome::Incomplete); }, Qt::QueuedConnection);
}

void SerialReceiver::Stop() {
  if (running_) Finish(ReceiveOutcome::Incomplete);
}

// The flags are cleared before any signal goes out, so a slot on finished already sees IsRunning
// false.
void SerialReceiver::Finish(ReceiveOutcome outcome) {
  running_ = false;
  finishing_ = false;
  silence_.stop();
  watch_.stop();
  port_->close();
  emit progressed();
  emit finished(outcome);
}

}  // namespace stankopis::link
