/*
 * Checks two operations on program texts: removing plus signs and putting blanks before letters.
 * Both run through RunOperation by way of small helpers, and tables of short sources fix their
 * rules for comments, expressions and line ends. Broader inputs follow: random texts are compared
 * with a literal walk over a growing string, and corpus texts with an expected result built byte
 * by byte from the reference functions. Further tests check that nothing but blanks is added and
 * that a second run changes nothing.
 */
#include "core/operations/operation_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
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

OperationInputs Comments(InComments inComments) {
  OperationInputs inputs;
  inputs.inComments = inComments;
  return inputs;
}
// The observer may be null, as it is by default, and the run then reports to nobody.
std::string Spaces(std::string_view text, ProgressObserver* progress = nullptr,
                   InComments inComments = InComments::Leave) {
  return RunOperation(OperationId::InsertSpaces, text, Comments(inComments), {progress}).text;
}
std::string Pluses(std::string_view text, InComments inComments = InComments::Leave) {
  return RunOperation(OperationId::RemovePlus, text, Comments(inComments)).text;
}

// Removes blanks alone, not tabs or line ends, so two texts that agree after it differ in blanks
// at most.
std::string WithoutBlanks(std::string text) {
  std::erase(text, ' ');
  return text;
}

// The growing-text walk written out literally, insertion into the middle and
// all, to hold the operation against. A letter first in a line (behind CR LF)
// gets no blank, nor one in a comment unless comments change too.
std::string GrowingTextWalk(std::string t, ProgressObserver& progress,
                            InComments inComments = InComments::Leave) {
  // Signed and kept up to date by hand: n grows with each insertion, so the loop still reaches the
  // end of the longer text.
  auto n = static_cast<std::int64_t>(t.size());
  if (n == 0) return t;
  progress.Begin(n);
  char comment = 0;  // what opened the comment the walk is in
  for (std::int64_t i = 0; i < n;) {
    // Raised before use, so i is a position counted from 1 and the character looked at is t[i -
    // 1].
    ++i;
    progress.At(i);
    const auto at = static_cast<std::size_t>(i - 1);
    const auto c = static_cast<unsigned char>(t[at]);
    if (inComments == InComments::Leave) {
      const bool lineEnd = c == '\r' && at + 1 < t.size() && t[at + 1] == '\n';
      // A bracket comment ends at ")" or at CR LF, whichever comes first, and one opened by ";" at
      // CR LF alone. The closing character needs no blank itself, hence the continue.
      if (comment != 0 && (lineEnd || (comment == '(' && c == ')'))) {
        comment = 0;
        continue;
      }
      if (comment == 0 && (c == '(' || c == ';')) comment = static_cast<char>(c);
      if (comment != 0) continue;
    }
    const auto isLetter = [](unsigned char b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); };
    // N never gets a blank: "X5N7" stays as it is.
    const bool spaced = isLetter(c) && c != 'N' && c != 'n';
    const bool lineStart = at >= 2 && t[at - 2] == '\r' && t[at - 1] == '\n';
    const auto before = static_cast<unsigned char>(i > 1 ? t[static_cast<std::size_t>(i - 2)] : ' ');
    // A letter behind a letter is left alone, so a word such as GOTO stays in one piece.
    if (spaced && i > 1 && !lineStart && before != ' ' && !isLetter(before)) {
      // The insertion moves the letter one place on, so the next turn looks at it again. It then
      // finds a blank before it and goes on: "1X" becomes "1 X" and gets no second blank.
      t.insert(static_cast<std::size_t>(i - 1), 1, ' ');
      ++n;
    }
  }
  progress.Finish(false);
  return t;
}

