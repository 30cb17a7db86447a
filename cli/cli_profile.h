#pragma once
// The machine profiles of the editor's settings, as the batch tool's
// operations and link commands take them.

#include <optional>
#include <string>
#include <string_view>

#include "cli/cli_options.h"
#include "core/link/machine_profile.h"

namespace stankopis::cli {

// The profile of that name in the editor's settings file; nothing, with the
// message in error, when there is none. Read through Qt: only the link
// program has it.
std::optional<core::MachineProfile> LoadNamedProfile(std::string_view name, std::string& error);
using ProfileLoader = decltype(&LoadNamedProfile);

// Puts into the invocation's arguments the dialect its operations read
// programs in: its profile's (the defaults without --profile), read by
// loadProfile, with --default-mode and --letters over it. Empty when done,
// else the message.
std::string ChooseDialect(Invocation& invocation, ProfileLoader loadProfile);

}  // namespace stankopis::cli
