#pragma once
// "Нумерация": the numbered blocks of a program renumbered N1, N2, N3, ...
// Lines are split at CR LF only; each line end of the text stays in place.

#include <cstdint>
#include <string>
#include <string_view>

namespace stankopis::core {

// One line (without its CR LF), trimmed of blanks. A line that begins with
// "N" or "n" gets the next number of blockCount in place of its block letter
// and the digits behind it; any other line, one with an "N" further on
// included, is returned trimmed and unchanged, and is not counted.
// The result is appended to out.
void RenumberLine(std::string_view line, std::int64_t& blockCount, std::string& out);

}  // namespace stankopis::core
