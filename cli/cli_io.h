#pragma once
// Getting bytes in and out of the batch tool with as few copies as possible.

#include <string>
#include <string_view>

namespace stankopis::cli {

// The bytes of one input. A regular file is mapped rather than copied; a
// pipe or terminal is read to its end.
class InputBytes {
 public:
  InputBytes() = default;
  InputBytes(const InputBytes&) = delete;
  InputBytes& operator=(const InputBytes&) = delete;
  ~InputBytes();

  std::string_view View() const {
    return mapped_ != nullptr ? std::string_view(mapped_ + skipped_, size_ - skipped_) : owned_;
  }

  // False on a read error.
  bool ReadStandardInput();
  // False when the file cannot be opened or mapped as a regular file; the
  // caller then reads it the ordinary way, which also names the failure.
  bool MapFile(const std::string& path);

 private:
  bool Map(int fd);

  const char* mapped_ = nullptr;
  std::size_t size_ = 0;
  std::size_t skipped_ = 0;
  std::string owned_;
};

// The whole of bytes to fd, across partial writes; false on an error.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace stankopis::cli
