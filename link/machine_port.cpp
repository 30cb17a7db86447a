/*
 * Opens a serial port with a machine profile's line settings and answers questions about a port in
 * use. OpenMachinePort sorts a failed open into an OpenFailure and has OpenFailureText word it.
 * DriverOutputQueue and IsPortGone go past QSerialPort to its descriptor with ioctl and poll, so
 * they see the state of the driver rather than Qt's own buffer.
 */
#include "link/machine_port.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QFileInfo>
#include <QSerialPortInfo>
#include <cerrno>

namespace stankopis::link {

// None gives an empty text, and detail appears only in the message for Other.
QString OpenFailureText(OpenFailure failure, const QString& path, const QString& detail) {
  switch (failure) {
    case OpenFailure::None:
      return {};
    case OpenFailure::NotFound:
      return QStringLiteral("Порт %1 не найден").arg(path);
    case OpenFailure::Busy:
      return QStringLiteral("Порт %1 занят другой программой").arg(path);
    case OpenFailure::NoPermission:
      return QStringLiteral("Порт %1: нет прав на порт: добавьте пользователя в группу dialout").arg(path);
    case OpenFailure::Other:
      break;
  }
  return QStringLiteral("Порт %1 не открывается: %2").arg(path, detail);
}

QSerialPort::FlowControl QtFlow(core::FlowControl flow) {
  switch (flow) {
    case core::FlowControl::XonXoff:
      return QSerialPort::SoftwareControl;
    case core::FlowControl::RtsCts:
      return QSerialPort::HardwareControl;
    case core::FlowControl::None:
      break;
  }
  return QSerialPort::NoFlowControl;
}

namespace {

QSerialPort::Parity QtParity(core::Parity parity) {
  switch (parity) {
    case core::Parity::Even:
      return QSerialPort::EvenParity;
    case core::Parity::Odd:
      return QSerialPort::OddParity;
    case core::Parity::None:
      break;
  }
  return QSerialPort::NoParity;
}

}  // namespace

OpenFailure OpenMachinePort(QSerialPort& port, const QString& path, const core::MachineProfile& profile,
                            bool waitingForDc1, QString& message) {
  port.setPortName(path);
  // Set before opening: the open applies them all at once. A pseudo-terminal
  // then keeps 8 data bits and no parity, where a check after the open would fail.
  port.setBaudRate(profile.baud);
  // Two-way choices: any dataBits but 8 opens as 7, and any stopBits but 2 opens as one.
  port.setDataBits(profile.dataBits == 8 ? QSerialPort::Data8 : QSerialPort::Data7);
  port.setParity(QtParity(profile.parity));
  port.setStopBits(profile.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
  // A caller that waits for DC1 must set the profile's flow control itself, through QtFlow, once
  // DC1 has come.
  port.setFlowControl(waitingForDc1 ? QSerialPort::NoFlowControl : QtFlow(profile.flow));
  OpenFailure failure = OpenFailure::None;
  const QByteArray name = QFileInfo(path).absoluteFilePath().toLocal8Bit();
  if (!QFileInfo::exists(path)) {
    // Only EACCES counts as missing rights. Any other failure of access goes on to the open, whose
    // own error is then sorted below.
    failure = OpenFailure::NotFound;
  } else if (::access(name.constData(), R_OK | W_OK) != 0 && errno == EACCES) {
    failure = OpenFailure::NoPermission;
  } else if (!port.open(QIODevice::ReadWrite)) {
    switch (port.error()) {
      case QSerialPort::DeviceNotFoundError:
        failure = OpenFailure::NotFound;
        break;
      // Access was checked above: what is left is another program's lock.
      case QSerialPort::PermissionError:
        failure = OpenFailure::Busy;
        break;
      default:
        failure = OpenFailure::Other;
        break;
    }
  }
  // Written on success too, where None empties whatever message held before.
  message = OpenFailureText(failure, path, port.errorString());
  return failure;
}

qint64 DriverOutputQueue(const QSerialPort& port) {
  int queued = 0;
  if (!port.isOpen() || ::ioctl(static_cast<int>(port.handle()), TIOCOUTQ, &queued) != 0) return 0;
  return queued;
}

bool IsPortGone(const QSerialPort& port) {
  if (!port.isOpen()) return true;
  // poll reports POLLHUP, POLLERR and POLLNVAL without being asked for them, and the zero timeout
  // makes it return at once. A line that is merely not writable sets none of the three, so it does
  // not count as gone.
  pollfd watched{static_cast<int>(port.handle()), POLLOUT, 0};
  return ::poll(&watched, 1, 0) < 0 || (watched.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

std::vector<PortEntry> ListMachinePorts() {
  std::vector<PortEntry> ports;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    QString description = info.description();
    // The manufacturer is added only where the description lacks it: "USB Serial" from "Acme"
    // becomes "USB Serial, Acme", while "Acme USB Serial" stays as it is.
    if (!info.manufacturer().isEmpty() && !description.contains(info.manufacturer()))
      description = description.isEmpty() ? info.manufacturer()
                                          : description + QStringLiteral(", ") + info.manufacturer();
    ports.push_back({info.systemLocation(), description});
  }
  return ports;
}

}  // namespace stankopis::link
