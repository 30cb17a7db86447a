#include "core/compare/line_compare.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cleanup_test_support.h"
#include "core/operations/operation_catalogue.h"
#include "core/text/program_reader.h"

namespace stankopis::core {

// googletest finds this by argument-dependent lookup, which ignores using-directives, so it must
// stay outside the unnamed namespace below to be used when a comparison of differences fails.
void PrintTo(const LineDifference& d, std::ostream* out) {
  *out << "{" << d.leftStart << "," << d.leftCount << "," << d.rightStart << "," << d.rightCount << "}";
}

namespace {

using testing::Lines;

// Letters may come in any order, and one that is not listed here is passed over silently, so a
// typo in a table row weakens the row instead of failing it. An empty string leaves the defaults,
// which the tables expect to compare lines exactly.
CompareIgnore Items(std::string_view letters) {
  CompareIgnore ignore;
  for (const char c : letters) {
    if (c == 'n') ignore.blockNumbers = true;
    if (c == 'f') ignore.numberFormat = true;
    if (c == 'b') ignore.blanks = true;
    if (c == 'c') ignore.letterCase = true;
    if (c == 'k') ignore.comments = true;
  }
  return ignore;
}

// The listing as the batch tool writes it, gathered whole.
std::string Unified(const LineComparison& comparison, const std::vector<std::string_view>& left,
                    const std::vector<std::string_view>& right) {
  std::string out;
  const auto lineOf = [](const std::vector<std::string_view>& lines) {
    return [&lines](std::int64_t i) { return lines[static_cast<std::size_t>(i)]; };
  };
  EXPECT_TRUE(WriteUnifiedDifferences(comparison, lineOf(left), lineOf(right), "a", "b",
                                      [&out](std::string_view part) {
                                        out.append(part);
                                        return true;
                                      }));
  return out;
}

// AppendReducedLine adds to what its output already holds, so each call starts from a fresh
// string.
std::string Reduced(std::string_view line, std::string_view items) {
  std::string out;
  AppendReducedLine(line, Items(items), out);
  return out;
}

TEST(LineCompare, EachItemReducesTheLineAloneAndTogether) {
  struct Case {
    const char* line;
    const char* items;  // n numbers, f format, b blanks, c case, k comments
    const char* reduced;
  };
  const Case cases[] = {
      {"N10 G01 X+10.000 (A)", "", "N10 G01 X+10.000 (A)"},
      {"N10 G01 X10.", "n", " G01 X10."},
      {"  n0020G1", "n", "  G1"},
      {"G1 N10 X5", "n", "G1 N10 X5"},  // an N further on is a word like any other
      {"N", "n", ""},
      {"X10. X10.000 X+10 X010 X10", "f", "X10 X10 X10 X10 X10"},
      {"G01 G1 G001.0", "f", "G1 G1 G1"},
      {"X-0.0 X.5 X-.50 Y+. [#1+2]", "f", "X0 X0.5 X-0.5 Y. [#12]"},
      {"X1.2.3", "f", "X1.20.3"},
      {"X123456789012345678901234567890123456789012.5", "f", "X123456789012345678901234567890123456789012.5"},
      {" G1  X10\tY5 ", "b", "G1X10Y5"},
      {"g1 x10 (\xcf\xf0\xe8\xe2\xe5\xf2)", "c", "G1 X10 (\xcf\xd0\xc8\xc2\xc5\xd2)"},
      // A comment goes with the blanks around it: one blank stays between words.
      {"G1 (comment) X10 ; rest", "k", "G1 X10"},
      {"G1 (open to the end", "k", "G1"},
      {"N50 M30 (new comment)", "k", "N50 M30"},
      {"(head) G1", "k", "G1"},
      {"G1(a)X1", "k", "G1X1"},
      {"G1 (a)(b) X1", "k", "G1 X1"},
      {"G1 (a) (b)X1", "k", "G1 X1"},
      {"G1\t(a)\tX1", "k", "G1 X1"},
      {"G1 (a) X1", "kb", "G1X1"},
      {"  (only)  ", "k", ""},
      {"N10 G01 X+10.000 (Note) ; x", "nfbck", "G1X10"},
      {"  N5 g001 x+.500", "nfbc", "G1X0.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(Reduced(c.line, c.items), c.reduced) << c.line << " / " << c.items;
}

TEST(LineCompare, ProgramsEqualOnlyUnderTheItemsThatCoverTheirDifference) {
  struct Case {
    const char* left;
    const char* right;
    const char* items;
    bool equal;
  };
  const Case cases[] = {
      {"N10 G1|N20 X5", "N1 G1|N2 X5", "", false},
      {"N10 G1|N20 X5", "N1 G1|N2 X5", "n", true},
      {"G01 X10.000", "G1 X+10", "f", true},
      {"G01 X10.000", "G1 X+10", "nbck", false},
      {"G1 X10", "G1X10", "b", true},
      {"g1 x10", "G1 X10", "c", true},
      {"G1 X10 (A)", "G1 X10 (B)", "k", true},
      {"N50 M30", "N50 M30 (new comment)", "k", true},
      {"N50 M30", "N50 M30 (new comment)", "", false},
      {"N10 G1|N20 M30", "N10 G1|(added)|N20 M30", "k", true},
      {"(a)|N10 G1|; b|N20 M30", "N10 G1|N20 M30|(end)", "k", true},
      {"N10 G1|(a)|M30", "N10 G1||M30", "k", false},  // an empty line is a line
      {"N10 G1|(a)", "N10 G1|(a)", "", true},
      {"G1 X10 (A)", "G1 X10 (B)", "nfbc", false},
      {"N5 g01 x+10.0 (A)", "N6G1X10(B)", "nfbck", true},
      {"X10.001", "X10", "nfbck", false},
      {"", "", "", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CompareLines(Lines(c.left), Lines(c.right), Items(c.items)).Equal(), c.equal)
        << c.left << " / " << c.right << " / " << c.items;
}

TEST(LineCompare, PlacesOfInsertedRemovedAndChangedLines) {
  struct Case {
    const char* left;
    const char* right;
    std::vector<LineDifference> differences;  // leftStart, leftCount, rightStart, rightCount
  };
  const Case cases[] = {
      {"A|B|C", "A|B|C", {}},
      {"A|B|C", "X|A|B|C", {{0, 0, 0, 1}}},
      {"A|B|C", "A|X|B|C", {{1, 0, 1, 1}}},
      {"A|B|C", "A|B|C|X", {{3, 0, 3, 1}}},
      {"A|B|C", "B|C", {{0, 1, 0, 0}}},
      {"A|B|C", "A|C", {{1, 1, 1, 0}}},
      {"A|B|C", "A|B", {{2, 1, 2, 0}}},
      {"A|B|C", "X|B|C", {{0, 1, 0, 1}}},
      {"A|B|C", "A|X|Y|C", {{1, 1, 1, 2}}},
      {"A|B|C", "A|B|X", {{2, 1, 2, 1}}},
      {"A|B|C|D|E", "A|X|C|E", {{1, 1, 1, 1}, {3, 1, 3, 0}}},
      {"", "A|B", {{0, 0, 0, 2}}},
      {"A|B", "", {{0, 2, 0, 0}}},
      {"A|B", "C|D", {{0, 2, 0, 2}}},
  };
  for (const Case& c : cases) {
    const LineComparison comparison = CompareLines(Lines(c.left), Lines(c.right), {});
    EXPECT_EQ(comparison.differences, c.differences) << c.left << " / " << c.right;
    EXPECT_FALSE(comparison.limited);
  }
}

TEST(LineCompare, LinesOfCommentsAloneAreNeitherInsertedNorRemovedWhenCommentsAreIgnored) {
  struct Case {
    const char* left;
    const char* right;
    std::vector<LineDifference> differences;
  };
  const Case cases[] = {
      // The comment lines are passed over on both sides; the rest is paired as usual.
      {"A|(c)|B|C", "A|X|C", {{2, 1, 1, 1}}},
      {"A|B", "(c)|A|(d)|X", {{1, 1, 3, 1}}},
      // A comment line between the lines of a change splits it, and is not marked.
      {"A|(c)|B", "X|Y", {{0, 1, 0, 2}, {2, 1, 2, 0}}},
      {"(c)|(d)", "", {}},
  };
  for (const Case& c : cases) {
    const LineComparison comparison = CompareLines(Lines(c.left), Lines(c.right), Items("k"));
    EXPECT_EQ(comparison.differences, c.differences) << c.left << " / " << c.right;
  }
}

TEST(LineCompare, LineEndsOfTheFilesMatterNotAsTheEditorReadsThem) {
  // CR LF against LF, and a last line with and without its line end.
  const ProgramText crlf = ParseProgram("N1 G1\r\nN2 X5\r\nN3 M30\r\n");
  const ProgramText lf = ParseProgram("N1 G1\nN2 X5\nN3 M30");
  EXPECT_TRUE(CompareLines(crlf.text, lf.text, {}).Equal());
  // The panes count a lone CR or LF as a line end too.
  EXPECT_TRUE(CompareLines("A\r\nB\nC\rD", "A\r\nB\r\nC\r\nD", {}).Equal());
  // A text ending in a line end has an empty last line, as the pane shows it.
  const LineComparison longer = CompareLines("A\r\nB", "A\r\nB\r\n\r\n", {});
  EXPECT_EQ(longer.differences, (std::vector<LineDifference>{{2, 0, 2, 2}}));
  EXPECT_EQ(CompareLines("A\r\nB\r\n", "A\r\nB", {}).differences,
            (std::vector<LineDifference>{{2, 1, 2, 0}}));
  EXPECT_EQ(CompareLines("", "A", {}).differences, (std::vector<LineDifference>{{0, 0, 0, 1}}));
}

// The length of a longest common subsequence, by the textbook table.
int CommonLength(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
  // Row 0 and column 0 stand for empty beginnings and stay 0, which lets the loops read i - 1 and
  // j - 1 without a special case.
  std::vector<std::vector<int>> table(a.size() + 1, std::vector<int>(b.size() + 1, 0));
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j)
      table[i][j] =
          a[i - 1] == b[j - 1] ? table[i - 1][j - 1] + 1 : std::max(table[i - 1][j], table[i][j - 1]);
  return table[a.size()][b.size()];
}

TEST(LineCompare, FindsTheFewestRemovedAndInsertedLinesAndKeepsTheRestInOrder) {
  // The fixed seed makes a failing round repeat on the next run.
  std::mt19937 random(20);
  const std::string_view alphabet[] = {"G1", "X1", "Y2", "M30", "Z-1"};
  for (int round = 0; round < 400; ++round) {
    std::vector<std::string_view> a, b;
    const int n = static_cast<int>(random() % 40), m = static_cast<int>(random() % 40);
    // With one letter all lines are equal and the shorter list is wholly in common; more letters
    // make matches rarer. Lengths run from 0 to 39, so empty lists can occur too.
    const unsigned letters = 1 + random() % 5;
    for (int i = 0; i < n; ++i) a.push_back(alphabet[random() % letters]);
    for (int i = 0; i < m; ++i) b.push_back(alphabet[random() % letters]);
    const LineComparison comparison = CompareLineLists(a, b, {});
    ASSERT_FALSE(comparison.limited);
    const int common = CommonLength(a, b);
    // Any correct shortest result removes n - common lines and inserts m - common, whichever of
    // several equally long subsequences was chosen, so only the counts are compared with the
    // table.
    ASSERT_EQ(comparison.LeftDifferentLines(), n - common) << "round " << round;
    ASSERT_EQ(comparison.RightDifferentLines(), m - common) << "round " << round;
    // The lines between differences face each other and are equal.
    std::int64_t i = 0, j = 0;
    for (const LineDifference& d : comparison.differences) {
      // Equal distances on both sides are checked first, so the walk below can be bounded by i
      // alone and still keep j in range.
      ASSERT_EQ(d.leftStart - i, d.rightStart - j);
      for (; i < d.leftStart; ++i, ++j) ASSERT_EQ(a[i], b[j]);
      ASSERT_TRUE(d.leftCount > 0 || d.rightCount > 0);
      i += d.leftCount;
      j += d.rightCount;
    }
    ASSERT_EQ(n - i, m - j);
    for (; i < n; ++i, ++j) ASSERT_EQ(a[i], b[j]);
  }
}

TEST(LineCompare, UnrelatedProgramsEndAtTheWorkLimitWithEveryLineShownDifferent) {
  // The same lines in the opposite order: all are shared, one at most in common.
  std::string left, right;
  for (int i = 0; i < 3000; ++i) {
    left += "X" + std::to_string(i) + "\r\n";
    right += "X" + std::to_string(2999 - i) + "\r\n";
  }
  // The last argument is the work limit, here low enough that the reversed lines cannot be matched
  // up.
  const LineComparison limited = CompareLines(left, right, {}, 10'000);
  EXPECT_TRUE(limited.limited);
  EXPECT_EQ(limited.differences, (std::vector<LineDifference>{{0, 3000, 0, 3000}}));
  // The same texts within a limit they do not reach.
  const LineComparison full = CompareLines(left, right, {});
  EXPECT_FALSE(full.limited);
  // Two lines in the same order on the left are in opposite order on the right, so one line at
  // most can be kept and 2999 of 3000 differ.
  EXPECT_EQ(full.LeftDifferentLines(), 2999);
  // Differences found before the limit are kept; only the rest is given up.
  std::string head;
  for (int i = 0; i < 50; ++i) head += i % 10 ? "G1 Y" + std::to_string(i) + "\r\n" : "M0\r\n";
  std::string changedHead = head;
  // Turns the first line from M0 into M1, a difference found cheaply before the costly middle.
  changedHead.replace(0, 2, "M1");
  const LineComparison partly =
      CompareLines(head + left + "M30\r\n", changedHead + right + "M30\r\n", {}, 10'000);
  EXPECT_TRUE(partly.limited);
  // An assertion that stops the test, since the second difference is read by index below.
  ASSERT_GE(partly.differences.size(), 2u);
  EXPECT_EQ(partly.differences.front(), (LineDifference{0, 1, 0, 1}));
  EXPECT_EQ(partly.differences[1].leftStart, 50);
  // The head has 50 lines and the middle 3000, so an end at 3050 means the closing M30 is still
  // matched although the limit was reached.
  EXPECT_EQ(partly.differences.back().leftStart + partly.differences.back().leftCount, 3050);
}

TEST(LineCompare, AComparisonShortOfTheFewestDifferencesAlwaysSaysItWasLimited) {
  // Small limits stop the search in the middle of a split as often as between
  // splits: whichever way it stopped, a result that is not the shortest is
  // reported, and one that is not reported is the shortest.
  std::mt19937 random(25);
  int limitedRounds = 0;
  for (int round = 0; round < 1000; ++round) {
    std::string a, b;
    const int n = 1 + static_cast<int>(random() % 60), m = 1 + static_cast<int>(random() % 60);
    const unsigned letters = 2 + random() % 4;
    for (int i = 0; i < n; ++i) a += std::string(1, static_cast<char>('A' + random() % letters)) + "\n";
    for (int i = 0; i < m; ++i) b += std::string(1, static_cast<char>('A' + random() % letters)) + "\n";
    const std::int64_t limit = 20 + static_cast<std::int64_t>(random() % 400);
    const LineComparison stopped = CompareLines(a, b, {}, limit);
    const LineComparison full = CompareLines(a, b, {});
    const auto lines = [](const LineComparison& c) {
      return c.LeftDifferentLines() + c.RightDifferentLines();
    };
    if (!stopped.limited) {
      ASSERT_EQ(lines(stopped), lines(full)) << "round " << round << ":\n" << a << "--\n" << b;
    }
    limitedRounds += stopped.limited ? 1 : 0;
  }
  EXPECT_GT(limitedRounds, 0);
  // The work spent on one long common run found in the middle: the ends left
  // to compare are given up, and that is said too.
  std::string middle;
  for (int i = 0; i < 1000; ++i) middle += "G1 X" + std::to_string(i) + "\n";
  const LineComparison spent =
      CompareLines("A\nB\n" + middle + "C\nD\n", "B\nA\n" + middle + "D\nC\n", {}, 600);
  EXPECT_GT(spent.LeftDifferentLines(), 2);
  EXPECT_TRUE(spent.limited);
}

TEST(LineCompare, FacingLinesFollowTheDifferences) {
  // Left A B C D E, right A X Y C E: B faces X and Y, D is only on the left.
  const LineComparison comparison = CompareLines(Lines("A|B|C|D|E"), Lines("A|X|Y|C|E"), {});
  struct Case {
    std::int64_t line;
    bool fromLeft;
    std::int64_t facing;
  };
  const Case cases[] = {
      {0, true, 0},  {1, true, 1},  {2, true, 3},  {3, true, 4},  {4, true, 4},  {9, true, 4},
      {0, false, 0}, {1, false, 1}, {2, false, 1}, {3, false, 2}, {4, false, 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FacingLine(comparison, c.line, c.fromLeft), c.facing) << c.line << " " << c.fromLeft;
  // Comments ignored: the lines of comments alone on one side take no room,
  // as a program the machine sent back without its comments has none.
  const LineComparison passing = CompareLines(Lines("(a)|(b)|A|B|(c)|C|D"), Lines("A|X|C|D"), Items("k"));
  EXPECT_EQ(passing.differences, (std::vector<LineDifference>{{3, 1, 1, 1}}));
  const Case passingCases[] = {
      {0, true, 0}, {2, true, 0},  {3, true, 1},  {4, true, 2},  {5, true, 2},
      {6, true, 3}, {0, false, 2}, {1, false, 3}, {2, false, 5}, {3, false, 6},
  };
  for (const Case& c : passingCases)
    EXPECT_EQ(FacingLine(passing, c.line, c.fromLeft), c.facing) << "passing " << c.line << " " << c.fromLeft;
}

// Each hunk's counts against the lines it holds: old ones ' ' and '-', new
// ones ' ' and '+'. "" when all agree, else the first hunk that does not.
std::string HunkThatMiscounts(const std::string& unified) {
  std::istringstream lines(unified);
  std::string line, header;
  std::int64_t oldLeft = 0, newLeft = 0;
  auto countOf = [](const std::string& range) {
    const std::size_t comma = range.find(',');
    return comma == std::string::npos ? 1 : std::stoll(range.substr(comma + 1));
  };
  auto settled = [&] { return header.empty() || (oldLeft == 0 && newLeft == 0); };
  while (std::getline(lines, line)) {
    if (line.starts_with("@@ ")) {
      if (!settled()) return header;
      header = line;
      std::istringstream words(line.substr(3));
      std::string oldRange, newRange;
      words >> oldRange >> newRange;
      oldLeft = countOf(oldRange);
      newLeft = countOf(newRange);
    } else if (!header.empty()) {
      if (line[0] != '+') --oldLeft;
      if (line[0] != '-') --newLeft;
    }
  }
  return settled() ? "" : header;
}

TEST(LineCompare, UnifiedHunksCountTheLinesTheyHold) {
  std::string middle;
  for (int i = 0; i < 10; ++i) middle += "G1 X" + std::to_string(i) + "|";
  const struct {
    std::string left, right;
    const char* items;
  } cases[] = {
      {"A|B|C|D", "A|X|C|D|E", ""},
      {"A|B|" + middle + "C", "A|Y|" + middle + "Z", ""},
      // Lines of comments alone passed over inside a hunk, on either side.
      {"A|B|C|D", "A|(x)|B|X|D", "k"},
      {"A|(x)|(y)|B|C|D", "A|B|X|D", "k"},
      {"(x)|A|B|" + middle + "C", "A|(y)|Y|" + middle + "(z)|Z", "k"},
  };
  for (const auto& c : cases) {
    const std::string leftText = Lines(c.left), rightText = Lines(c.right);
    const std::vector<std::string_view> left = SplitLines(leftText), right = SplitLines(rightText);
    const LineComparison comparison = CompareLineLists(left, right, Items(c.items));
    ASSERT_FALSE(comparison.Equal()) << c.left;
    const std::string unified = Unified(comparison, left, right);
    EXPECT_EQ(HunkThatMiscounts(unified), "") << unified;
  }
}

// What the batch tool's "zeros,plus,spaces,renumber" makes of a program.
std::string CleanedUp(std::string text) {
  // The order matters, as each operation works on the result of the one before.
  for (const OperationId id : {OperationId::RemoveZeros, OperationId::RemovePlus, OperationId::InsertSpaces,
                               OperationId::Renumber}) {
    OperationResult result = RunOperation(id, text, {});
    // With another effect the text so far is kept and goes on to the next operation.
    if (result.effect == OperationResult::Effect::ReplaceResult) text = std::move(result.text);
  }
  return text;
}

TEST(LineCompare, EveryCorpusProgramEqualsItsCleanedUpSelfUnderEveryItem) {
  const auto corpus = testing::CorpusTexts();
  if (corpus.empty()) GTEST_SKIP() << "no corpus at " << STANKOPIS_CORPUS_DIR;
  const CompareIgnore all = Items("nfbck");
  for (const auto& [name, text] : corpus) {
    const std::string cleaned = CleanedUp(text);
    const LineComparison comparison = CompareLines(text, cleaned, all);
    // The first difference is read only when there is one, and 1 is added because its start counts
    // from 0.
    EXPECT_TRUE(comparison.Equal()) << name << ": " << comparison.differences.size()
                                    << " differences, first at line "
                                    << (comparison.Equal() ? 0 : comparison.differences[0].leftStart + 1);
    // Without the items the clean-up is seen, unless it changed nothing.
    if (cleaned != text) {
      EXPECT_FALSE(CompareLines(text, cleaned, {}).Equal()) << name;
    }
  }
}

}  // namespace
}  // namespace stankopis::core
