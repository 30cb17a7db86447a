#pragma once
// The batch tool's serial link commands: send, receive and ports.

#include <string>
#include <string_view>
#include <vector>

namespace stankopis::cli {

// Runs a link command (arguments without the program's name); the exit
// status: 0 done, 1 a transfer failure, 2 a usage error.
int RunLinkCommand(int argc, char** argv, const std::vector<std::string>& arguments);

// The lines the help text gives the link commands.
std::string LinkHelpText();

}  // namespace stankopis::cli
