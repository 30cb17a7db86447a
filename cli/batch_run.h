#pragma once
// What the batch tool does with a good command line: each input through the
// chain to standard output, -o or the input itself.

#include <string_view>

#include "cli/cli_options.h"

namespace stankopis::cli {

// The exit status: 0, or 1 after complaining.
int RunBatch(const Invocation& invocation);

}  // namespace stankopis::cli
