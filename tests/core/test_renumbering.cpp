/*
 * Checks renumbering of G-code text: each line that begins with N or n gets the next number,
 * counted from 1, and other lines take no number. The tests reach the same rule by three ways: the
 * whole-text operation, RenumberLine, which appends to a string and moves a counter owned by the
 * caller, and a stage fed in pieces. Exact tables fix the rules for small texts, while long,
 * random and corpus texts are checked for order, for unchanged line ends and for a second run that
 * changes nothing.
 */
#include "core/operations/renumbering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>

#include "../common/same_lines.h"
#include "cleanup_test_support.h"
#include "core/operations/operation_catalogue.h"
#include "progress_recorder.h"

namespace stankopis::core {
namespace {

using testing::CorpusTexts;
using testing::Lines;

std::string Renumber(std::string_view text) { return RunOperation(OperationId::Renumber, text, {}).text; }

// Counts only \r\n pairs, so a lone \r or \n adds nothing. Writing the bound as i + 1 keeps empty
// text from wrapping the unsigned size.
std::size_t LineEnds(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) count += text[i] == '\r' && text[i + 1] == '\n';
  return count;
}

// Only \r\n starts a new line here: in "N7\nN8" the second N stays 8. Outer spaces are dropped but
// tabs are kept, so a line that opens with a tab does not begin with N and is left alone. The old
// digits go whatever their width, and a bare N gains a number. The text with a zero byte is given
// its length of 4, since a plain literal would end at that byte.
TEST(RenumberBlocks, ResultsForSourceTexts) {
  const struct {
    std::string source, result;
  } cases[] = {
      {Lines("N10 G01 X5|N20 G00 Y5|N30 M30"), Lines("N1 G01 X5|N2 G00 Y5|N3 M30")},
      {Lines("%|N100 G90||N200 M30|"), Lines("%|N1 G90||N2 M30|")},
      {"n5 g01", "N1 g01"},
      {"N123", "N1"},
      {"N", "N1"},
      {"N0010G01X5", "N1G01X5"},
      {"NX5", "N1X5"},
      {" N5 X1 ", "N1 X1"},
      {" G01 X5 ", "G01 X5"},
      {Lines("N1|   |N2"), Lines("N1||N2")},
      {"N1\rN2", "N1\rN2"},
      {"N7\nN8", "N1\nN8"},
      {"N5\r", "N1\r"},
      {Lines("||"), Lines("||")},
      {"\tN5 X1\t", "\tN5 X1\t"},
      {"N5 X1\t", "N1 X1\t"},
      {Lines("N9|N9|N9|N9|N9|N9|N9|N9|N9|N9"), Lines("N1|N2|N3|N4|N5|N6|N7|N8|N9|N10")},
      {std::string("N5\0X", 4), std::string("N1\0X", 4)},
      // Lines with an N that do not begin with one keep their text and are not counted.
      {Lines("N10 G90|O1000 (NAME)|(NAME OF PART)|G01 N20 X5|N30 M30"),
       Lines("N1 G90|O1000 (NAME)|(NAME OF PART)|G01 N20 X5|N2 M30")},
      {"  O1000 (NAME)  ", "O1000 (NAME)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Renumber(c.source), c.result) << "source: " << c.source;
  }
}

// From 41, the first line becomes N42, the O line and the empty line leave the counter alone, and
// the bare n becomes N43. The results run together because the function appends to out and adds no
// line end.
TEST(RenumberLine, CountsOnlyLinesThatBeginWithABlockLetter) {
  std::int64_t blockCount = 41;
  std::string out;
  RenumberLine("  N0005 X1  ", blockCount, out);
  RenumberLine("O1 (NAME)", blockCount, out);
  RenumberLine("", blockCount, out);
  RenumberLine("n", blockCount, out);
  EXPECT_EQ(out, "N42 X1O1 (NAME)N43");
  EXPECT_EQ(blockCount, 43);
}

TEST(RenumberBlocks, NumbersGrowPastTheSourceWidths) {
  std::string source;
  // Each source block holds no digits, so the result must outgrow its source. The last block has
  // no line end, which leaves exactly 1,000,000 of them for 1,000,001 blocks.
  for (int i = 0; i < 1'000'000; ++i) source += "N\r\n";
  source += "N0 X1";
  const std::string result = Renumber(source);
  EXPECT_EQ(result.substr(0, 12), "N1\r\nN2\r\nN3\r\n");
  EXPECT_TRUE(result.ends_with("\r\nN999999\r\nN1000000\r\nN1000001 X1"))
      << result.substr(result.size() - 40);
  EXPECT_EQ(LineEnds(result), 1'000'000u);
}

// The counter gains a digit at 10, 100 and 1000: in the line that does, in
// the one after it, and with pieces that end anywhere in those lines, where
// the counter is carried from one piece to the next.
TEST(RenumberBlocks, NumbersGainADigitWholeAndInPieces) {
  for (const int blocks : {9, 10, 11, 12, 99, 100, 101, 1000, 1001}) {
    std::string source, expected;
    for (int k = 1; k <= blocks; ++k) {
      // Odd blocks bring a leading space, a small n, zeros and an uncounted O1 line; even blocks
      // are plain. The bare N added after the loop takes blocks + 1, so 9 blocks end with N10.
      source += k % 2 == 0 ? "N7 X1\r\n" : " n0005Y2\r\nO1\r\n";
      expected += "N" + std::to_string(k) + (k % 2 == 0 ? " X1\r\n" : "Y2\r\nO1\r\n");
    }
    source += "N";
    expected += "N" + std::to_string(blocks + 1);
    EXPECT_EQ(Renumber(source), expected) << blocks;
    for (const std::size_t size : {1, 2, 3, 5, 8, 64, 100}) {
      // The expected text starts at N1 for every piece size, so each run gets a new stage rather
      // than one that has already counted.
      const std::unique_ptr<TextStage> stage = RenumberingStage();
      ASSERT_EQ(RunInPieces(*stage, source, size), expected) << blocks << " blocks in pieces of " << size;
    }
  }
}

TEST(RenumberBlocks, RunningTwiceGivesTheSameResultAndKeepsLineEnds) {
  // This text keeps the test meaningful when the corpus is empty. Its line of one space becomes
  // empty, yet its line end must stay.
  std::vector<std::string> texts = {Lines(" N5 X1 |O1 (NAME)| n |N0010G01| |")};
  for (const auto& [name, text] : CorpusTexts()) texts.push_back(text);
  for (const auto& text : texts) {
    const std::string once = Renumber(text);
    EXPECT_TRUE(testing_common::SameLines(once, Renumber(once))) << text.substr(0, 80);
    EXPECT_EQ(LineEnds(once), LineEnds(text)) << text.substr(0, 80);
  }
}

TEST(RenumberBlocks, AnyBytesKeepTheirLineEnds) {
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(11);
  const std::string pieces[] = {"\r\n", "\r", "\n", " ", "N", "n", "7", "\0", "\xFF", "X"};
  std::string bytes;
  while (bytes.size() < 200'000) bytes += pieces[random() % std::size(pieces)];
  const std::string once = Renumber(bytes);
  EXPECT_EQ(LineEnds(once), LineEnds(bytes));
  EXPECT_EQ(Renumber(once), once);
}

TEST(RenumberBlocks, CorpusBlocksAreNumberedInOrder) {
  const auto texts = CorpusTexts();
  if (texts.empty()) GTEST_SKIP() << "no corpus at " << STANKOPIS_CORPUS_DIR;
  for (const auto& [name, text] : texts) {
    const std::string result = Renumber(text);
    std::int64_t expected = 0;
    std::size_t lineBegin = 0;
    // The <= also visits the empty line after a closing \r\n. When no line end is left, lineEnd is
    // the size, and adding 2 ends the loop.
    while (lineBegin <= result.size()) {
      std::size_t lineEnd = result.find("\r\n", lineBegin);
      if (lineEnd == std::string::npos) lineEnd = result.size();
      const std::string_view line(result.data() + lineBegin, lineEnd - lineBegin);
      // A small n is accepted here so that one left unchanged in the result fails the assertion
      // instead of being passed over.
      if (!line.empty() && (line[0] == 'N' || line[0] == 'n')) {
        ASSERT_TRUE(line.starts_with("N" + std::to_string(++expected))) << name << ": " << line;
      }
      lineBegin = lineEnd + 2;
    }
  }
}

// The 6 is the source length in bytes: N5, a two-byte line end and N6.
TEST(RenumberBlocks, WalkFinishesWithoutRedraw) {
  testing::ProgressRecorder walk;
  RunOperation(OperationId::Renumber, Lines("N5|N6"), {}, {&walk});
  EXPECT_EQ(walk.Log(), "Begin 6, Finish");
}

// Empty text must not even log a Begin.
TEST(RenumberBlocks, EmptyTextReportsNothing) {
  testing::ProgressRecorder walk;
  EXPECT_EQ(RunOperation(OperationId::Renumber, "", {}, {&walk}).text, "");
  EXPECT_EQ(walk.Log(), "");
}

}  // namespace
}  // namespace stankopis::core
