#include <gtest/gtest.h>

#include "core/text/code_page.h"

using namespace stankopis::core;

TEST(CodePage, EveryByteRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string utf8 = Utf8From1251(all);
  const Conversion1251 back = Utf8To1251(utf8);
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(back.bytes, all);
  EXPECT_EQ(CodePointOf1251(0x98), U'\u0098');
  EXPECT_EQ(CodePointOf1251(0xA8), U'Ё');
  EXPECT_EQ(CodePointOf1251(0xFF), U'я');
}

TEST(CodePage, RefusesWhatItCannotHoldAndNamesTheLine) {
  const Conversion1251 result = Utf8To1251("N1\r\nN2\nN3\rN4 \xe4\xb8\xad");  // 中 on line 4
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.badCharacter, U'中');
  EXPECT_EQ(result.badLine, 4);
  EXPECT_FALSE(Utf8To1251("\xff").ok);
  EXPECT_FALSE(Utf8To1251("\xd0").ok);  // cut short
}

TEST(CodePage, RefusesMalformedUtf8) {
  struct Case {
    std::string_view utf8;
    std::string_view badBytes;  // where the malformed part starts
  };
  const Case cases[] = {
      {"\xc0\xb9", "\xc0\xb9"},                  // overlong "9"
      {"X\xc1\x98", "\xc1\x98"},                 // overlong "X"
      {"\xe0\x80\xb9", "\xe0\x80\xb9"},          // overlong in three bytes
      {"\xf0\x80\x80\xb9", "\xf0\x80\x80\xb9"},  // overlong in four bytes
      {"\xed\xa0\x80", "\xed\xa0\x80"},          // surrogate D800
      {"\xed\xbf\xbf", "\xed\xbf\xbf"},          // surrogate DFFF
      {"\xf4\x90\x80\x80", "\xf4\x90\x80\x80"},  // past U+10FFFF
      {"\xf5\x80\x80\x80", "\xf5\x80\x80\x80"},
      {"A\x80", "\x80"},  // stray continuation byte
      {"\xd0", "\xd0"},   // cut short at the end
      {"\xd0X", "\xd0X"},
      {"\xe2\x82", "\xe2\x82"},
      {"\xfe", "\xfe"},
  };
  for (const Case& c : cases) {
    const Conversion1251 result = Utf8To1251(c.utf8);
    EXPECT_FALSE(result.ok) << EscapedUtf8(c.utf8);
    EXPECT_EQ(result.badCharacter, U'\uFFFD') << EscapedUtf8(c.utf8);
    EXPECT_EQ(result.badBytes, c.badBytes) << EscapedUtf8(c.utf8);
    EXPECT_TRUE(result.bytes.empty());
  }
  // The edges of what is well formed still convert.
  EXPECT_EQ(Utf8To1251("\xc2\xa0\xe2\x80\x94\xd1\x8f").bytes, "\xa0\x97\xff");  // U+00A0 — я
  const Conversion1251 beyond = Utf8To1251("\xf4\x8f\xbf\xbf");                 // U+10FFFF
  EXPECT_FALSE(beyond.ok);
  EXPECT_EQ(beyond.badCharacter, U'\U0010FFFF');
  EXPECT_TRUE(beyond.badBytes.empty());
  EXPECT_EQ(Utf8To1251("\xee\x80\x80").badCharacter, U'\uE000');  // just past the surrogates
}

TEST(CodePage, EscapesOnlyMalformedBytes) {
  EXPECT_EQ(EscapedUtf8("деталь.nc"), "деталь.nc");
  EXPECT_EQ(EscapedUtf8("\xe4\xe5\xf2\xe0\xeb\xfc.nc"), "\\xE4\\xE5\\xF2\\xE0\\xEB\\xFC.nc");  // Windows-1251
  EXPECT_EQ(EscapedUtf8("X\xc1\x98Y"), "X\\xC1\\x98Y");
  EXPECT_EQ(EscapedUtf8("\xed\xa0\x80"), "\\xED\\xA0\\x80");
  EXPECT_EQ(EscapedUtf8(""), "");
}

TEST(CodePage, UpperCasePairs) {
  EXPECT_EQ(UpperCase1251("g01 x\xe0\xff\xb8"), "G01 X\xc0\xdf\xa8");  // а я ё
  EXPECT_EQ(Lower1251(0xA8), 0xB8);
  for (int b = 0; b < 256; ++b) {
    const auto c = static_cast<unsigned char>(b);
    if (Upper1251(c) != c) {
      EXPECT_EQ(Lower1251(Upper1251(c)), c) << b;
    }
  }
  EXPECT_EQ(Upper1251('5'), '5');
  EXPECT_EQ(Upper1251(0x98), 0x98);
}

TEST(CodePage, AsciiIsTheSameInBothForms) {
  struct Case {
    std::string_view text;
    bool ascii;
  };
  const Case cases[] = {
      {"", true},
      {"N1 G01 X10.5\r\n", true},
      {std::string_view("\0\x7f", 2), true},
      {"N1 (\xcf\xd0\xc8)", false},     // Cyrillic in the code page
      {"0123456789abcdef\x80", false},  // past the eight-byte steps
      {"\x98", false},
      {"12345678\xd0\x9f", false},  // UTF-8 Cyrillic in the second word
  };
  for (const Case& c : cases) EXPECT_EQ(stankopis::core::IsAscii(c.text), c.ascii) << c.text;
  // Where it holds, the conversion is the identity.
  const std::string ascii = "N10 G01 X+010 Y-3 ;end\r\n%";
  EXPECT_EQ(stankopis::core::Utf8From1251(ascii), ascii);
}

TEST(CodePage, CyrillicAtEveryPlaceOfTheEightByteSteps) {
  // ASCII runs are taken eight bytes at a time; a code-page letter at any
  // place in or after such a step must still become its two bytes.
  for (std::size_t length = 0; length < 20; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      std::string text(length, 'X');
      text[at] = '\xc6';  // Ж
      std::string expected(length - 1, 'X');
      expected.insert(at, "\xd0\x96");
      EXPECT_EQ(Utf8LengthOf1251(text), expected.size()) << length << " " << at;
      EXPECT_EQ(Utf8From1251(text), expected) << length << " " << at;
    }
  }
}
