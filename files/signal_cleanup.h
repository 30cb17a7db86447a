#pragma once
// Temporary files removed when the process is ended by SIGINT, SIGTERM or
// SIGHUP, so that an interrupted save leaves nothing beside its target.

#include <string>

namespace stankopis::files {

// While it lives, path is removed if one of those signals ends the process.
// The first one made catches the signals whose disposition is still the
// default (a program's own handler, or an ignored SIGHUP under nohup, stays);
// the handler removes every such path, then ends the process by the signal.
class RemovedOnSignal {
 public:
  explicit RemovedOnSignal(const std::string& path);
  RemovedOnSignal(const RemovedOnSignal&) = delete;
  RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;
  ~RemovedOnSignal();

 private:
  int slot_ = -1;  // none when every slot is taken or the path too long
};

}  // namespace stankopis::files
