/*
 * Converts between Windows-1251 and UTF-8 and changes letter case within the code page. The code
 * points in kHigh serve both directions: CodePointOf1251 indexes them to build the UTF-8 table,
 * and ByteOf searches them to find a character's byte. Towards UTF-8 the length is computed first
 * and the bytes are then written into a string of that size. Towards Windows-1251 each sequence is
 * checked by Utf8SequenceLength, and the conversion stops at the first character that has no byte.
 */
#include "core/text/code_page.h"

#include <cstring>

#include <algorithm>
#include <array>

namespace stankopis::core {

namespace {

// Code points of 0x80-0xBF; 0xC0-0xFF are U+0410-U+044F in order.
constexpr std::array<char16_t, 64> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

// The reverse of CodePointOf1251, or -1 when the code page lacks the character. U+0416 gives 0x416
// - 0x410 + 0xC0 = 0xC6; U+2116 is found at index 57 of kHigh and gives 0xB9.
int ByteOf(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  if (cp >= 0x0410 && cp <= 0x044F) return static_cast<int>(cp - 0x0410 + 0xC0);
  for (std::size_t i = 0; i < kHigh.size(); ++i)
    if (kHigh[i] == cp) return static_cast<int>(0x80 + i);
  return -1;
}

// UTF-8 of every byte, at most 3 bytes each.
struct Utf8Table {
  // Only the first length[b] places of an entry count; the rest stay zero.
  std::array<std::array<char, 3>, 256> bytes{};
  std::array<unsigned char, 256> length{};
  Utf8Table() {
    for (int b = 0; b < 256; ++b) {
      const char32_t cp = CodePointOf1251(static_cast<unsigned char>(b));
      if (cp < 0x80) {
        bytes[b][0] = static_cast<char>(cp);
        length[b] = 1;
      } else if (cp < 0x800) {
        // Byte 0xC0 is U+0410: the upper bits 0x10 give 0xD0 and the lower six, 0x10, give 0x90.
        bytes[b][0] = static_cast<char>(0xC0 | (cp >> 6));
        bytes[b][1] = static_cast<char>(0x80 | (cp & 0x3F));
        length[b] = 2;
      } else {
        // Byte 0xB9 is U+2116, which splits into 2, 4 and 0x16 and becomes E2 84 96.
        bytes[b][0] = static_cast<char>(0xE0 | (cp >> 12));
        bytes[b][1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        bytes[b][2] = static_cast<char>(0x80 | (cp & 0x3F));
        length[b] = 3;
      }
    }
  }
};

const Utf8Table& Table() {
  // Built at the first call; the language makes other threads calling meanwhile wait until it is
  // complete.
  static const Utf8Table table;
  return table;
}

}  // namespace

// Every byte has a code point, even 0x98, which maps to U+0098, so the conversion to UTF-8 has no
// failure case.
char32_t CodePointOf1251(unsigned char byte) {
  if (byte < 0x80) return byte;
  if (byte >= 0xC0) return 0x0410 + (byte - 0xC0);
  return kHigh[byte - 0x80];
}

namespace {

// Programs are mostly ASCII: eight such bytes at a time, the rest by table.
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// The copy allows any alignment, which a cast pointer would not. Byte order does not matter to the
// callers, since kHighBits is the same in each byte.
std::uint64_t EightAt(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, 8);
  return word;
}

}  // namespace

bool IsAscii(std::string_view text) {
  std::size_t i = 0;
  // Eight bytes at a time: any high bit in the word is a byte from 0x80 up.
  for (; i + 8 <= text.size(); i += 8)
    if (EightAt(text.data() + i) & kHighBits) return false;
  for (; i < text.size(); ++i)
    if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
  return true;
}

std::size_t Utf8LengthOf1251(std::string_view bytes) {
  const Utf8Table& table = Table();
  std::size_t size = 0, i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    if (!(EightAt(bytes.data() + i) & kHighBits)) {
      size += 8;
      continue;
    }
    // One byte from 0x80 up sends all eight through the table, where ASCII bytes have length 1.
    for (std::size_t k = i; k < i + 8; ++k) size += table.length[static_cast<unsigned char>(bytes[k])];
  }
  for (; i < bytes.size(); ++i) size += table.length[static_cast<unsigned char>(bytes[i])];
  return size;
}

// Returns the end of what was written. dst must have room for Utf8LengthOf1251(bytes) bytes;
// nothing is checked here and no terminating zero is added.
char* WriteUtf8From1251(std::string_view bytes, char* dst) {
  const Utf8Table& table = Table();
  std::size_t i = 0;
  auto one = [&](char c) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      *dst++ = c;
    } else {
      const auto& seq = table.bytes[b];
      for (unsigned k = 0; k < table.length[b]; ++k) *dst++ = seq[k];
    }
  };
  for (; i + 8 <= bytes.size(); i += 8) {
    const std::uint64_t word = EightAt(bytes.data() + i);
    if (!(word & kHighBits)) {
      std::memcpy(dst, &word, 8);
      dst += 8;
      continue;
    }
    for (std::size_t k = i; k < i + 8; ++k) one(bytes[k]);
  }
  for (; i < bytes.size(); ++i) one(bytes[i]);
  return dst;
}

std::string Utf8From1251(std::string_view bytes) {
  // Sized exactly first: a 40 MB program must not cost three times that.
  std::string out;
  out.resize(Utf8LengthOf1251(bytes));
  WriteUtf8From1251(bytes, out.data());
  return out;
}

