#pragma once
// The operations of the panels and input boxes in the batch tool: search and
// replace, line insertion and coordinate scaling.

#include "cli/cli_operations.h"

namespace stankopis::cli {

Operation ReplaceOperation();
Operation InsertOperation();
Operation ScaleOperation();

}  // namespace stankopis::cli
