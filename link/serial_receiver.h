#pragma once
// Receiving a program from a machine: waits for its first byte, then takes
// bytes until the program's end mark, the profile's silence time-out, a stop
// or a port failure, keeping whatever came.

#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>
#include <string>

#include "core/link/machine_profile.h"
#include "core/link/serial_shaping.h"

namespace stankopis::link {

enum class ReceiveOutcome { Complete, Incomplete };

inline const QString kIncompleteMark = QStringLiteral("(принято не полностью)");

class SerialReceiver : public QObject {
  Q_OBJECT

 public:
  explicit SerialReceiver(QObject* parent = nullptr);

  // False with FailureText() when the port would not open.
  bool Start(const QString& path, const core::MachineProfile& profile);
  // Ends the receive and keeps what came, as incomplete.
  void Stop();

  // Until finished is emitted, a failed receive included.
  bool IsRunning() const { return running_ || finishing_; }
  // Windows-1251 bytes as the machine sent them, filtered.
  const std::string& Program() const { return program_; }
  std::int64_t BytesReceived() const { return received_; }
  // Why a receive ended incomplete; empty after a stop.
  QString FailureText() const { return failure_; }
  const QSerialPort& Port() const { return *port_; }

 signals:
  void progressed();
  void finished(stankopis::link::ReceiveOutcome outcome);

 private:
  void Read();
  void PortFailed(QSerialPort::SerialPortError error);
  void Finish(ReceiveOutcome outcome);

  QSerialPort* port_;
  QTimer silence_;
  QTimer watch_;
  core::ReceiveFilter filter_{true};
  std::string program_;
  std::int64_t received_ = 0;
  bool running_ = false;
  bool finishing_ = false;  // failed, its finished still to come
  QString failure_;
};

}  // namespace stankopis::link
