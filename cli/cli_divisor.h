#pragma once
// The check of --divisor: it takes what the divisor box takes
// (core::ReadDivisorText); what the box would refuse is a usage error here.

#include <string>
#include <string_view>

namespace stankopis::cli {

// A Russian usage message, or empty when the text is a divisor the box
// takes (an empty text and 0 still mean 100).
std::string DivisorUsageError(std::string_view text);

}  // namespace stankopis::cli
