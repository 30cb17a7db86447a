#pragma once
// The system calls by which files/ reads and writes, behind an interface so
// that a test can hand in calls that fail or stop; the programs use the
// system's own.

#include <sys/types.h>

#include <cstddef>

namespace stankopis::files {

class SystemCalls {
 public:
  virtual ~SystemCalls() = default;
  // Each as the system call of that name, once: the callers retry on EINTR.
  virtual int Open(const char* path, int flags, mode_t mode);
  virtual ssize_t Read(int fd, void* buffer, std::size_t size);
  virtual ssize_t Write(int fd, const void* bytes, std::size_t size);
  virtual int Sync(int fd);
  virtual int Close(int fd);
  virtual int Chown(int fd, uid_t owner, gid_t group);
  virtual int Chmod(int fd, mode_t mode);
  // Gives the unnamed file open as fd the name path (linkat).
  virtual int Link(int fd, const char* path);
  virtual int Rename(const char* from, const char* to);
};

// The system's own calls, which files/ makes unless it is handed others.
SystemCalls& RealSystemCalls();

}  // namespace stankopis::files
