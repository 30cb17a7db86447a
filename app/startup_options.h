#pragma once
// The requests the editor answers on the command line without opening a window.

#include <optional>
#include <string>

namespace stankopis::app {

// For --help or --version: prints the answer and gives the exit status.
// Needs no display, so it runs before any QApplication is made.
std::optional<int> AnswerInfoRequest(int argc, char* argv[]);

// The program file named on the command line, as the file system's bytes,
// once the window toolkit has taken its own options out of argv.
struct FileRequest {
  std::optional<std::string> file;
  std::string error;  // Russian; the caller stops with exit status 2
};
FileRequest FindFileRequest(int argc, char* argv[]);

}  // namespace stankopis::app
