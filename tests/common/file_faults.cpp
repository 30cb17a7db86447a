/*
 * Stands between the file-saving code and the system's calls, so that a test can make one call
 * fail, shorten a write or stop the process inside a write. The functions at the end set atomic
 * fields in one shared object, and its overrides read them when the code under test makes a call.
 * Most faults are spent by the call that meets them; the refusal of unnamed files lasts until
 * ClearFaults.
 */
#include "common/file_faults.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>

#include "files/system_calls.h"

namespace stankopis::files::testing {

namespace {

// One slot for each Step, whose value is the index; a new Step needs this raised.
constexpr std::size_t kSteps = 9;

class FaultyCalls final : public SystemCalls {
 public:
  std::array<std::atomic<int>, kSteps> pendingErrors{};
  std::array<std::atomic<int>, kSteps> calls{};
  std::atomic<std::size_t> shortWrite = 0;
  std::atomic<bool> refuseUnnamed = false;
  std::atomic<int> stopFd = -1;

  int Open(const char* path, int flags, mode_t mode) override {
    // O_TMPFILE shares bits with O_DIRECTORY, so the whole mask is compared. A refusal here is not
    // counted and leaves a pending Open error waiting.
    if (refuseUnnamed && (flags & O_TMPFILE) == O_TMPFILE) {
      errno = EOPNOTSUPP;
      return -1;
    }
    return Injected(Step::Open) ? -1 : SystemCalls::Open(path, flags, mode);
  }
  ssize_t Read(int fd, void* buffer, std::size_t size) override {
    return Injected(Step::Read) ? -1 : SystemCalls::Read(fd, buffer, size);
  }
  ssize_t Write(int fd, const void* bytes, std::size_t size) override {
    if (const int ready = stopFd.exchange(-1); ready >= 0) {
      [[maybe_unused]] const ssize_t told = ::write(ready, "W", 1);
      // pause returns after a handled signal, hence the loop.
      for (;;) ::pause();
    }
    if (Injected(Step::Write)) return -1;
    // Spent even when the write is no longer than the limit: with 3 set, 10 bytes become 3, but 2
    // go out whole.
    if (const std::size_t shortened = shortWrite.exchange(0); shortened != 0 && size > shortened)
      size = shortened;
    return SystemCalls::Write(fd, bytes, size);
  }
  int Sync(int fd) override { return Injected(Step::Sync) ? -1 : SystemCalls::Sync(fd); }
  int Close(int fd) override {
    if (Injected(Step::Close)) {
      // The descriptor is really closed, so it does not leak; that call may change errno, so the
      // injected error is put back.
      SystemCalls::Close(fd);
      errno = static_cast<int>(lastError);
      return -1;
    }
    return SystemCalls::Close(fd);
  }
  int Chown(int fd, uid_t owner, gid_t group) override {
    return Injected(Step::Chown) ? -1 : SystemCalls::Chown(fd, owner, group);
  }
  int Chmod(int fd, mode_t mode) override {
    return Injected(Step::Chmod) ? -1 : SystemCalls::Chmod(fd, mode);
  }
  int Link(int fd, const char* path) override {
    return Injected(Step::Link) ? -1 : SystemCalls::Link(fd, path);
  }
  int Rename(const char* from, const char* to) override {
    return Injected(Step::Rename) ? -1 : SystemCalls::Rename(from, to);
  }

 private:
  // True when a test made this call fail; errno is then set.
  bool Injected(Step step) {
    const auto index = static_cast<std::size_t>(step);
    calls[index].fetch_add(1, std::memory_order_relaxed);
    // The exchange takes the error and clears it in one step, so only one call fails; 0 means none
    // is pending.
    const int error = pendingErrors[index].exchange(0);
    if (error == 0) return false;
    lastError = error;
    errno = error;
    return true;
  }
  std::atomic<int> lastError = 0;
};

FaultyCalls& Faults() {
  static FaultyCalls faults;
  return faults;
}

}  // namespace

SystemCalls& Faulty() { return Faults(); }

void FailNext(Step step, int systemError) {
  Faults().pendingErrors[static_cast<std::size_t>(step)] = systemError;
}
void ShortenNextWrite(std::size_t bytes) { Faults().shortWrite = bytes; }
void RefuseUnnamedFiles() { Faults().refuseUnnamed = true; }
void StopAtNextWrite(int readyFd) { Faults().stopFd = readyFd; }
int CallsOf(Step step) { return Faults().calls[static_cast<std::size_t>(step)]; }

void ClearFaults() {
  FaultyCalls& faults = Faults();
  for (auto& error : faults.pendingErrors) error = 0;
  for (auto& count : faults.calls) count = 0;
  faults.shortWrite = 0;
  faults.refuseUnnamed = false;
  faults.stopFd = -1;
}

}  // namespace stankopis::files::testing
