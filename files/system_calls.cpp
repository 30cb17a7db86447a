#include "files/system_calls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace stankopis::files {

int SystemCalls::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t SystemCalls::Read(int fd, void* buffer, std::size_t size) { return ::read(fd, buffer, size); }
ssize_t SystemCalls::Write(int fd, const void* bytes, std::size_t size) { return ::write(fd, bytes, size); }
int SystemCalls::Sync(int fd) { return ::fsync(fd); }
int SystemCalls::Close(int fd) { return ::close(fd); }
int SystemCalls::Chown(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }
int SystemCalls::Chmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }

int SystemCalls::Link(int fd, const char* path) {
  // Through /proc any user may link a file open for writing; AT_EMPTY_PATH
  // needs a privilege, so it is only the way where /proc is not mounted.
  const std::string opened = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, opened.c_str(), AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0) return 0;
  const int error = errno;
  // ENOENT can also mean that the folder of the new name is gone, so the fallback runs only if
  // /proc/self/fd cannot be reached either. Other errors go back unchanged: on EEXIST, for
  // example, TemporaryFile tries its next name.
  if (error != ENOENT || ::access("/proc/self/fd", F_OK) == 0) {
    errno = error;
    return -1;
  }
  return ::linkat(fd, "", AT_FDCWD, path, AT_EMPTY_PATH);
}

int SystemCalls::Rename(const char* from, const char* to) { return ::rename(from, to); }

SystemCalls& RealSystemCalls() {
  static SystemCalls calls;
  return calls;
}

}  // namespace stankopis::files
