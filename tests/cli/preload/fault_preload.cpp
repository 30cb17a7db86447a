// Loaded into the batch tool by tests (LD_PRELOAD), so that the tool's own
// system calls fail or stop where a test says, without any switch in the
// tool itself. Told by the environment:
//   STANKOPIS_FAULT_OPEN=ERRNO:PATH   opening PATH fails with ERRNO
//   STANKOPIS_FAULT_NO_UNNAMED=1      unnamed files (O_TMPFILE) are refused
//   STANKOPIS_FAULT_STOP_WRITE_FD=FD  the first write into a regular file
//                                     (beyond standard error) writes a byte
//                                     to FD, then waits for ever

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

// Raw system calls: the library's own would come back here.
int RealOpenAt(int folder, const char* path, int flags, mode_t mode) {
  return static_cast<int>(::syscall(SYS_openat, folder, path, flags, mode));
}

int FaultOf(const char* path, int flags) {
  if ((flags & O_TMPFILE) == O_TMPFILE) {
    const char* refuse = std::getenv("STANKOPIS_FAULT_NO_UNNAMED");
    if (refuse != nullptr && std::strcmp(refuse, "1") == 0) return EOPNOTSUPP;
  }
  const char* fault = std::getenv("STANKOPIS_FAULT_OPEN");
  if (fault == nullptr || path == nullptr) return 0;
  const char* colon = std::strchr(fault, ':');
  if (colon == nullptr || std::strcmp(colon + 1, path) != 0) return 0;
  return std::atoi(fault);
}

int Open(int folder, const char* path, int flags, mode_t mode) {
  if (const int error = FaultOf(path, flags)) {
    errno = error;
    return -1;
  }
  return RealOpenAt(folder, path, flags, mode);
}

mode_t ModeOf(int flags, va_list arguments) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE
             ? static_cast<mode_t>(va_arg(arguments, int))
             : 0;
}

std::atomic<bool> stopped{false};

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  return Open(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  return Open(AT_FDCWD, path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  return Open(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  return Open(folder, path, flags, mode);
}

int __open_2(const char* path, int flags) { return Open(AT_FDCWD, path, flags, 0); }
int __open64_2(const char* path, int flags) { return Open(AT_FDCWD, path, flags, 0); }

ssize_t write(int fd, const void* bytes, size_t size) {
  if (fd > STDERR_FILENO && !stopped.load()) {
    const char* ready = std::getenv("STANKOPIS_FAULT_STOP_WRITE_FD");
    struct stat info {};
    if (ready != nullptr && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && !stopped.exchange(true)) {
      ::syscall(SYS_write, std::atoi(ready), "W", 1);
      for (;;) ::pause();
    }
  }
  return ::syscall(SYS_write, fd, bytes, size);
}

}  // extern "C"
