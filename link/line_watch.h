#pragma once
// How a send watches the line: when it counts as held, how often a long hold
// is said again, and what tells how much of what was handed to the driver
// has not yet left it. The editor and the batch tool take the defaults;
// tests hand in short times and a line of their own.

#include <QtGlobal>

class QSerialPort;

namespace stankopis::link {

class LineQueue {
 public:
  // Of the handed bytes given to the port's driver, how many it still holds
  // (all of them when it cannot say).
  virtual qint64 StillQueued(const QSerialPort& port, qint64 handed) const = 0;

 protected:
  ~LineQueue() = default;
};

// The driver's own output queue: TIOCOUTQ, or the port's COMSTAT on Windows.
const LineQueue& DriverQueue();

struct LineWatch {
  int heldAfterMs = 1000;            // nothing leaving the driver this long: held
  int heldNoticeMs = 60000;          // held this long, and again after each further stretch
  const LineQueue* queue = nullptr;  // none: DriverQueue()
};

}  // namespace stankopis::link
