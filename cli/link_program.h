#pragma once
// The batch tool's link commands run in a program of their own, which alone
// loads Qt Serial Port: the operations start without it.

#include <string>
#include <string_view>

namespace stankopis::cli {

bool IsLinkCommand(std::string_view word);

// The link program's path: at its place relative to this executable's own
// file, never looked up through PATH.
std::string LinkProgramPath();

// Replaces this process with the link program, handed the same arguments;
// returns only when it could not be started, with the reason in Russian.
std::string RunLinkProgram(char** argv);

}  // namespace stankopis::cli
