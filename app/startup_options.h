#pragma once
// The requests the editor answers on the command line without opening a window.

#include <optional>

namespace stankopis::app {

// For --help or --version: prints the answer and gives the exit status.
// Needs no display, so it runs before any QApplication is made.
std::optional<int> AnswerInfoRequest(int argc, char* argv[]);

}  // namespace stankopis::app
