#pragma once
// Program text is Windows-1251 bytes; the panes hold UTF-8. The conversion is
// lossless for all 256 byte values (the unassigned 0x98 maps to U+0098).

#include <cstdint>
#include <string>
#include <string_view>

namespace stankopis::core {

char32_t CodePointOf1251(unsigned char byte);

std::string Utf8From1251(std::string_view bytes);

struct Conversion1251 {
  std::string bytes;
  bool ok = true;
  // The first character the code page cannot hold, and its 1-based line
  // (lines as the panes count them: CR LF, CR or LF ends one).
  char32_t badCharacter = 0;
  std::int64_t badLine = 0;
};
// Invalid UTF-8 is reported as U+FFFD at its line.
Conversion1251 Utf8To1251(std::string_view utf8);

// Letter case by the code page's case pairs: Latin, Cyrillic, Ё/ё and the
// other Cyrillic letters of 0x80-0xBF. Other bytes are returned unchanged.
unsigned char Upper1251(unsigned char byte);
unsigned char Lower1251(unsigned char byte);
std::string UpperCase1251(std::string_view text);

}  // namespace stankopis::core
