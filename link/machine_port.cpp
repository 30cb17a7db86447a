#include "link/machine_port.h"

#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <algorithm>
#include <cerrno>

#include "link/line_watch.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace stankopis::link {

QString OpenFailureText(OpenFailure failure, const QString& path, const QString& detail) {
  switch (failure) {
    case OpenFailure::None:
      return {};
    case OpenFailure::NotFound:
      return QStringLiteral("Порт %1 не найден").arg(path);
    case OpenFailure::Folder:
      return QStringLiteral("Порт %1: это папка, а не последовательный порт").arg(path);
    case OpenFailure::NotSerial:
      return QStringLiteral("Порт %1: это не последовательный порт").arg(path);
    case OpenFailure::Busy:
      return QStringLiteral("Порт %1 занят другой программой").arg(path);
    case OpenFailure::NoPermission:
      return QStringLiteral("Порт %1: нет доступа к порту: добавьте пользователя в группу dialout").arg(path);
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

// What the path names, before Qt is asked to open it: Qt's own texts are
// the system's English ones.
OpenFailure WhatThePathIs(const QString& path) {
#ifdef Q_OS_WIN
  return QFileInfo::exists(path) || path.startsWith(QLatin1String("COM")) ? OpenFailure::None
                                                                          : OpenFailure::NotFound;
#else
  const QByteArray name = QFile::encodeName(path);
  struct stat status {};
  if (::stat(name.constData(), &status) != 0)
    return errno == EACCES ? OpenFailure::NoPermission : OpenFailure::NotFound;
  if (S_ISDIR(status.st_mode)) return OpenFailure::Folder;
  if (!S_ISCHR(status.st_mode)) return OpenFailure::NotSerial;
  if (::access(name.constData(), R_OK | W_OK) != 0 && errno == EACCES) return OpenFailure::NoPermission;
  return OpenFailure::None;
#endif
}

OpenFailure QtOpenFailure(QSerialPort::SerialPortError error) {
  switch (error) {
    case QSerialPort::DeviceNotFoundError:
      return OpenFailure::NotFound;
    // Access was checked before: what is left is another program's hold
    // (EBUSY of an exclusive open, or Qt's lock file).
    case QSerialPort::PermissionError:
      return OpenFailure::Busy;
    // The device takes no terminal settings (ENOTTY, EINVAL).
    case QSerialPort::UnsupportedOperationError:
      return OpenFailure::NotSerial;
    default:
      break;
  }
  return OpenFailure::Other;
}

QString OtherFailureDetail(QSerialPort::SerialPortError error) {
  switch (error) {
    case QSerialPort::ResourceError:
      return QStringLiteral("устройство не отвечает (ошибка ввода-вывода)");
    case QSerialPort::OpenError:
      return QStringLiteral("порт уже открыт");
    default:
      break;
  }
  return QStringLiteral("неизвестная ошибка (код Qt %1)").arg(static_cast<int>(error));
}

// Qt's own open is exclusive only against programs that honour its lock
// file; terminal programs use these.
bool HoldForThisProgram(QSerialPort& port) {
#ifdef Q_OS_WIN
  Q_UNUSED(port);  // a COM port opens for one program only
  return true;
#else
  const int fd = static_cast<int>(port.handle());
  ::ioctl(fd, TIOCEXCL);
  return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
#endif
}

}  // namespace

OpenFailure OpenMachinePort(QSerialPort& port, const QString& path, const core::MachineProfile& profile,
                            bool waitingForDc1, QString& message) {
  port.setPortName(path);
  // Set before opening: the open applies them all at once. A pseudo-terminal
  // then keeps 8 data bits and no parity, where a check after the open would fail.
  port.setBaudRate(profile.baud);
  port.setDataBits(profile.dataBits == 8 ? QSerialPort::Data8 : QSerialPort::Data7);
  port.setParity(QtParity(profile.parity));
  port.setStopBits(profile.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
  port.setFlowControl(waitingForDc1 ? QSerialPort::NoFlowControl : QtFlow(profile.flow));
  OpenFailure failure = WhatThePathIs(path);
  QString detail;
  if (failure == OpenFailure::None && !port.open(QIODevice::ReadWrite)) {
    failure = QtOpenFailure(port.error());
    detail = OtherFailureDetail(port.error());
  }
  if (failure == OpenFailure::None && !HoldForThisProgram(port)) {
    port.close();
    failure = OpenFailure::Busy;
  }
  message = OpenFailureText(failure, path, detail);
  return failure;
}

namespace {

class DriverOutputQueue final : public LineQueue {
 public:
  qint64 StillQueued(const QSerialPort& port, qint64 handed) const override {
    if (!port.isOpen()) return handed;
#ifdef Q_OS_WIN
    COMSTAT status{};
    DWORD errors = 0;
    if (!::ClearCommError(port.handle(), &errors, &status)) return handed;
    return std::min<qint64>(handed, status.cbOutQue);
#else
    int queued = 0;
    if (::ioctl(static_cast<int>(port.handle()), TIOCOUTQ, &queued) != 0) return handed;
    return std::min<qint64>(handed, queued);
#endif
  }
};

bool IsPortGone(const QSerialPort& port) {
  if (!port.isOpen()) return true;
#ifdef Q_OS_WIN
  DWORD errors = 0;
  return !::ClearCommError(port.handle(), &errors, nullptr);
#else
  pollfd watched{static_cast<int>(port.handle()), POLLOUT, 0};
  return ::poll(&watched, 1, 0) < 0 || (watched.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
#endif
}

}  // namespace

const LineQueue& DriverQueue() {
  static const DriverOutputQueue queue;
  return queue;
}

PortLossWatch::PortLossWatch(QSerialPort& port) : QObject(&port), port_(port) {
  // Qt reports a write the driver refused for now (EAGAIN while XOFF holds
  // the line) as a resource error too, and retries it.
  connect(&port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
    if (error == QSerialPort::ResourceError) Check();
  });
  // A hang-up is not always reported while nothing is read or written: look for it.
  timer_.setInterval(200);
  connect(&timer_, &QTimer::timeout, this, &PortLossWatch::Check);
}

void PortLossWatch::Start() {
  watching_ = true;
  timer_.start();
}

void PortLossWatch::Stop() {
  watching_ = false;
  timer_.stop();
}

void PortLossWatch::Check() {
  if (!watching_ || !IsPortGone(port_)) return;
  Stop();
  port_.close();
  // From the loop: whoever is told may end the transfer and let its port go.
  QMetaObject::invokeMethod(this, &PortLossWatch::lost, Qt::QueuedConnection);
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
