#pragma once
// The batch tool's run, the link commands aside: the same in stankopis-cli
// and in the link program, which adds what needs Qt.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/link/machine_profile.h"

namespace stankopis::cli {

// What only the link program can do; stankopis-cli has none of it, and hands
// a run that needs it to the link program.
struct LinkSide {
  // Reads a machine profile of the editor's settings (--profile).
  std::optional<core::MachineProfile> (*loadProfile)(std::string_view name, std::string& error) = nullptr;
  // The help's lines for the link commands.
  std::string (*linkHelp)() = nullptr;
  // Runs a link command (arguments without the program's name).
  int (*runLinkCommand)(int argc, char** argv, const std::vector<std::string>& arguments) = nullptr;
};

// Runs the command line argv; the exit status. Every failure ends in a
// Russian message and exit 1, never in an uncaught exception.
int RunTool(int argc, char** argv, const LinkSide& side);

}  // namespace stankopis::cli
