/*
 * Checks how program text is cut into lines at CR LF and how numbered text goes in before and
 * after ticked lines. Table cases pass through one helper that runs the operation twice, on the
 * source and on lines cut from it, and expects equal results. Other tests hand over ready-cut
 * lines, to reach large line numbers, short tick lists and progress calls.
 */
#include "core/operations/line_insertion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cleanup_test_support.h"
#include "core/operations/operation_catalogue.h"
#include "progress_recorder.h"

namespace stankopis::core {
namespace {

using testing::Lines;

std::vector<std::string> Split(std::string_view text) { return SplitInsertionLines(text); }

// The run as the panel starts it, on the lines it has cut.
std::string InsertLines(const std::vector<std::string>& lines, const std::vector<bool>& ticked,
                        std::string_view before, std::string_view after,
                        ProgressObserver* progress = nullptr) {
  // The source argument stays empty because the lines stand in for it. Only their address is
  // stored, so the caller's vector must outlive the run.
  OperationInputs inputs;
  inputs.beforeText = before;
  inputs.afterText = after;
  inputs.ticked = ticked;
  inputs.insertionLines = &lines;
  return RunOperation(OperationId::InsertLines, {}, inputs, {progress}).text;
}

TEST(SplitInsertionLines, CrLfOnly) {
  using V = std::vector<std::string>;
  struct Case {
    std::string text;
    V lines;
  };
  // A final CR LF ends the last line and opens no further one, so two pairs give two empty lines,
  // not three. In "A\r\r\nB" only the second CR pairs with the LF; the first stays in the text.
  const Case cases[] = {
      {"", {}},
      {"A", {"A"}},
      {"A\r\nB", {"A", "B"}},
      {"A\r\nB\r\n", {"A", "B"}},
      {"A\r\n\r\nB", {"A", "", "B"}},
      {"\r\n", {""}},
      {"\r\n\r\n", {"", ""}},
      {"A\rB\nC", {"A\rB\nC"}},
      {"A\r", {"A\r"}},
      {"\r", {"\r"}},
      {"A\r\r\nB", {"A\r", "B"}},
      {"A\n\r\nB\r\r", {"A\n", "B\r\r"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Split(c.text), c.lines) << c.text;
}

// Progress counts characters, line ends included: "A\r\nB" is 4. Empty text makes no progress call
// at all.
TEST(SplitInsertionLines, WalksTheCharactersAndFinishesWithoutRedraw) {
  testing::ProgressRecorder walk;
  SplitInsertionLines("A\r\nB", &walk);
  EXPECT_EQ(walk.Log(), "Begin 4, At 4, Finish");
  testing::ProgressRecorder untouched;
  SplitInsertionLines("", &untouched);
  EXPECT_EQ(untouched.Log(), "");
}

struct InsertionCase {
  std::string source;
  std::vector<int> ticked;  // 1-based line numbers
  std::string before, after, result;
};

// On the panel's lines, and on the source as the batch tool runs it; the two
// must agree.
std::string Insert(const InsertionCase& c) {
  // Ticks are sized by the cut lines, so a case may name only lines from 1 to that count: "A|B|"
  // has two, and a 3 would write out of bounds.
  const auto lines = Split(c.source);
  std::vector<bool> ticks(lines.size());
  for (const int line : c.ticked) ticks[static_cast<std::size_t>(line - 1)] = true;
  OperationInputs inputs;
  inputs.beforeText = c.before;
  inputs.afterText = c.after;
  inputs.ticked = ticks;
  const std::string fromSource = RunOperation(OperationId::InsertLines, c.source, inputs).text;
  const std::string fromLines = InsertLines(lines, ticks, c.before, c.after);
  EXPECT_EQ(fromSource, fromLines) << c.source;
  return fromLines;
}

TEST(InsertLines, Table) {
  const InsertionCase cases[] = {
      {Lines("%|N1 G00 X0|N2 G01 X10|M30"),
       {3},
       "M00",
       "M01",
       Lines("%|N1 G00 X0|N2 M00|N2 G01 X10|N2 M01|M30")},
      {Lines("%|N1 G00 X0|M30"), {1}, "G90", "", Lines("N0 G90|%|N1 G00 X0|M30")},
      {Lines("A|B"), {2}, "", "M30", Lines("A|B|N1 M30")},
      {Lines("A|B"), {}, "X", "Y", Lines("A|B")},
      {Lines("A||B"), {2}, "X", "", Lines("A|N1 X||B")},
      {Lines("A|B|"), {}, "X", "", Lines("A|B")},
      {Lines("A|B|"), {2}, "", "Y", Lines("A|B|N1 Y")},
      // An empty last line, cut from the CR LF at the very end.
      {Lines("A||"), {2}, "X", "", Lines("A|N1 X|")},
      {Lines("|"), {}, "X", "", Lines("")},
      {Lines("A|B|C"), {1, 3}, "(", ")", Lines("N0 (|A|N0 )|B|N2 (|C|N2 )")},
      // Texts are inserted as given: blanks, case and line ends kept.
      {"A", {1}, " g1\r\n", "", "N0  g1\r\n\r\nA"},
      {"", {}, "X", "Y", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Insert(c), c.result) << c.source;
}

// Tick 32768 lies just past the signed 16-bit range. The size is 40000 lines of 4 bytes, less the
// final CR LF, plus three CR LF and texts of 4, 8 and 8 bytes.
TEST(InsertLines, EveryLineCanBeTickedAndNumbersGrow) {
  std::vector<std::string> lines(40000, "G1");
  std::vector<bool> ticks(lines.size());
  ticks[9] = ticks[32768] = ticks[39999] = true;
  const std::string result = InsertLines(lines, ticks, "B", "");
  EXPECT_NE(result.find("\r\nN9 B\r\nG1\r\n"), std::string::npos);
  EXPECT_NE(result.find("\r\nN32768 B\r\nG1\r\n"), std::string::npos);
  EXPECT_EQ(result.substr(result.size() - 14), "\r\nN39999 B\r\nG1");
  EXPECT_EQ(result.size(), 40000 * 4 - 2 + 3 * 2 + 4 + 8 + 8);
}

// Lines beyond the end of the tick list count as unticked, so B gets nothing. Progress here counts
// lines, not characters.
TEST(InsertLines, ShortTickListAndProgress) {
  testing::ProgressRecorder walk;
  EXPECT_EQ(InsertLines({"A", "B"}, {true}, "X", "", &walk), Lines("N0 X|A|B"));
  EXPECT_EQ(walk.Log(), "Begin 2, At 2, Finish");
  testing::ProgressRecorder untouched;
  EXPECT_EQ(InsertLines({}, {}, "X", "Y", &untouched), "");
  EXPECT_EQ(untouched.Log(), "");
}

}  // namespace
}  // namespace stankopis::core