// The length of the well-formed sequence starting at at, or 0 when it is malformed or cut off by
// the end of the text. at must lie inside the text, since the lead byte is read before any bounds
// check.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  // The second byte's range rules out overlong forms, surrogates and code
  // points past U+10FFFF; C0, C1 and F5-FF never lead.
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // E0 9F BF would spell U+07FF, which fits in two bytes; ED A0 80 would be the surrogate
    // U+D800.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Must come before the checks below, which read the following bytes without looking at the
  // text's size.
  if (at + length > text.size()) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k)
    if ((byte(k) & 0xC0) != 0x80) return 0;
  return length;
}

std::string EscapedUtf8(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t length = Utf8SequenceLength(text, i); length != 0) {
      out.append(text.substr(i, length));
      i += length;
      continue;
    }
    // Only this one byte is escaped and reading resumes at the next, so well-formed text after a
    // bad byte is kept. A lone 0xFF becomes the four characters \xFF.
    const auto b = static_cast<unsigned char>(text[i++]);
    out.append("\\x").push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0xF]);
  }
  return out;
}

Conversion1251 Utf8To1251(std::string_view utf8) {
  Conversion1251 result;
  std::string& out = result.bytes;
  // Each character takes at least one byte of UTF-8 and gives exactly one here, so the input's
  // size is enough; the surplus is cut off at the end.
  out.resize(utf8.size());
  char* dst = out.data();
  std::int64_t line = 1;
  const std::size_t n = utf8.size();
  for (std::size_t i = 0; i < n;) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      // CR LF counts once, at the LF; a lone CR or LF counts by itself.
      if (b == '\n' || (b == '\r' && (i + 1 >= n || utf8[i + 1] != '\n'))) ++line;
      *dst++ = static_cast<char>(b);
      ++i;
      continue;
    }
    const std::size_t len = Utf8SequenceLength(utf8, i);
    // Stays U+FFFD for a malformed sequence. Since a well-formed U+FFFD has no byte either,
    // badBytes, filled only for malformed input, tells the two apart.
    char32_t cp = 0xFFFD;
    int byte = -1;
    if (len != 0) {
      // Strips the length marker from the lead byte: the mask is 0x1F, 0x0F or 0x07 for lengths 2,
      // 3 and 4. D0 96 gives 0x10, then 0x10 << 6 | 0x16 = 0x416.
      cp = b & (0x7F >> len);
      for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
      byte = ByteOf(cp);
    }
    if (byte < 0) {
      result.ok = false;
      result.badCharacter = cp;
      result.badLine = line;
      if (len == 0) result.badBytes = utf8.substr(i, std::min<std::size_t>(4, n - i));
      // A failed conversion leaves no partial text behind.
      out.clear();
      return result;
    }
    *dst++ = static_cast<char>(byte);
    i += len;
  }
  out.resize(static_cast<std::size_t>(dst - out.data()));
  return result;
}

// Latin letters and the run from 0xE0 lie 32 above their capitals; the other pairs have no common
// distance and are listed. A byte without a pair is returned unchanged.
unsigned char Upper1251(unsigned char b) {
  if (b >= 'a' && b <= 'z') return static_cast<unsigned char>(b - 32);
  if (b >= 0xE0) return static_cast<unsigned char>(b - 32);
  switch (b) {
    case 0x83:
      return 0x81;  // ѓ Ѓ
    case 0x90:
      return 0x80;  // ђ Ђ
    case 0x9A:
      return 0x8A;  // љ Љ
    case 0x9C:
      return 0x8C;  // њ Њ
    case 0x9D:
      return 0x8D;  // ќ Ќ
    case 0x9E:
      return 0x8E;  // ћ Ћ
    case 0x9F:
      return 0x8F;  // џ Џ
    case 0xA2:
      return 0xA1;  // ў Ў
    case 0xB3:
      return 0xB2;  // і І
    case 0xB4:
      return 0xA5;  // ґ Ґ
    case 0xB8:
      return 0xA8;  // ё Ё
    case 0xBA:
      return 0xAA;  // є Є
    case 0xBC:
      return 0xA3;  // ј Ј
    case 0xBE:
      return 0xBD;  // ѕ Ѕ
    case 0xBF:
      return 0xAF;  // ї Ї
    default:
      return b;
  }
}

// Mirrors Upper1251 pair for pair; a pair changed in only one of them would make the two disagree
// about which letters match.
unsigned char Lower1251(unsigned char b) {
  if (b >= 'A' && b <= 'Z') return static_cast<unsigned char>(b + 32);
  // The upper limit matters: 0xE0 + 32 would no longer fit in a byte and would wrap to 0.
  if (b >= 0xC0 && b <= 0xDF) return static_cast<unsigned char>(b + 32);
  switch (b) {
    case 0x81:
      return 0x83;
    case 0x80:
      return 0x90;
    case 0x8A:
      return 0x9A;
    case 0x8C:
      return 0x9C;
    case 0x8D:
      return 0x9D;
    case 0x8E:
      return 0x9E;
    case 0x8F:
      return 0x9F;
    case 0xA1:
      return 0xA2;
    case 0xB2:
      return 0xB3;
    case 0xA5:
      return 0xB4;
    case 0xA8:
      return 0xB8;
    case 0xAA:
      return 0xBA;
    case 0xA3:
      return 0xBC;
    case 0xBD:
      return 0xBE;
    case 0xAF:
      return 0xBF;
    default:
      return b;
  }
}

// Works byte for byte, so the length and every offset stay the same.
std::string UpperCase1251(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(Upper1251(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace stankopis::core
