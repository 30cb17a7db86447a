#include <gtest/gtest.h>

#include "core/code_page.h"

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
