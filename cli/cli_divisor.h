#pragma once
// The check of --divisor: the box reads the number at the start of its text
// and takes what it cannot read as 0, which means 100; on the command line
// that would hide a typing error, so such a value is a usage error.

#include <string>
#include <string_view>

namespace stankopis::cli {

// A Russian usage message, or empty when the text is a number the box would
// take as it stands (0 still means 100).
std::string DivisorUsageError(std::string_view text);

}  // namespace stankopis::cli
