#pragma once
// A machine control on the other end of a pseudo-terminal: the code under
// test opens the slave's path as its port, the test reads and writes the
// master. The test keeps the slave open too, so the master never reads a
// hang-up between two users of the port, and so it can read the line's settings.

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "link/line_watch.h"

namespace stankopis::test {

class SimulatedMachine {
 public:
  SimulatedMachine() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    path_ = QString::fromLocal8Bit(::ptsname(master_));
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_NONBLOCK);
    notifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Read(); });
  }
  ~SimulatedMachine() {
    Close();
    if (slave_ >= 0) ::close(slave_);
  }
  bool IsReady() const { return master_ >= 0 && slave_ >= 0; }
  const QString& Path() const { return path_; }
  int SlaveFd() const { return slave_; }
  const std::string& Received() const { return received_; }
  // Called after each read with what has come so far.
  std::function<void(SimulatedMachine&)> onData;

  void Send(std::string_view bytes) {
    if (master_ >= 0) (void)!::write(master_, bytes.data(), bytes.size());
  }
  // Stops reading once it has this many bytes, as a machine whose buffer is
  // full; the bytes sent meanwhile wait in the line.
  void StopReadingAt(std::size_t bytes) { readLimit_ = bytes; }
  // Reads on, up to upTo bytes in all.
  void ResumeReading(std::size_t upTo = std::string::npos) {
    readLimit_ = upTo;
    if (notifier_) notifier_->setEnabled(true);
    Read();
  }
  // The cable pulled: the port's next write or read fails.
  void Close() {
    notifier_.reset();
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }
  termios LineSettings() const {
    termios settings{};
    ::tcgetattr(slave_, &settings);
    return settings;
  }

 private:
  void Read() {
    char buffer[65536];
    while (received_.size() < readLimit_) {
      const ssize_t got = ::read(master_, buffer, std::min(sizeof buffer, readLimit_ - received_.size()));
      if (got <= 0) break;
      received_.append(buffer, static_cast<std::size_t>(got));
    }
    // Not woken again for bytes it will not read.
    if (notifier_ && received_.size() >= readLimit_) notifier_->setEnabled(false);
    if (onData) onData(*this);
  }

  int master_ = -1;
  int slave_ = -1;
  QString path_;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::string received_;
  std::size_t readLimit_ = std::string::npos;
};

// The line as a serial port's driver would count it: what the port has
// handed over and the machine has not read is still queued. A
// pseudo-terminal's own output queue always reads empty.
class SimulatedLine final : public link::LineQueue {
 public:
  explicit SimulatedLine(const SimulatedMachine& machine) : machine_(machine) {}
  qint64 StillQueued(const QSerialPort&, qint64 handed) const override {
    return std::max<qint64>(0, handed - static_cast<qint64>(machine_.Received().size()));
  }

 private:
  const SimulatedMachine& machine_;
};

// Runs the event loop until done() holds, for at most a generous time;
// sleeps in between rather than spinning.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 60000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

// Runs the event loop for about the given time.
inline void RunFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace stankopis::test
