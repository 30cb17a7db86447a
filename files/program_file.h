#pragma once
// Reading and writing program files on disk.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/program_reader.h"

namespace stankopis::files {

// A failure of a file operation: its number (0: none) and Russian description.
struct FileFailure {
  int number = 0;
  std::string description;  // UTF-8
  explicit operator bool() const { return number != 0; }
};

FileFailure MakeFailure(int number);

struct ReadResult {
  core::ProgramText program;
  FileFailure failure;  // 53 when the file does not exist
};

// Paths are in the file system's encoding (QFile::encodeName).
ReadResult ReadProgramFile(const std::string& path);
// Reads a file's raw bytes (for the batch tool's --raw).
FileFailure ReadFileBytes(const std::string& path, std::string& bytes);

// Writes bytes to path through a temporary file beside it that replaces the
// old file only when everything is written: a failed write leaves it intact.
FileFailure WriteFileBytes(const std::string& path, std::string_view bytes);
// The text followed by CR LF.
FileFailure WriteProgramFile(const std::string& path, std::string_view text);

// True when the trimmed path names an existing file whose length is not zero.
bool IsFileFound(const std::string& path);

}  // namespace stankopis::files

namespace stankopis::files::testing {
// The next write fails with this number after its data went to the
// temporary file, as a full disk or a failed rename would.
void InjectWriteFailure(int number);
}  // namespace stankopis::files::testing
