// The troubles of "compare" end in exit 2 with a Russian message and nothing
// on standard output; the differences themselves are in golden/.

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sstream>

#include "cli_test_support.h"
#include "core/compare/line_compare.h"
#include "core/text/program_reader.h"

namespace {

using namespace stankopis::cli_testing;

// Runs a table of wrong command lines and unreadable inputs through the inherited Run and looks in
// standard error for the text beside each row. The valid a.nc is made first, so a row fails for
// its own reason and not for want of a file.
class CliCompare : public CliTest {};

// The listing of two whole texts, written by the writer the tool streams through.
std::string Unified(const stankopis::core::LineComparison& comparison,
                    const std::vector<std::string_view>& left, const std::vector<std::string_view>& right,
                    std::string_view leftName, std::string_view rightName) {
  std::string out;
  const auto lineOf = [](const std::vector<std::string_view>& lines) {
    return [&lines](std::int64_t i) { return lines[static_cast<std::size_t>(i)]; };
  };
  stankopis::core::WriteUnifiedDifferences(comparison, lineOf(left), lineOf(right), leftName, rightName,
                                           [&out](std::string_view part) {
                                             out.append(part);
                                             return true;
                                           });
  return out;
}

TEST_F(CliCompare, TroubleEndsInExitTwoWithAMessage) {
  const std::string a = File("a.nc", "G1 X1\r\n").string(), missing = (dir_ / "missing.nc").string();
  struct Case {
    std::vector<std::string> arguments;
    // A part of the message is enough; the last two rows look only for the file's name or the
    // program's prefix, not the cause.
    const char* message;
  };
  const Case cases[] = {
      {{"compare", a}, "команде compare нужны два файла"},
      {{"compare", a, a, a}, "команде compare нужны два файла"},
      {{"compare", "-", "-"}, "стандартный ввод можно сравнить только с файлом"},
      {{"compare", "--ignore", "format,spaces", a, a}, "неизвестный пункт сравнения «spaces» в --ignore"},
      {{"compare", "--ignore=", a, a}, "неизвестный пункт сравнения «» в --ignore"},
      {{"compare", "--ignore"}, "параметру --ignore нужно значение"},
      {{"compare", "--raw", a, a}, "неизвестный параметр «--raw» команды compare"},
      {{"compare", a, missing}, "missing.nc: "},
      {{"compare", dir_.string(), a}, "stankopis-cli: "},
  };
  for (const Case& c : cases) {
    // back() needs at least one argument, which holds as each row begins with "compare".
    SCOPED_TRACE(c.arguments.back());
    const Outcome outcome = Run(c.arguments);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
  }
}

// The lines that a unified listing removes and inserts, its two header
// lines left out.
std::pair<int, int> ChangedLines(const std::string& unified) {
  std::istringstream lines(unified);
  std::pair<int, int> counts;
  int number = 0;
  for (std::string line; std::getline(lines, line); ++number) {
    if (number < 2) continue;
    if (line.starts_with("-")) ++counts.first;
    if (line.starts_with("+")) ++counts.second;
  }
  return counts;
}

// The lines are the editor's, a last empty one included: on files whose
// lines the editor keeps as they stand (LF ends, a line end at the end, no
// blanks around, no empty first line) the differences are as many as
// diff --minimal finds, and the listing turns the first file into the second
// with patch.
TEST_F(CliCompare, AgreesWithDiffAndPatchOnGeneratedPairs) {
  if (!fs::exists("/usr/bin/diff") || !fs::exists("/usr/bin/patch")) GTEST_SKIP() << "no diff or patch";
  const char* const kinds[] = {"G1 X1", "G1 X2", "M30", "N5 G0", ""};
  std::mt19937 random(25);
  const auto line = [&] { return std::string(kinds[random() % std::size(kinds)]); };
  std::vector<std::pair<std::string, std::string>> pairs = {
      {"A\nB\n", "A\nB\n\n"}, {"A\nB\n\n\n", "A\nB\n\n"}, {"A\n\n", "A\n\n"}, {"A\n", "B\n\n"}};
  while (pairs.size() < 120) {
    std::vector<std::string> left = {"%"};
    for (int i = 0, n = static_cast<int>(random() % 12); i < n; ++i) left.push_back(line());
    std::vector<std::string> right = left;
    for (int edits = static_cast<int>(random() % 4); edits-- > 0;) {
      const std::size_t at = 1 + random() % right.size();
      if (random() % 2 == 0 && at < right.size())
        right.erase(right.begin() + static_cast<std::ptrdiff_t>(at));
      else
        right.insert(right.begin() + static_cast<std::ptrdiff_t>(at), line());
    }
    std::string a, b;
    for (const std::string& l : left) a += l + "\n";
    for (const std::string& l : right) b += l + "\n";
    pairs.emplace_back(a, b);
  }
  const fs::path a = dir_ / "a.nc", b = dir_ / "b.nc", listing = dir_ / "listing", patched = dir_ / "patched";
  for (const auto& [left, right] : pairs) {
    SCOPED_TRACE(::testing::PrintToString(left) + " / " + ::testing::PrintToString(right));
    WriteAll(a, left);
    WriteAll(b, right);
    const Outcome ours = Run({"compare", a, b});
    const std::string theirs = dir_ / "theirs";
    const int status = std::system(
        ("diff --minimal -u '" + a.string() + "' '" + b.string() + "' > '" + theirs + "'").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(ours.status, WEXITSTATUS(status)) << ours.err;
    EXPECT_EQ(ChangedLines(ours.out), ChangedLines(ReadAll(theirs)));
    if (ours.status != 1) continue;
    WriteAll(listing, ours.out);
    ASSERT_EQ(std::system(
                  ("patch -s -o '" + patched.string() + "' '" + a.string() + "' < '" + listing.string() + "'")
                      .c_str()),
              0);
    EXPECT_EQ(ReadAll(patched), right);
  }
}

// Programs whose lines are shared in the opposite order reach the work limit:
// the tool says so, as the window does, and still lists the differences.
TEST_F(CliCompare, ReachingTheWorkLimitIsSaid) {
  std::string forward, backward;
  for (int i = 0; i < 20000; ++i) {
    forward += "X" + std::to_string(i) + "\n";
    backward += "X" + std::to_string(19999 - i) + "\n";
  }
  const Outcome outcome = Run({"compare", File("a.nc", forward), File("b.nc", backward)});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err,
            "stankopis-cli: Программы почти не имеют общего: сравнение остановлено на пределе, дальше строки "
            "показаны как различные.\n");
  EXPECT_GE(ChangedLines(outcome.out).first, 19999);
}

// The tool reads both programs a piece at a time and keeps no text: what it
// lists is what the comparison of the whole texts lists, with lines longer
// than a piece, line ends of every kind and a CR LF cut by a piece's end,
// from a file and from standard input.
TEST_F(CliCompare, ReadInPiecesListsWhatTheWholeTextsList) {
  std::mt19937 random(27);
  const char* const ends[] = {"\n", "\r\n", "\r", "\r\r\n"};
  std::string left, right;
  for (int line = 0; left.size() < (std::size_t{5} << 20); ++line) {
    std::string text = "N" + std::to_string(line) + " X" + std::to_string(random() % 50);
    if (line == 20000) text.append(std::size_t{3} << 20, 'Y');
    if (line % 1000 == 999)
      text.append(1048576 - left.size() % 1048576 - 1, 'Z');  // a CR LF across a piece end
    const std::string end = ends[random() % std::size(ends)];
    left += text + end;
    if (random() % 50 != 0) right += (random() % 40 == 0 ? text + " M1" : text) + end;
  }
  const fs::path a = File("a.nc", left), b = File("b.nc", right);
  const std::string leftText = stankopis::core::ParseProgram(left).text;
  const std::string rightText = stankopis::core::ParseProgram(right).text;
  const auto leftLines = stankopis::core::SplitLines(leftText),
             rightLines = stankopis::core::SplitLines(rightText);
  const auto comparison = stankopis::core::CompareLineLists(leftLines, rightLines, {});
  ASSERT_FALSE(comparison.Equal());
  EXPECT_TRUE(Run({"compare", a, b}).out ==
              Unified(comparison, leftLines, rightLines, a.string(), b.string()));
  const Outcome piped = Run({"compare", "-", b}, left);
  EXPECT_EQ(piped.status, 1) << piped.err;
  EXPECT_TRUE(piped.out == Unified(comparison, leftLines, rightLines, "-", b.string()));
}

}  // namespace
