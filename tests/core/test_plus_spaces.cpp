#include "core/plus_spaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "cleanup_test_support.h"
#include "core/number_text.h"

namespace stankopis::core {
namespace {

using testing::CorpusTexts;
using testing::Lines;

std::string Spaces(std::string_view text) {
  ProgressStrip strip;
  return InsertSpaces(text, strip);
}

std::string WithoutBlanks(std::string text) {
  std::erase(text, ' ');
  return text;
}

// The window's loop over the growing text, insertion into the middle and all.
std::string GrowingTextWalk(std::string t, ProgressStrip& strip) {
  auto n = static_cast<std::int64_t>(t.size());
  if (n == 0) return t;
  strip.Begin(n);
  const std::int32_t full = strip.Full();
  for (std::int64_t i = 0; i < n;) {
    ++i;
    strip.At(i);
    const auto c = static_cast<unsigned char>(t[static_cast<std::size_t>(i - 1)]);
    const bool spaced = ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && c != 'N' && c != 'n';
    if (spaced && i > 1 && t[static_cast<std::size_t>(i - 2)] != ' ') {
      t.insert(static_cast<std::size_t>(i - 1), 1, ' ');
      ++n;
      strip.SetStep(ToSingle(static_cast<double>(full) / static_cast<double>(n)));
    }
  }
  strip.Finish(false);
  return t;
}

TEST(RemovePlusSigns, ResultsForSourceTexts) {
  const struct {
    std::string source, result;
  } cases[] = {
      {"N10 G01 X+10 Y+5.5", "N10 G01 X10 Y5.5"},
      {Lines("(A+B)|X+1"), Lines("(AB)|X1")},
      {"N10 G01 X-5", "N10 G01 X-5"},
      {"", ""},
      {"+", ""},
      {"+++X++", "X"},
      {std::string("+\0+\xAB+", 5), std::string("\0\xAB", 2)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RemovePlusSigns(c.source), c.result) << "source: " << c.source;
  }
}

TEST(RemovePlusSigns, OnlyCode43GoesAmongAllBytes) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  std::string expected = all;
  expected.erase(43, 1);
  EXPECT_EQ(RemovePlusSigns(all), expected);
}

TEST(InsertSpaces, ResultsForSourceTexts) {
  const struct {
    std::string source, result;
  } cases[] = {
      {"N10G01X10.5Y-3", "N10 G01 X10.5 Y-3"},
      {"N10 G01 X10.5", "N10 G01 X10.5"},
      {"G01X5", "G01 X5"},
      {"g0x1y2", "g0 x1 y2"},
      {"X5N7", "X5N7"},
      {Lines("N1X5|G01"), "N1 X5\r\n G01"},
      {"(TOOL)", "( T O O L)"},
      {"1\xC0\xE0\xA8\xB8", "1\xC0\xE0\xA8\xB8"},
      {"", ""},
      {"X", "X"},
      {"  X", "  X"},
      {"\tX", "\t X"},
      {"1@1[1`1{", "1@1[1`1{"},
      {"1A1Z1a1z", "1 A1 Z1 a1 z"},
      {std::string("\0G", 2), std::string("\0 G", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Spaces(c.source), c.result) << "source: " << c.source;
  }
}

TEST(InsertSpaces, AgreesWithTheGrowingTextWalkOnTextAndStrip) {
  const std::string alphabet = "GXxNn1. \r\n(";
  std::mt19937 random(3);
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    const auto length = random() % 30;
    for (std::size_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
    // A width that is not whole tells full from the width it came from.
    const float width = 100.4f + static_cast<float>(random() % 5000);
    ProgressStrip fast(width), literal(width);
    ASSERT_EQ(InsertSpaces(text, fast), GrowingTextWalk(text, literal)) << "source: " << text;
    ASSERT_EQ(fast.Width(), literal.Width()) << "source: " << text;
    ASSERT_EQ(fast.Step(), literal.Step()) << "source: " << text;
    ASSERT_EQ(fast.Full(), literal.Full()) << "source: " << text;
  }
}

TEST(InsertSpaces, StepFollowsTheGrownLength) {
  ProgressStrip strip(100.4f);
  InsertSpaces("g0x1y2", strip);
  EXPECT_EQ(strip.Step(), static_cast<float>(100.0 / 8.0));
  EXPECT_EQ(strip.Width(), 100.0f);

  ProgressStrip unchanged(100.4f);
  InsertSpaces("N10 G01", unchanged);
  EXPECT_EQ(unchanged.Step(), static_cast<float>(static_cast<double>(100.4f) / 7.0));
  EXPECT_EQ(unchanged.Width(), 100.0f);
  EXPECT_EQ(unchanged.RedrawRequests(), 0);

  ProgressStrip empty(100.4f);
  EXPECT_EQ(InsertSpaces("", empty), "");
  EXPECT_EQ(empty.Width(), 100.4f);
  EXPECT_EQ(empty.Step(), 0.0f);
}

TEST(InsertSpaces, LongTextsCarryTheCharacterBeforeAcrossPieces) {
  std::string source, expected;
  for (int i = 0; i < 50'000; ++i) {
    source += (i % 3 == 0) ? "1X" : (i % 3 == 1 ? " Y" : "NG");
    expected += (i % 3 == 0) ? "1 X" : (i % 3 == 1 ? " Y" : "N G");
  }
  EXPECT_EQ(Spaces(source), expected);
}

TEST(InsertSpaces, RunningOnItsOwnResultChangesNothingAndOnlyAddsBlanks) {
  std::vector<std::string> texts = {"N10G01X10.5Y-3(TOOL)\r\nG0X1"};
  for (const auto& [name, text] : CorpusTexts()) texts.push_back(text);
  for (const auto& text : texts) {
    const std::string once = Spaces(text);
    EXPECT_EQ(Spaces(once), once) << text.substr(0, 80);
    EXPECT_EQ(WithoutBlanks(once), WithoutBlanks(text)) << text.substr(0, 80);
  }
}

TEST(InsertSpaces, AnyBytesOnlyGainBlanks) {
  std::mt19937 random(5);
  std::string bytes(200'000, '\0');
  for (char& c : bytes) c = static_cast<char>(random() % 256);
  const std::string once = Spaces(bytes);
  EXPECT_EQ(WithoutBlanks(once), WithoutBlanks(bytes));
  EXPECT_EQ(Spaces(once), once);
}

TEST(RemovePlusSigns, CorpusLosesExactlyItsPlusSigns) {
  const auto texts = CorpusTexts();
  if (texts.empty()) GTEST_SKIP() << "no corpus at " << STANKOPIS_CORPUS_DIR;
  for (const auto& [name, text] : texts) {
    const std::string result = RemovePlusSigns(text);
    EXPECT_EQ(result.size(),
              text.size() - static_cast<std::size_t>(std::count(text.begin(), text.end(), '+')))
        << name;
    EXPECT_EQ(result.find('+'), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace stankopis::core
