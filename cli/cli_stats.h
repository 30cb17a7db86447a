#pragma once
// "stankopis-cli stats [--json] [--profile NAME] [--default-mode MODE]
// [--rapid R] [--tool-change S] [--accel A] FILE…": how far the tool travels,
// where the path goes, which tools a program calls and how long it runs.

#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_profile.h"

namespace stankopis::cli {

inline constexpr std::string_view kStatsCommand = "stats";

// arguments: what follows "stats" on the command line; loadProfile reads
// --profile's. Exit 0, 1 when a file could not be read, 2 for a wrong
// command line.
int RunStats(const std::vector<std::string>& arguments, ProfileLoader loadProfile);
// Whether they name a profile, which only the link program can read.
bool StatsNamesProfile(const std::vector<std::string>& arguments);

// The help's lines on stats, in the form the help lists operations in.
std::string StatsHelpText();

}  // namespace stankopis::cli
