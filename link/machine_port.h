#pragma once
// Opening a machine's port with a profile's settings, and what the user is
// told when that fails; seeing the port go away.

#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>
#include <vector>

#include "core/link/machine_profile.h"

namespace stankopis::link {

enum class OpenFailure { None, NotFound, Folder, NotSerial, Busy, NoPermission, Other };

// The Russian message for a port that would not open.
QString OpenFailureText(OpenFailure failure, const QString& path, const QString& detail = {});

// Sets the port's name and line settings from the profile; flow control
// None when waitingForDc1, so that the machine's DC1 is read rather than
// taken by the driver. Opens it for reading and writing and holds it for
// this program alone: other opens of the device fail (TIOCEXCL) and other
// serial programs see its advisory lock (flock).
OpenFailure OpenMachinePort(QSerialPort& port, const QString& path, const core::MachineProfile& profile,
                            bool waitingForDc1, QString& message);

QSerialPort::FlowControl QtFlow(core::FlowControl flow);

// Sees the port go away while a transfer runs: the other end hung up or the
// device was pulled (poll gives POLLHUP or POLLERR), as against a write the
// driver only put off. It then closes the port at once, since the port would
// report the same failure at every turn of the loop, and says lost() once.
class PortLossWatch : public QObject {
  Q_OBJECT

 public:
  explicit PortLossWatch(QSerialPort& port);
  void Start();
  void Stop();

 signals:
  void lost();

 private:
  void Check();

  QSerialPort& port_;
  QTimer timer_;
  bool watching_ = false;
};

struct PortEntry {
  QString path;         // /dev/ttyUSB0
  QString description;  // what the system says of it, may be empty
};
std::vector<PortEntry> ListMachinePorts();

}  // namespace stankopis::link
