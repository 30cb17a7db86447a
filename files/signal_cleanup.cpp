/*
 * Keeps a process-wide table of paths that a signal handler unlinks before the signal ends the
 * process. Each guard object claims a free slot, fills it and arms it; afterwards either its
 * destructor frees the slot or the handler takes it for removal. Atomic exchanges on the slot
 * state let just one of the two win.
 */
#include "files/signal_cleanup.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace stankopis::files {

namespace {

// Fixed slots, so that the handler touches nothing that is allocated or locked.
enum SlotState : int { kFree, kFilling, kArmed, kRemoving };

struct Slot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};

constexpr std::size_t kSlots = 16;
std::array<Slot, kSlots> slots;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

void RemoveAndEnd(int signal) {
  const int savedErrno = errno;
  for (Slot& slot : slots) {
    int armed = kArmed;
    // A slot taken here is never freed again: the process is ending.
    if (slot.state.compare_exchange_strong(armed, kRemoving)) ::unlink(slot.path);
  }
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  ::sigemptyset(&standard.sa_mask);
  ::sigaction(signal, &standard, nullptr);
  errno = savedErrno;
  // Delivered once this handler returns and unblocks it, now by default.
  ::raise(signal);
}

void CatchSignals() {
  for (const int signal : kSignals) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0) continue;
    // The flag is tested first because sa_handler may share storage with sa_sigaction.
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction removing {};
    removing.sa_handler = RemoveAndEnd;
    ::sigemptyset(&removing.sa_mask);
    for (const int other : kSignals) ::sigaddset(&removing.sa_mask, other);
    removing.sa_flags = SA_RESTART;
    ::sigaction(signal, &removing, nullptr);
  }
}

}  // namespace

RemovedOnSignal::RemovedOnSignal(const std::string& path) {
  static std::once_flag caught;
  std::call_once(caught, CatchSignals);
  if (path.size() >= PATH_MAX) return;
  for (std::size_t i = 0; i < kSlots; ++i) {
    int free = kFree;
    if (!slots[i].state.compare_exchange_strong(free, kFilling)) continue;
    // The handler skips a slot still being filled, so it cannot unlink a half-copied path. The
    // size check above leaves room for the terminating zero.
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    slots[i].state.store(kArmed, std::memory_order_release);
    slot_ = static_cast<int>(i);
    return;
  }
}

RemovedOnSignal::~RemovedOnSignal() {
  if (slot_ < 0) return;
  int armed = kArmed;
  // Fails once the handler has taken the slot, which then stays occupied, so no new path
  // overwrites the one being unlinked.
  slots[static_cast<std::size_t>(slot_)].state.compare_exchange_strong(armed, kFree);
}

}  // namespace stankopis::files