// Lines writes CR LF for each "|". A plus is kept in a comment and between "[" and its matching
// "]", counted through nested brackets: in "X[[#1]+1]+2" just the last one goes. A lone CR does
// not end an expression that was never closed, but CR LF does.
TEST(RemovePlusSigns, ResultsForSourceTexts) {
  const struct {
    std::string source, result;
  } cases[] = {
      {"N10 G01 X+10 Y+5.5", "N10 G01 X10 Y5.5"},
      {Lines("(A+B)|X+1"), Lines("(A+B)|X1")},
      {Lines("X+1;+2 (+3|(+4)+5"), Lines("X1;+2 (+3|(+4)5")},
      {"N10 G01 X-5", "N10 G01 X-5"},
      {"", ""},
      {"+", ""},
      {"+++X++", "X"},
      {std::string("+\0+\xAB+", 5), std::string("\0\xAB", 2)},
      // An expression adds with its "+": it stands from "[" to the matching "]".
      {"X[#1+#6] Y+2", "X[#1+#6] Y2"},
      {"X[[#1+1]*[2+#2]]+1", "X[[#1+1]*[2+#2]]1"},
      {"X[[#1]+1]+2", "X[[#1]+1]2"},
      {"X[#1+1]]+1", "X[#1+1]]1"},
      // A "[" nothing closes ends with its line; a "[" in a comment opens nothing.
      {Lines("X[#1+1|Y+2"), Lines("X[#1+1|Y2")},
      {Lines("X[#1+1\rY+2|+3"), Lines("X[#1+1\rY+2|3")},
      {"(a[b) X+1", "(a[b) X1"},
      {Lines("X[1;]+|+2]+3"), Lines("X[1;]+|2]3")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Pluses(c.source), c.result) << "source: " << c.source;
  }
  // With comments changed as well, their plus signs go, even in a comment that stands inside an
  // expression: "X[#1+(c+)2]" keeps the first and loses the second.
  const struct {
    std::string source, result;
  } changed[] = {
      {Lines("(A+B)|X+1;+2"), Lines("(AB)|X1;2")},
      // Comments change, expressions do not; a comment in an expression is a comment.
      {"X[#1+2](a[+b)+1", "X[#1+2](a[b)1"},
      {"X[#1+(c+)2]", "X[#1+(c)2]"},
  };
  for (const auto& c : changed) {
    EXPECT_EQ(Pluses(c.source, InComments::Change), c.result) << "source: " << c.source;
  }
}

// The order of the bytes matters: "(" and ")" are 40 and 41, so that comment is closed before 43,
// and ";" and "[" come later. The plus therefore stands in plain code.
TEST(RemovePlusSigns, OnlyCode43GoesAmongAllBytes) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  std::string expected = all;
  expected.erase(43, 1);
  EXPECT_EQ(Pluses(all), expected);
}

