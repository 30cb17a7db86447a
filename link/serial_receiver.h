#pragma once
// Receiving a program from a machine: waits for the first byte (for the
// profile's time-out, or until stopped), then takes bytes until the program's end mark, the time-out's
// silence after the program began, a stop or a port failure, keeping
// whatever came. A leader (NULs, line ends) before the program only says
// the machine is there: the silence counts from the program's first character.

#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>
#include <string>

#include "core/link/machine_profile.h"
#include "core/link/serial_shaping.h"

namespace stankopis::link {

class PortLossWatch;

enum class ReceiveOutcome { Complete, Incomplete };

// Whether the time-out bounds the wait for the machine's first byte too: a
// batch run must end by itself; a user at the window has "Стоп" and may
// still have to walk to the machine.
enum class FirstByteWait { WithinTimeOut, UntilStopped };

inline const QString kIncompleteMark = QStringLiteral("(принято не полностью)");

class SerialReceiver : public QObject {
  Q_OBJECT

 public:
  explicit SerialReceiver(QObject* parent = nullptr);

  // False with FailureText() when the port would not open.
  bool Start(const QString& path, const core::MachineProfile& profile,
             FirstByteWait firstByte = FirstByteWait::WithinTimeOut);
  // Ends the receive and keeps what came, as incomplete.
  void Stop();

  // Until finished is emitted, a failed receive included.
  bool IsRunning() const { return running_; }
  // Windows-1251 bytes as the machine sent them, filtered.
  const std::string& Program() const { return program_; }
  std::int64_t BytesReceived() const { return received_; }
  // Why a receive ended incomplete; empty after a stop.
  QString FailureText() const { return failure_; }

 signals:
  void progressed();
  void finished(stankopis::link::ReceiveOutcome outcome);

 private:
  void Read();
  void SilenceEnded();
  void Finish(ReceiveOutcome outcome);

  QSerialPort* port_;
  PortLossWatch* loss_;
  QTimer silence_;
  core::ReceiveFilter filter_{true};
  std::string program_;
  std::int64_t received_ = 0;
  int silenceSeconds_ = 0;
  bool running_ = false;
  QString failure_;
};

}  // namespace stankopis::link
