#pragma once
// Kinds of the program's bytes that every reading of it asks about.

namespace stankopis::core {

// 0 to 9, in the code page as in ASCII; a byte above 127 is none.
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace stankopis::core
