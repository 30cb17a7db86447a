#include "core/scaling.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "../common/same_lines.h"
#include "cleanup_test_support.h"
#include "core/number_text.h"
#include "progress_recorder.h"

namespace stankopis::core {
namespace {

using testing::CorpusTexts;
using testing::Lines;

std::string Scale(std::string_view text, std::string_view divisorText) {
  return ScaleCoordinates(text, DivisorValue(divisorText));
}

// The rules of one number written out with the general conversions.
std::string ReferenceDivide(std::string_view number, float& divisor) {
  if (number.empty()) return {};
  if (divisor == 0.0f) divisor = 100.0f;
  std::string head;
  if (number[0] == '-' || number[0] == '+') head = number.substr(0, 1), number.remove_prefix(1);
  const float q = ToSingle(TextValue(number) / static_cast<double>(divisor));
  if (q < 1.0f) head += '0';
  return head + TrimmedNumberText(q);
}

// The five passes as written for the window: each occurrence rebuilds the
// text, positions are 1-based, the divisor is read from its text before
// each run.
std::string FivePasses(std::string t, std::string_view divisorText) {
  auto isNumberCharacter = [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+'; };
  for (const char letter : std::string_view("xyzij")) {
    std::size_t s = 1;
    for (;;) {
      std::size_t p = 0;
      for (std::size_t k = s; k <= t.size() && p == 0; ++k)
        if ((t[k - 1] | 0x20) == letter) p = k;
      if (p == 0) break;
      std::size_t e = p + 1;
      while (e <= t.size() && isNumberCharacter(t[e - 1])) ++e;
      float d = DivisorValue(divisorText);
      const std::string r = ReferenceDivide(t.substr(p, e - 1 - p), d);
      t = t.substr(0, p) + r + t.substr(e - 1);
      s = p + r.size() + 2;
    }
  }
  return t;
}

TEST(ScaleCoordinates, Table) {
  struct Case {
    std::string text, divisor, result;
  };
  const Case cases[] = {
      {"N10 G01 X100 Y-250 Z0.5", "100", "N10 G01 X1 Y-2.5 Z0.005"},
      {"X123", ".001", "X123000"},
      {"X123", ".01", "X12300"},
      {"X123", ".1", "X1230"},
      {"X123", "10", "X12.3"},
      {"X123", "100", "X1.23"},
      {"X123", "1000", "X0.123"},
      {"X1.5 I-0.25", ".001", "X1500 I-250"},
      {"x10", "100", "x0.1"},
      {"X0 Y-0", "100", "X00 Y-00"},
      {"X100", "100", "X1"},
      {"G02 X10 Y10 I5 J5 R5 F100", "10", "G02 X1 Y1 I0.5 J0.5 R5 F100"},
      {"(Z10)", "10", "(Z1)"},
      {"X1-2", "100", "X0.01"},
      {Lines("X100|X100|X100"), "100", Lines("X1|X1|X1")},
      {"G01 X10", "100", "G01 X0.1"},
      {"G01 X", "100", "G01 X"},
      {"X Y", "100", "X Y"},
      {"", "100", ""},
      {"X100", "0", "X1"},  // an emptied box reads 0: divide by 100
      {"X+50 j+200", "100", "X+0.5 j+2"},
      // The character that ended a run is skipped by that letter's search.
      {"X5X7", "10", "X0.5X7"},
      {"XX5", "10", "XX5"},
      {"X5Y7", "10", "X0.5Y0.7"},
      {"X5 X7", "10", "X0.5 X0.7"},
      {"\xD5X5\xF8y5", "10", "\xD5X0.5\xF8y0.5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Scale(c.text, c.divisor), c.result) << c.text << " / " << c.divisor;
    EXPECT_EQ(FivePasses(c.text, c.divisor), c.result) << "reference: " << c.text;
  }
}

TEST(DivideNumberText, Rules) {
  struct Case {
    std::string number;
    float divisor;
    std::string result;
  };
  const Case cases[] = {
      {"-250", 100.0f, "-2.5"},
      {"0.5", 100.0f, "0.005"},
      {"100", 100.0f, "1"},
      {"0", 100.0f, "00"},
      {"-0", 100.0f, "-00"},
      {"+0", 100.0f, "+00"},
      {"", 100.0f, ""},
      {"-", 100.0f, "-00"},
      {".", 100.0f, "00"},
      {"1-2", 100.0f, "0.01"},
      {"--5", 10.0f, "-0-.5"},  // the second sign belongs to the number read
      {"1234567.8", 1.0f, "1234568"},
      {"1", 3.0f, "0.3333333"},
      {"1", 1e7f, "01E-07"},  // exponent form below 1 still gets its "0"
      {"12345678", 0.0001f, "1.234568E+11"},
      // Beyond the single range the quotient is held at the largest single.
      {std::string(60, '9'), 0.001f, "3.402823E+38"},
      {"-" + std::string(60, '9'), 1e-30f, "-3.402823E+38"},
  };
  for (const auto& c : cases) {
    float divisor = c.divisor;
    EXPECT_EQ(DivideNumberText(c.number, divisor), c.result) << c.number << " / " << c.divisor;
  }
}

TEST(DivideNumberText, MatchesGeneralConversionsOnRandomRuns) {
  std::mt19937 random(11);
  const std::string characters = "0123456789.-+";
  const float divisors[] = {100.0f, 0.001f, 10.0f, 3.0f, 0.7f, 1e-30f, 1e30f, 7e-6f};
  for (int round = 0; round < 200000; ++round) {
    std::string run;
    const std::size_t length = random() % 26;
    for (std::size_t k = 0; k < length; ++k)
      run += random() % 8 == 0 ? characters[10 + random() % 3] : characters[random() % 10];
    float divisor = divisors[random() % std::size(divisors)];
    float reference = divisor;
    ASSERT_EQ(DivideNumberText(run, divisor), ReferenceDivide(run, reference)) << run << " / " << divisor;
  }
}

TEST(DivideNumberText, ZeroDivisorBecomes100InCallersVariable) {
  float divisor = 0.0f;
  EXPECT_EQ(DivideNumberText("250", divisor), "2.5");
  EXPECT_EQ(divisor, 100.0f);
  float untouched = 0.0f;
  EXPECT_EQ(DivideNumberText("", untouched), "");
  EXPECT_EQ(untouched, 0.0f);  // an empty number text does nothing at all
}

TEST(DivisorBox, Normalising) {
  struct Case {
    std::string typed, normalised, whileTyping;
  };
  const Case cases[] = {
      {"", "0", "0"},
      {"-5", "5", "5"},
      {"12.", "12", "12."},
      {"5x", "5", "5"},
      {"100", "100", "100"},
      {" 7", "7", "7"},
      {"0.50", ".5", "0.50"},
      {"2.", "2", "2."},
      {".", "0", "."},
      {".0", "0", ".0"},
      {"2.5", "2.5", "2.5"},
      {"2.05", "2.05", "2.05"},
      {"0.001", ".001", "0.001"},
      {"0.5", ".5", "0.5"},
      {"00.5", ".5", ".5"},
      {"12.5.", "12.5", "12.5"},
      {"007.", "7", "7"},
      {"-2.", "2", "2"},
      {"2.50x", "2.5", "2.5"},
      {"abc", "0", "0"},
      {"1E3", "1000", "1000"},
      {"123456789012345678", "1.23456789012346E+17", "1.23456789012346E+17"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NormaliseDivisorText(c.typed), c.normalised) << c.typed;
    EXPECT_EQ(NormaliseTypedDivisorText(c.typed), c.whileTyping) << c.typed;
    // Both end their own chain of changes.
    EXPECT_EQ(NormaliseDivisorText(c.normalised), c.normalised) << c.typed;
    EXPECT_EQ(NormaliseTypedDivisorText(c.whileTyping), c.whileTyping) << c.typed;
  }
}

TEST(DivisorBox, FractionalDivisorTypedKeyByKey) {
  for (const std::string keys : {"2.5", "0.05", ".001", "1.0005"}) {
    std::string box;  // the user has selected all and types over it
    for (const char key : keys) box = NormaliseTypedDivisorText(box + key);
    EXPECT_EQ(NormaliseDivisorText(box), NormaliseDivisorText(keys)) << keys;
    EXPECT_EQ(DivisorValue(NormaliseDivisorText(box)), ToSingle(TextValue(keys))) << keys;
  }
}

TEST(ScaleCoordinates, EndsAtPositionZeroWithOneRedraw) {
  const struct {
    std::string text, log;
  } cases[] = {
      {"X100 Y5", "Begin 7, At 0, Finish redraw"},
      {"G1", "Begin 2, At 0, Finish redraw"},
      {"", "Begin 0, At 0, Finish redraw"},
  };
  for (const auto& c : cases) {
    testing::ProgressRecorder walk;
    ScaleCoordinates(c.text, 100.0f, &walk);
    EXPECT_EQ(walk.Log(), c.log) << c.text;
  }
}

TEST(ScaleCoordinates, MatchesFivePassesOnRandomTexts) {
  std::mt19937 random(36);
  const std::string alphabet = "xXyYzZiIjJ0123456789.-+ \r\nGE(";
  const char* const divisors[] = {"100", ".001", "0", "3", ".7", "1E-40", "1E+30"};
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const std::size_t length = random() % 30;
    for (std::size_t k = 0; k < length; ++k) text += alphabet[random() % alphabet.size()];
    const char* divisor = divisors[random() % std::size(divisors)];
    ASSERT_EQ(Scale(text, divisor), FivePasses(text, divisor)) << text << " / " << divisor;
  }
}

TEST(ScaleCoordinates, MatchesFivePassesOnCorpus) {
  const auto corpus = CorpusTexts();
  if (corpus.empty()) GTEST_SKIP() << "no corpus at " << STANKOPIS_CORPUS_DIR;
  for (const auto& [name, text] : corpus) {
    // The reference rebuilds the text at each number: keep it short.
    const std::string head = text.substr(0, 20000);
    for (const char* divisor : {"100", ".001"})
      ASSERT_TRUE(testing_common::SameLines(FivePasses(head, divisor), Scale(head, divisor)))
          << name << " / " << divisor;
  }
}

}  // namespace
}  // namespace stankopis::core