// A letter gets a blank unless it is N, stands first in the text or behind CR LF, or follows a
// blank or another letter. A lone CR or LF begins no line here, so "\nX1" becomes "\n X1". Bytes
// above 127 are not letters for this purpose.
TEST(InsertSpaces, ResultsForSourceTexts) {
  const struct {
    std::string source, result;
  } cases[] = {
      {"N10G01X10.5Y-3", "N10 G01 X10.5 Y-3"},
      {"N10 G01 X10.5", "N10 G01 X10.5"},
      {"G01X5", "G01 X5"},
      {"g0x1y2", "g0 x1 y2"},
      {"X5N7", "X5N7"},
      // Nor a letter first in a line: lines end at CR LF only.
      {Lines("N1X5|G01"), "N1 X5\r\nG01"},
      {"G1\nX1\rY1\r\n\r\nZ1", "G1\n X1\r Y1\r\n\r\nZ1"},
      // Comments stay as they are; a letter right behind one gets its blank.
      {"(TOOL)", "(TOOL)"},
      {"G1X1(MSG,Load tool #1)M3;stop X", "G1 X1(MSG,Load tool #1) M3;stop X"},
      {Lines("(open X|G1X2"), Lines("(open X|G1 X2")},
      {"1\xC0\xE0\xA8\xB8", "1\xC0\xE0\xA8\xB8"},
      {"", ""},
      {"X", "X"},
      {"  X", "  X"},
      {"\tX", "\t X"},
      {"1@1[1`1{", "1@1[1`1{"},
      {"1A1Z1a1z", "1 A1 Z1 a1 z"},
      // A word of letters stays one: o-words, functions, keywords.
      {"o100 repeat [800]", "o100 repeat [800]"},
      {"X[SIN[#1]]Y2 IF[#1GT2]GOTO5", "X[ SIN[#1]] Y2 IF[#1 GT2] GOTO5"},
      {"XY1", "XY1"},
      {std::string("\0G", 2), std::string("\0 G", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Spaces(c.source), c.result) << "source: " << c.source;
  }
  // Changing comments lifts just the comment rule: letters at the start of a line still get no
  // blank, as the next check shows.
  EXPECT_EQ(Spaces("(TOOL)G1;x", nullptr, InComments::Change), "( TOOL) G1; x");
  EXPECT_EQ(Spaces(Lines("N1X5|G01"), nullptr, InComments::Change), "N1 X5\r\nG01");
}

TEST(InsertSpaces, AgreesWithTheGrowingTextWalkOnTextAndProgress) {
  // A small alphabet with both comment openers, CR and LF makes comments, line ends and letter
  // pairs frequent in texts of at most 29 characters.
  const std::string alphabet = "GXxNn1. \r\n();";
  std::mt19937 random(3);
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    const auto length = random() % 30;
    for (std::size_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
    const InComments in = round % 2 == 0 ? InComments::Leave : InComments::Change;
    testing::ProgressRecorder fast, literal;
    ASSERT_EQ(Spaces(text, &fast, in), GrowingTextWalk(text, literal, in)) << "source: " << text;
    // The strip's end is made of the last length and the finish alone.
    ASSERT_EQ(fast.Length(), literal.Length()) << "source: " << text;
    // The logs are not compared as a whole, because the literal walk reports each character and
    // the operation does not.
    ASSERT_EQ(fast.Log().ends_with("Finish"), literal.Log().ends_with("Finish")) << "source: " << text;
  }
}

// The length reported is that of the source: "g0x1y2" begins with 6 although its result has 8
// characters. An empty text reports nothing, not even a beginning.
TEST(InsertSpaces, TheStripWalksTheSourceAndEnds) {
  testing::ProgressRecorder grown;
  Spaces("g0x1y2", &grown);
  EXPECT_EQ(grown.Log(), "Begin 6, Finish");

  testing::ProgressRecorder unchanged;
  Spaces("N10 G01", &unchanged);
  EXPECT_EQ(unchanged.Log(), "Begin 7, Finish");

  testing::ProgressRecorder empty;
  EXPECT_EQ(Spaces("", &empty), "");
  EXPECT_EQ(empty.Log(), "");
}

// Three steps repeat "1X YN1G", which becomes "1 X YN1 G". Whether X gets its blank depends on the
// character before it, so forgetting that character at a cut would lose or add one.
TEST(InsertSpaces, LongTextsCarryTheCharacterBeforeAcrossPieces) {
  std::string source, expected;
  for (int i = 0; i < 50'000; ++i) {
    source += (i % 3 == 0) ? "1X" : (i % 3 == 1 ? " Y" : "N1G");
    expected += (i % 3 == 0) ? "1 X" : (i % 3 == 1 ? " Y" : "N1 G");
  }
  EXPECT_EQ(Spaces(source), expected);
}

TEST(InsertSpaces, RunningOnItsOwnResultChangesNothingAndOnlyAddsBlanks) {
  // The fixed text keeps the test meaningful where no corpus is installed.
  std::vector<std::string> texts = {"N10G01X10.5Y-3(TOOL)\r\nG0X1"};
  for (const auto& [name, text] : CorpusTexts()) texts.push_back(text);
  for (const auto& text : texts) {
    const std::string once = Spaces(text);
    EXPECT_TRUE(testing_common::SameLines(once, Spaces(once))) << text.substr(0, 80);
    // With blanks taken out of both sides, any other byte lost, added or moved would show.
    EXPECT_EQ(WithoutBlanks(once), WithoutBlanks(text)) << text.substr(0, 80);
  }
}

// Covers byte values that program texts rarely hold, such as zero bytes and unpaired brackets.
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
    // The plus signs that stay are all those of expressions (and, left
    // alone, of comments), and only they; nothing else changes.
    for (const InComments in : {InComments::Leave, InComments::Change}) {
      const std::string result = Pluses(text, in);
      // Each vector has one flag per byte of the source.
      const std::vector<bool> comment = reference::CommentBytes(text),
                              expression = reference::ExpressionBytes(text);
      std::string expected;
      for (std::size_t k = 0; k < text.size(); ++k) {
        // A byte can be in an expression and a comment at once, and then the comment decides: its
        // plus stays only when comments are left alone.
        const bool kept = (expression[k] && !comment[k]) || (comment[k] && in == InComments::Leave);
        if (text[k] != '+' || kept) expected += text[k];
      }
      // The expected text is rebuilt from the source byte by byte, so a change to anything but a
      // plus fails too.
      EXPECT_EQ(result, expected) << name;
    }
  }
}

}  // namespace
}  // namespace stankopis::core
