// The code-page conversions in both directions: every byte string survives
// the trip through UTF-8, and UTF-8 converts back exactly when each of its
// characters has a byte, the first that has none being reported with its line.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>

#include "core/text/code_page.h"
#include "fuzz/fuzz_support.h"

namespace core = stankopis::core;

namespace {

// The well-formed UTF-8 sequence at text[at] decoded by the definition (no
// overlong form, no surrogate, nothing past U+10FFFF); length 0 when none.
struct Decoded {
  std::size_t length = 0;
  char32_t codePoint = 0;
};

Decoded DecodeUtf8(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {1, lead};
  std::size_t length = 0;
  char32_t cp = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07;
  } else {
    return {};
  }
  if (at + length > text.size()) return {};
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) return {};
    cp = (cp << 6) | (next & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
  return {length, cp};
}

int ByteOf(char32_t cp) {
  static const std::map<char32_t, int> bytes = [] {
    std::map<char32_t, int> map;
    for (int b = 0; b < 256; ++b) map[core::CodePointOf1251(static_cast<unsigned char>(b))] = b;
    return map;
  }();
  const auto found = bytes.find(cp);
  return found == bytes.end() ? -1 : found->second;
}

// Lines as the panes count them: CR LF, CR or LF ends one.
std::int64_t LineAt(std::string_view text, std::size_t at) {
  std::int64_t line = 1;
  for (std::size_t i = 0; i < at; ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) ++line;
  }
  return line;
}

void CheckBytesThroughUtf8(std::string_view bytes) {
  const std::string utf8 = core::Utf8From1251(bytes);
  for (std::size_t i = 0; i < utf8.size(); i += core::Utf8SequenceLength(utf8, i))
    FUZZ_REQUIRE(core::Utf8SequenceLength(utf8, i) != 0);
  const core::Conversion1251 back = core::Utf8To1251(utf8);
  FUZZ_REQUIRE(back.ok);
  FUZZ_REQUIRE(back.bytes == bytes);
  FUZZ_REQUIRE(core::EscapedUtf8(utf8) == utf8);
}

void CheckUtf8ToBytes(std::string_view utf8) {
  // The expected outcome, character by character.
  std::string expected;
  std::size_t badAt = utf8.size();
  char32_t badCharacter = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const Decoded d = DecodeUtf8(utf8, i);
    FUZZ_REQUIRE(core::Utf8SequenceLength(utf8, i) == d.length);
    const int byte = d.length == 0 ? -1 : ByteOf(d.codePoint);
    if (byte < 0) {
      badAt = i;
      badCharacter = d.length == 0 ? 0xFFFD : d.codePoint;
      break;
    }
    expected.push_back(static_cast<char>(byte));
    i += d.length;
  }

  const core::Conversion1251 converted = core::Utf8To1251(utf8);
  if (badAt == utf8.size()) {
    FUZZ_REQUIRE(converted.ok);
    FUZZ_REQUIRE(converted.bytes == expected);
    FUZZ_REQUIRE(core::Utf8From1251(converted.bytes) == utf8);
  } else {
    FUZZ_REQUIRE(!converted.ok);
    FUZZ_REQUIRE(converted.badCharacter == badCharacter);
    FUZZ_REQUIRE(converted.badLine == LineAt(utf8, badAt));
    const bool invalid = DecodeUtf8(utf8, badAt).length == 0;
    FUZZ_REQUIRE(converted.badBytes == (invalid ? utf8.substr(badAt, 4) : std::string_view()));
  }
}

void CheckEscaped(std::string_view text) {
  const std::string escaped = core::EscapedUtf8(text);
  bool wellFormed = true;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = DecodeUtf8(text, i).length;
    wellFormed = wellFormed && length != 0;
    i += length == 0 ? 1 : length;
  }
  for (std::size_t i = 0; i < escaped.size();) {
    const std::size_t length = DecodeUtf8(escaped, i).length;
    FUZZ_REQUIRE(length != 0);
    i += length;
  }
  if (wellFormed) FUZZ_REQUIRE(escaped == text);
}

void CheckCase(std::string_view text) {
  const std::string upper = core::UpperCase1251(text);
  FUZZ_REQUIRE(upper.size() == text.size());
  FUZZ_REQUIRE(core::UpperCase1251(upper) == upper);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    const auto u = static_cast<unsigned char>(upper[i]);
    // Either unchanged or its pair: lower-casing the upper case gives the byte back.
    FUZZ_REQUIRE(u == b || core::Lower1251(u) == b);
    FUZZ_REQUIRE(core::Upper1251(core::Lower1251(u)) == u);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckBytesThroughUtf8(text);
  CheckUtf8ToBytes(text);
  CheckEscaped(text);
  CheckCase(text);
  return 0;
}
