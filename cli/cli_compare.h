#pragma once
// "stankopis-cli compare [--ignore ITEMS] A B": the differences of two
// programs in unified form; exit 0 when equal, 1 when different, 2 on trouble.

#include <string>
#include <string_view>
#include <vector>

namespace stankopis::cli {

inline constexpr std::string_view kCompareCommand = "compare";

// arguments: what follows "compare" on the command line.
int RunCompare(const std::vector<std::string>& arguments);

// The help's lines on compare, in the form the help lists operations in.
std::string CompareHelpText();

}  // namespace stankopis::cli
