#pragma once
// The letters space insertion puts a blank in front of: every Latin letter
// but the block letter N/n. One table for the whole-text walk and its stage.

#include <array>
#include <cstddef>

namespace stankopis::core {

constexpr std::array<unsigned char, 256> MakeSpacedLetters() {
  std::array<unsigned char, 256> table{};
  for (int c = 'A'; c <= 'Z'; ++c) table[static_cast<std::size_t>(c)] = 1;
  for (int c = 'a'; c <= 'z'; ++c) table[static_cast<std::size_t>(c)] = 1;
  table['N'] = 0;
  table['n'] = 0;
  return table;
}

inline constexpr std::array<unsigned char, 256> kSpacedLetter = MakeSpacedLetters();

}  // namespace stankopis::core
