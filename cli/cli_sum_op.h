#pragma once
// The coordinate sum check ("Сумма") in the batch tool.

#include "cli/cli_operations.h"

namespace stankopis::cli {

// The six report lines, each ended by CR LF, then the block listing.
Operation SumOperation();

}  // namespace stankopis::cli
