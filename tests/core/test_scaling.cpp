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

// "1.5E+20" as "150000000000000000000", "-2E-07" as "-.0000002".
std::string WithoutExponent(const std::string& text) {
  const std::size_t e = text.find('E');
  if (e == std::string::npos) return text;
  std::string mantissa = text.substr(0, e);
  const int exponent = std::stoi(text.substr(e + 1));
  std::string sign;
  if (mantissa[0] == '-') sign = "-", mantissa.erase(0, 1);
  const std::size_t point = mantissa.find('.');
  const int whole = static_cast<int>(point == std::string::npos ? mantissa.size() : point);
  if (point != std::string::npos) mantissa.erase(point, 1);
  const int pointAt = whole + exponent;
  if (pointAt <= 0) return sign + "." + std::string(static_cast<std::size_t>(-pointAt), '0') + mantissa;
  if (pointAt >= static_cast<int>(mantissa.size()))
    return sign + mantissa + std::string(static_cast<std::size_t>(pointAt) - mantissa.size(), '0');
  return sign + mantissa.substr(0, static_cast<std::size_t>(pointAt)) + "." +
         mantissa.substr(static_cast<std::size_t>(pointAt));
}

// The rules of one number written out with the general conversions.
std::string ReferenceDivide(std::string_view number, double& divisor) {
  if (number.empty()) return {};
  if (divisor == 0.0) divisor = 100.0;
  std::string head;
  if (number[0] == '-' || number[0] == '+') head = number.substr(0, 1), number.remove_prefix(1);
  const float q = ToSingle(TextValue(number) / divisor);
  if (q < 1.0f) head += '0';
  return head + WithoutExponent(TrimmedNumberText(q));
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
      double d = DivisorValue(divisorText);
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
      {"G01 Z1. Y82.494", ".001", "G01 Z1000 Y82494"},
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
    double divisor;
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
      // Plain decimal, never the exponent form a control cannot read.
      {"1", 1e7, "0.0000001"},
      {"1", 1e6, "0.000001"},
      {"-3", 1e9, "-0.000000003"},
      {"12345678", 0.0001, "123456800000"},
      // The divisor is held in double precision: ".001" multiplies by 1000.
      {"1.", 0.001, "1000"},
      {"82.494", 0.001, "82494"},
      {"-0.25", 0.001, "-250"},
      {"1", 0.001, "1000"},
      // Beyond the single range the quotient is held at the largest single.
      {std::string(60, '9'), 0.001, "340282300000000000000000000000000000000"},
      {"-" + std::string(60, '9'), 1e-30, "-340282300000000000000000000000000000000"},
  };
  for (const auto& c : cases) {
    double divisor = c.divisor;
    EXPECT_EQ(DivideNumberText(c.number, divisor), c.result) << c.number << " / " << c.divisor;
  }
}

TEST(DivideNumberText, MatchesGeneralConversionsOnRandomRuns) {
  std::mt19937 random(11);
  const std::string characters = "0123456789.-+";
  const double divisors[] = {100.0, 0.001, 10.0, 3.0, 0.7, 1e-30, 1e30, 7e-6};
  for (int round = 0; round < 200000; ++round) {
    std::string run;
    const std::size_t length = random() % 26;
    for (std::size_t k = 0; k < length; ++k)
      run += random() % 8 == 0 ? characters[10 + random() % 3] : characters[random() % 10];
    double divisor = divisors[random() % std::size(divisors)];
    double reference = divisor;
    ASSERT_EQ(DivideNumberText(run, divisor), ReferenceDivide(run, reference)) << run << " / " << divisor;
  }
}

TEST(DivideNumberText, ZeroDivisorBecomes100InCallersVariable) {
  double divisor = 0.0;
  EXPECT_EQ(DivideNumberText("250", divisor), "2.5");
  EXPECT_EQ(divisor, 100.0);
  double untouched = 0.0;
  EXPECT_EQ(DivideNumberText("", untouched), "");
  EXPECT_EQ(untouched, 0.0);  // an empty number text does nothing at all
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
    EXPECT_EQ(DivisorValue(NormaliseDivisorText(box)), TextValue(keys)) << keys;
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
