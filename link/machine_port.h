#pragma once
// Opening a machine's port with a profile's settings, and what the user is
// told when that fails.

#include <QSerialPort>
#include <QString>
#include <vector>

#include "core/link/machine_profile.h"

namespace stankopis::link {

enum class OpenFailure { None, NotFound, Busy, NoPermission, Other };

// The Russian message for a port that would not open.
QString OpenFailureText(OpenFailure failure, const QString& path, const QString& detail = {});

// Sets the port's name and line settings from the profile; flow control
// None when waitingForDc1, so that the machine's DC1 is read rather than
// taken by the driver. Opens it for reading and writing.
OpenFailure OpenMachinePort(QSerialPort& port, const QString& path, const core::MachineProfile& profile,
                            bool waitingForDc1, QString& message);

QSerialPort::FlowControl QtFlow(core::FlowControl flow);

// Bytes the driver holds for the line (TIOCOUTQ); 0 where it cannot say.
qint64 DriverOutputQueue(const QSerialPort& port);

// The other end hung up or the device went away (poll gives POLLHUP or
// POLLERR), as against a write the driver only put off.
bool IsPortGone(const QSerialPort& port);

struct PortEntry {
  QString path;         // /dev/ttyUSB0
  QString description;  // what the system says of it, may be empty
};
std::vector<PortEntry> ListMachinePorts();

}  // namespace stankopis::link
