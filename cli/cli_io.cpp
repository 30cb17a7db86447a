#include "cli/cli_io.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace stankopis::cli {

InputBytes::~InputBytes() {
  if (mapped_ != nullptr) ::munmap(const_cast<char*>(mapped_), size_);
}

bool InputBytes::Map(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // Standard input may have been read partly before we got it.
  const off_t offset = ::lseek(fd, 0, SEEK_CUR);
  if (offset < 0) return false;
  if (info.st_size <= offset) {
    owned_.clear();
    return true;
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  void* address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (address == MAP_FAILED) return false;
  ::madvise(address, size, MADV_SEQUENTIAL);
  mapped_ = static_cast<const char*>(address);
  size_ = size;
  skipped_ = static_cast<std::size_t>(offset);
  return true;
}

bool InputBytes::MapFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool mapped = Map(fd);
  ::close(fd);
  return mapped;
}

bool InputBytes::ReadStandardInput() {
  if (Map(STDIN_FILENO)) return true;
  owned_.clear();
  std::size_t used = 0;
  while (true) {
    if (used == owned_.size()) owned_.resize(std::max<std::size_t>(1 << 16, owned_.size() * 2));
    const ssize_t got = ::read(STDIN_FILENO, owned_.data() + used, owned_.size() - used);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  owned_.resize(used);
  return true;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace stankopis::cli
