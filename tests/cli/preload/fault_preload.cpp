// Loaded into the batch tool by tests (LD_PRELOAD), so that the tool's own
// system calls fail or stop where a test says, without any switch in the
// tool itself. Told by the environment:
//   STANKOPIS_FAULT_OPEN=ERRNO:PATH   opening PATH fails with ERRNO
//   STANKOPIS_FAULT_NO_UNNAMED=1      unnamed files (O_TMPFILE) are refused
//   STANKOPIS_FAULT_STOP_WRITE_FD=FD  the first write into a regular file
//                                     (beyond standard error) writes a byte
//                                     to FD, then waits for ever
//   STANKOPIS_FAULT_NEW_FROM=N        the N-th allocation of 64 KiB or more
//                                     through operator new, and every later
//                                     one that large, throws std::bad_alloc:
//                                     memory running out, on any thread
//   STANKOPIS_FAULT_NEW_ABOVE=BYTES   every allocation through operator new
//                                     of more than BYTES throws std::bad_alloc:
//                                     a tool that holds a whole large input fails

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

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

std::atomic<long> largeAllocations{0};

long Told(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::atol(value) : 0L;
}

long FailingFrom() {
  static const long from = Told("STANKOPIS_FAULT_NEW_FROM");
  return from;
}

long LargestAllowed() {
  static const long largest = Told("STANKOPIS_FAULT_NEW_ABOVE");
  return largest;
}

// Through malloc, so that the sanitizers still see every block, and freed by
// free below, never by their own operator delete.
void* Allocate(std::size_t size, std::size_t alignment) {
  constexpr std::size_t kLarge = std::size_t{64} << 10;
  if (size >= kLarge && FailingFrom() > 0 && largeAllocations.fetch_add(1) + 1 >= FailingFrom())
    throw std::bad_alloc();
  if (LargestAllowed() > 0 && size > static_cast<std::size_t>(LargestAllowed())) throw std::bad_alloc();
  void* block = nullptr;
  if (alignment <= alignof(std::max_align_t)) {
    block = std::malloc(size == 0 ? 1 : size);
  } else if (::posix_memalign(&block, alignment, size == 0 ? 1 : size) != 0) {
    block = nullptr;
  }
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void* AllocateOrNull(std::size_t size, std::size_t alignment) noexcept {
  try {
    return Allocate(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

constexpr std::size_t kPlain = alignof(std::max_align_t);

}  // namespace

void* operator new(std::size_t size) { return Allocate(size, kPlain); }
void* operator new[](std::size_t size) { return Allocate(size, kPlain); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return Allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return Allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size, kPlain); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size, kPlain);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }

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
