#pragma once
// "stankopis-cli stats [--json] [--profile NAME] [--default-mode MODE]
// [--rapid R] [--tool-change S] [--accel A] FILE…": how far the tool travels,
// where the path goes, which tools a program calls and how long it runs.

#include <string>
#include <string_view>
#include <vector>

namespace stankopis::cli {

inline constexpr std::string_view kStatsCommand = "stats";

// arguments: what follows "stats" on the command line. Exit 0, 1 when a file
// could not be read, 2 for a wrong command line.
int RunStats(const std::vector<std::string>& arguments);

// The help's lines on stats, in the form the help lists operations in.
std::string StatsHelpText();

}  // namespace stankopis::cli
