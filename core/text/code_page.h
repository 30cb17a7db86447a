#pragma once
// Program text is Windows-1251 bytes; the panes hold UTF-8. The conversion is
// lossless for all 256 byte values (the unassigned 0x98 maps to U+0098).

#include <cstdint>
#include <string>
#include <string_view>

namespace stankopis::core {

char32_t CodePointOf1251(unsigned char byte);

std::string Utf8From1251(std::string_view bytes);
// True when every byte is below 0x80: such a text is the same bytes in
// UTF-8 and in the code page.
bool IsAscii(std::string_view text);
// The length of Utf8From1251(bytes), and the same text written at out
// (which must have room for that length); returns the end of what was written.
std::size_t Utf8LengthOf1251(std::string_view bytes);
char* WriteUtf8From1251(std::string_view bytes, char* out);

struct Conversion1251 {
  std::string bytes;
  bool ok = true;
  // The first character the code page cannot hold, and its 1-based line
  // (lines as the panes count them: CR LF, CR or LF ends one).
  char32_t badCharacter = 0;
  std::int64_t badLine = 0;
  // For invalid UTF-8 (badCharacter U+FFFD): the bytes from where it starts, at most 4.
  std::string badBytes;
};
// Invalid UTF-8 (stray continuation bytes, overlong forms, surrogates, code
// points past U+10FFFF, cut-off sequences) is reported as U+FFFD at its line.
Conversion1251 Utf8To1251(std::string_view utf8);

// The length of the well-formed UTF-8 sequence at text[at], or 0 when none starts there.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at);
// The text with every byte that is not part of well-formed UTF-8 written as
// \xNN, so that a message never carries raw invalid bytes.
std::string EscapedUtf8(std::string_view text);

// Letter case by the code page's case pairs: Latin, Cyrillic, Ё/ё and the
// other Cyrillic letters of 0x80-0xBF. Other bytes are returned unchanged.
unsigned char Upper1251(unsigned char byte);
unsigned char Lower1251(unsigned char byte);
std::string UpperCase1251(std::string_view text);

}  // namespace stankopis::core
