/*
 * Checks the operation that strips zeros carrying no value from the numbers of a machine program.
 * Zeros runs it through RunOperation, and LiteralWalk works out the same text a second way, one
 * character at a time. A table pins results by hand, then random texts, random bytes and the
 * corpus compare the two, with comments left alone and with comments changed. Further tests cover
 * very long runs, a second pass and the progress reports.
 */
#include "core/operations/operation_catalogue.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "../common/same_lines.h"
#include "cleanup_test_support.h"
#include "core/text/number_text.h"
#include "progress_recorder.h"
#include "reference.h"

namespace stankopis::core {
namespace {

using testing::CorpusTexts;
using testing::Lines;

std::string Zeros(std::string_view text, InComments inComments = InComments::Leave) {
  OperationInputs inputs;
  inputs.inComments = inComments;
  return RunOperation(OperationId::RemoveZeros, text, inputs).text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The character walk written out literally, with each ordinary run going
// through TextValue and NumberText, as the one-pass RemoveZeros must agree with.
// A digit in a comment is copied like any non-digit, unless comments change too.
std::string LiteralWalk(std::string_view t, InComments inComments = InComments::Leave) {
  const std::vector<bool> untouched =
      inComments == InComments::Leave ? reference::CommentBytes(t) : std::vector<bool>(t.size(), false);
  auto digit = [&](std::size_t i) { return IsDigit(t[i]) && !untouched[i]; };
  std::string r, run;
  std::size_t runStart = 0;
  bool open = false;
  auto finish = [&] {
    // '\0' stands for "nothing before" and matches neither a point, a digit, M nor G, so a run
    // that opens the text is treated as an ordinary number.
    const char before = runStart > 0 ? t[runStart - 1] : '\0';
    const char beforeCode = runStart > 1 ? t[runStart - 2] : '\0';
    // "0500" loses two zeros and becomes "05", while "000" stops at "0", so a point with digits
    // behind it keeps at least one.
    if (before == '.') {
      while (run.size() > 1 && run.back() == '0') run.pop_back();
      r += run;
    } else if (IsDigit(before) && (beforeCode == 'M' || beforeCode == 'G')) {
      // The run starts at the second digit of an M or G code: in "M0010" the walk has already
      // copied the first 0, and the run "010" is kept whole.
      r += run;
    } else {
      r += TrimmedNumberText(TextValue(run));
    }
    run.clear();
    open = false;
  };
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (open) {
      if (digit(i)) {
        run += c;
      } else {
        finish();
        r += c;
      }
    } else if (!digit(i)) {
      r += c;
    } else if (i > 0 && (t[i - 1] == 'M' || t[i - 1] == 'G')) {
      // Copied without opening a run, so that a digit after it opens one and finish() finds the
      // letter two places back.
      r += c;
    } else {
      open = true;
      runStart = i;
      run = c;
    }
  }
  // A run that reaches the end of the text has no other character to close it.
  if (open) finish();
  return r;
}

TEST(RemoveZeros, ResultsForSourceTexts) {
  const struct {
    std::string source, result;
  } cases[] = {
      {"N0010 G01 X0100 Y-020 Z000", "N10 G01 X100 Y-20 Z0"},
      {"G00 G01 G90 M03 M08 M30", "G00 G01 G90 M03 M08 M30"},
      {"g01 m03", "g1 m3"},
      {"N000", "N0"},
      {Lines("O0001|N0005"), Lines("O1|N5")},
      {"007 X1", "7 X1"},
      // Comments stay as they are.
      {"(DATE 01-02-2011)", "(DATE 01-02-2011)"},
      {"X01(T01)Y02;S0100\r\nZ03(open 01\r\nF01", "X1(T01)Y2;S0100\r\nZ3(open 01\r\nF1"},
      {"X+010", "X+10"},
      {"F0100", "F100"},
      {Lines("%|N01"), Lines("%|N1")},
      {"", ""},
      {"0", "0"},
      {"00", "0"},
      {"X", "X"},
      // Fraction digits keep their value: trailing zeros go, one digit stays.
      {"X010.0500", "X10.05"},
      {"X5.000", "X5.0"},
      {"X-0.5", "X-0.5"},
      {"X-00.050", "X-0.05"},
      {"X.000", "X.0"},
      {"X10.", "X10."},
      {"1.2.300", "1.2.3"},
      // Only the first digit behind M or G is exempt: longer codes keep their value.
      {"G107 M100 M0010", "G107 M100 M0010"},
      {"G01.500", "G01.5"},
      {"G", "G"},
      {"M0", "M0"},
      {"GM007", "GM007"},
      {"XG007", "XG007"},
      {"g007 m100", "g7 m100"},
      // A letter ends a run like any non-digit.
      {"N0010G0001X0005", "N10G0001X5"},
      {std::string("N01\0X02", 7), std::string("N1\0X2", 5)},
      {"\xC0"
       "007 \xFF"
       "010",
       "\xC0"
       "7 \xFF"
       "10"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Zeros(c.source), c.result) << "source: " << c.source;
  }
  EXPECT_EQ(Zeros("(DATE 01-02-2011) X1.50", InComments::Change), "(DATE 1-2-2011) X1.5");
  EXPECT_EQ(Zeros("X01(T01)Y02;S0100", InComments::Change), "X1(T1)Y2;S100");
}

TEST(RemoveZeros, RunsBeyondDoublePrecisionKeepEveryDigit) {
  EXPECT_EQ(Zeros("X0001234567890123456789"), "X1234567890123456789");
  EXPECT_EQ(Zeros("X1000000000000000000000"), "X1000000000000000000000");
  // Above 2^53, about 9.0e15, a double cannot hold every integer: sixteen nines would come back as
  // 10000000000000000. Such runs have to be handled as digits, not as numbers.
  EXPECT_EQ(Zeros("X9999999999999999"), "X9999999999999999");
  EXPECT_EQ(Zeros("X1.00000000000000000000000001000"), "X1.00000000000000000000000001");

  // A million-digit run, in each of the three kinds of runs.
  const std::string zeros(1'000'000, '0');
  EXPECT_EQ(Zeros("X" + zeros + "7"), "X7");
  EXPECT_EQ(Zeros("X7" + zeros), "X7" + zeros);
  EXPECT_EQ(Zeros("X." + zeros), "X.0");
  EXPECT_EQ(Zeros("G1" + zeros), "G1" + zeros);
  EXPECT_EQ(Zeros(zeros), "0");
}

TEST(RemoveZeros, AgreesWithTheLiteralWalkThroughNumberText) {
  // Runs of up to 15 digits, so each passes through double precision exactly.
  const std::string alphabet = "0000111599.MGmgXN -+\r\n();";
  std::mt19937 random(20110201);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    int runLength = 0;
    const int length = static_cast<int>(random() % 40);
    while (static_cast<int>(text.size()) < length) {
      const char c = alphabet[random() % alphabet.size()];
      runLength = IsDigit(c) ? runLength + 1 : 0;
      // The digit is dropped but still counted, so draws go on until a non-digit resets the count,
      // and no run in the text grows past 15.
      if (runLength > 15) continue;
      text += c;
    }
    ASSERT_EQ(Zeros(text), LiteralWalk(text)) << "source: " << text;
    ASSERT_EQ(Zeros(text, InComments::Change), LiteralWalk(text, InComments::Change)) << "source: " << text;
  }
}

TEST(RemoveZeros, AnyBytesAgreeWithTheLiteralWalk) {
  std::mt19937 random(7);
  // No limit on runs is needed here: about one byte in 26 is a digit, which makes a run of sixteen
  // practically impossible.
  std::string bytes(200'000, '\0');
  for (char& c : bytes) c = static_cast<char>(random() % 256);
  ASSERT_EQ(Zeros(bytes), LiteralWalk(bytes));
  ASSERT_EQ(Zeros(bytes, InComments::Change), LiteralWalk(bytes, InComments::Change));
}

TEST(RemoveZeros, RunningOnItsOwnResultChangesNothing) {
  std::vector<std::string> texts = {"N0010 G0107 X010.0500 Y-0.000 M0030", "0.0.00.000 G00.00 M"};
  for (const auto& [name, text] : CorpusTexts()) texts.push_back(text);
  for (const auto& text : texts) {
    const std::string once = Zeros(text);
    EXPECT_EQ(Zeros(once), once) << text.substr(0, 80);
  }
}

TEST(RemoveZeros, WalkFinishesRedrawn) {
  testing::ProgressRecorder walk;
  RunOperation(OperationId::RemoveZeros, "N0010 X5", {}, {&walk});
  // 8 is the length of the source "N0010 X5", not of the result "N10 X5", which has 6 characters.
  EXPECT_EQ(walk.Log(), "Begin 8, Finish redraw");
}

TEST(RemoveZeros, EmptyTextReportsNothing) {
  testing::ProgressRecorder walk;
  EXPECT_EQ(RunOperation(OperationId::RemoveZeros, "", {}, {&walk}).text, "");
  EXPECT_EQ(walk.Log(), "");
}

TEST(RemoveZeros, CorpusAgreesWithTheLiteralWalk) {
  const auto texts = CorpusTexts();
  if (texts.empty()) GTEST_SKIP() << "no corpus at " << STANKOPIS_CORPUS_DIR;
  for (const auto& [name, text] : texts) {
    EXPECT_TRUE(testing_common::SameLines(LiteralWalk(text), Zeros(text))) << name;
    EXPECT_TRUE(
        testing_common::SameLines(LiteralWalk(text, InComments::Change), Zeros(text, InComments::Change)))
        << name;
  }
}

}  // namespace
}  // namespace stankopis::core
