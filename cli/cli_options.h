#pragma once
// The command line of the batch tool: OPERATION[,OPERATION...] [OPTIONS] [FILE...]

#include <optional>
#include <string>
#include <vector>

#include "cli/cli_operations.h"

namespace stankopis::cli {

struct Invocation {
  bool help = false;
  bool version = false;
  std::vector<const Operation*> chain;
  OperationArgs args;
  std::vector<std::string> files;  // "-" is standard input; none given means "-"
  std::string output;              // -o; empty: standard output
  bool inPlace = false;
  bool raw = false;
  // The machine profile whose dialect the programs are read in, and the
  // fields given over it.
  std::string profile;
  std::optional<core::DistanceMode> defaultMode;
  std::optional<std::string> scaledLetters;
};

struct ParseResult {
  Invocation invocation;
  std::string error;  // Russian usage message; empty when the line is good
};

ParseResult ParseCommandLine(const std::vector<std::string>& arguments);

// The whole help; linkHelp, the link commands' lines, comes from the link program.
std::string HelpText(std::string_view linkHelp);

}  // namespace stankopis::cli
