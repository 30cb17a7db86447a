// replace, insert and scale in the batch tool, with outputs worked out by hand
// from the rules of the window's input boxes and panels.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../common/same_lines.h"
#include "cli_test_support.h"

namespace {

namespace fs = std::filesystem;

using namespace stankopis::cli_testing;

// Runs the editing operations of the tool on short programs and compares the result byte for byte
// with text worked out by hand. Most tests are tables: a row holds the arguments, the program
// given on standard input and the output expected, and ExpectOutputs or a loop of the test's own
// runs them. With --raw the program's blanks and line ends are not tidied, so a row shows the
// operation alone; without it the result is also trimmed and saved with CR LF. Tests on files
// check as well that a refused run leaves its input as it was.
class CliEditOps : public CliTest {
 protected:
  struct Case {
    std::vector<std::string> arguments;
    std::string input, output;
  };
  void ExpectOutputs(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
      const Outcome outcome = Run(c.arguments, c.input);
      EXPECT_EQ(outcome.status, 0) << c.arguments[0] << " " << c.input << ": " << outcome.err;
      EXPECT_EQ(outcome.out, c.output) << c.arguments[0] << " " << c.input;
    }
  }
};

// The search ignores case and the new text goes in as capitals, while text around a match keeps
// its case: the bytes \xE2\xE5\xF2 stay as they are. A match inside a longer word counts, so G10
// becomes G010. Inserted text is not searched again: each A of "AAA" turns into two, which gives
// six and then stops. An empty --with deletes the match.
TEST_F(CliEditOps, ReplaceAsTheInputBoxesDo) {
  // Arguments are UTF-8; the program and the result stay Windows-1251.
  ExpectOutputs({
      {{"replace", "--raw", "--find", "g1", "--with", "g01"},
       "G1 X10\r\ng1 Y5 G10",
       "G01 X10\r\nG01 Y5 G010"},
      {{"replace", "--raw", "--find=A", "--with=aa"}, "AAA", "AAAAAA"},
      {{"replace", "--raw", "--find", "G1 ", "--with", ""}, "G1 X1 g1 Y1", "X1 Y1"},
      {{"replace", "--raw", "--find", "при", "--with", "мир"},
       "\xEF\xF0\xE8\xE2\xE5\xF2 \xCF\xD0\xC8",
       "\xCC\xC8\xD0\xE2\xE5\xF2 \xCC\xC8\xD0"},
      {{"replace", "--find", "x", "--with", "y"}, "  X1 \nx2\n", "Y1\r\nY2\r\n"},
  });
}

// Ticks count lines from 1, and an inserted line is numbered one less than its tick: tick 3 gives
// N2, tick 1 gives N0. The number does not come from the program, whose own lines are not
// renumbered, so N2 can stand three times in a row. A tick past the end, such as 9 in a program of
// three lines, is passed over without an error.
TEST_F(CliEditOps, InsertAsThePanelDoes) {
  ExpectOutputs({
      {{"insert", "--raw", "--tick", "3", "--before", "M00", "--after", "M01"},
       "%\r\nN1 G00 X0\r\nN2 G01 X10\r\nM30",
       "%\r\nN1 G00 X0\r\nN2 M00\r\nN2 G01 X10\r\nN2 M01\r\nM30"},
      {{"insert", "--raw", "--tick", "1,3,9", "--before", "(до)"},
       "A\r\nB\r\nC\r\n",
       "N0 (\xE4\xEE)\r\nA\r\nB\r\nN2 (\xE4\xEE)\r\nC"},
      {{"insert", "--raw", "--tick=2", "--after=M30"}, "A\r\nB", "A\r\nB\r\nN1 M30"},
      // Saved as the editor saves: CR LF behind the last line.
      {{"insert", "--tick", "1", "--before", "G90"}, "X1\nX2\n", "N0 G90\r\nX1\r\nX2\r\n"},
  });
}

// Coordinates are divided, while N10 and G01 stay. Without --divisor, and with a divisor of 0, the
// division is by 100: X123 gives X1.23 and X100 gives X1. In the chain the scaling runs on x12
// first, giving x120, and the replacement then makes the letter a capital.
TEST_F(CliEditOps, ScaleAsTheDivisorPanelDoes) {
  ExpectOutputs({
      {{"scale", "--raw", "--divisor", "100"}, "N10 G01 X100 Y-250 Z0.5", "N10 G01 X1 Y-2.5 Z0.005"},
      {{"scale", "--raw"}, "X123", "X1.23"},
      {{"scale", "--raw", "--divisor", ".001"}, "X1.5 I-0.25", "X1500 I-250"},
      {{"scale", "--raw", "--divisor", "-5"}, "X10", "X2"},
      {{"scale", "--raw", "--divisor", "2.5"}, "X123", "X49.2"},
      {{"scale", "--raw", "--divisor", "0"}, "X100", "X1"},
      {{"scale,replace", "--raw", "--divisor", ".1", "--find", "x", "--with", "x"}, "x12 Y1", "X120 Y10"},
  });
}

TEST_F(CliEditOps, ScaleKeepsEveryDigitAndLeavesComments) {
  ExpectOutputs({
      // A power of ten moves the point.
      {{"scale", "--raw", "--divisor", "1"}, "X123456.789", "X123456.789"},
      {{"scale", "--raw", "--divisor", ".001"}, "Y12345.6789", "Y12345678.9"},
      {{"scale", "--raw", "--divisor", "100"}, "Z-0.0986 X1.500", "Z-0.000986 X0.015"},
      {{"scale", "--raw", "--divisor", "0,001"},
       "X" + std::string(30, '7') + ".5",
       "X" + std::string(30, '7') + "500"},
      // Any other divisor: max(7, the digits as written) significant digits, ties to even.
      {{"scale", "--raw", "--divisor", "3"},
       "X10 Y123456.789 Z1.0000000000",
       "X3.333333 Y41152.263 Z0.33333333333"},
      {{"scale", "--raw", "--divisor", "2"}, "X9999999 Y9999997 Z1234567", "X5000000 Y4999998 Z617283.5"},
      {{"scale", "--raw", "--divisor", "2,5"}, "X123 I1", "X49.2 I0.4"},
      {{"scale", "--raw", "--divisor", "7"}, "X12345678 J1.500", "X1763668.3 J0.2142857"},
      // The text inside comments stays byte for byte.
      {{"scale", "--raw", "--divisor", "10"},
       "(MSG,X10 Load) X10 ;Z5 Y5\r\n(open Y10\r\nY10",
       "(MSG,X10 Load) X1 ;Z5 Y5\r\n(open Y10\r\nY1"},
      {{"scale", "--raw", "--divisor", "10"}, "X10(Z10)Y10", "X1(Z10)Y1"},
  });
}

// The sign of a divisor is dropped as the divisor box drops it, and said once
// a run, however many files it scales.
TEST_F(CliEditOps, ADroppedDivisorSignIsTold) {
  // The message shows the divisor as it is used: "-5" and "-5.0" both give 5. A divisor of "-0"
  // has no message, because zero is replaced by 100 and X10 becomes X0.1.
  const std::string told = "stankopis-cli: Знак делителя не учитывается: деление на 5\n";
  const struct {
    std::vector<std::string> arguments;
    std::string err, out;
  } cases[] = {
      {{"scale", "--raw", "--divisor", "-5"}, told, "X2"},
      {{"scale", "--raw", "--divisor=-5"}, told, "X2"},
      {{"zeros,scale", "--raw", "--divisor", "-5.0"}, told, "X2"},
      {{"scale", "--raw", "--divisor", "5"}, "", "X2"},
      {{"scale", "--raw", "--divisor", "-0"}, "", "X0.1"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = Run(c.arguments, "X10");
    EXPECT_EQ(outcome.status, 0) << c.arguments.back();
    EXPECT_EQ(outcome.err, c.err) << c.arguments.back();
    EXPECT_EQ(outcome.out, c.out) << c.arguments.back();
  }
  // The messages are compared whole, so a second copy for the second file would fail the test. Y4
  // in the last file shows that the dropped sign holds for it too.
  const fs::path a = File("a.nc", "X10\r\n"), b = File("b.nc", "Y20\r\n");
  const Outcome both = Run({"scale", "--divisor", "-5", "--in-place", a.string(), b.string()});
  EXPECT_EQ(both.status, 0);
  EXPECT_EQ(both.err, told);
  EXPECT_EQ(ReadAll(b), "Y4\r\n");
}

// Zeros, plus signs, spaces and scaling leave comments as they stand; with
// --in-comments they rewrite them as they rewrite the rest.
TEST_F(CliEditOps, CommentsLeftAloneUnlessInComments) {
  // Each row is run twice on the same input: "leaving" is the result without --in-comments and
  // "changing" the result with it. Rows without a comment expect the same text both times. In the
  // last row 1.50 loses its end zero, but Y2.0 keeps the one right behind the point.
  const struct {
    std::vector<std::string> arguments;
    std::string input, leaving, changing;
  } cases[] = {
      {{"spaces"},
       "G90G0X1(MSG,Load tool #1)\r\nG1X2",
       "G90 G0 X1(MSG,Load tool #1)\r\nG1 X2",
       "G90 G0 X1( MSG, Load tool #1)\r\nG1 X2"},
      // A letter right behind ")" gets its blank; ";" runs to the line's end,
      // an unclosed "(" too, and a lone CR or LF does not end it.
      {{"spaces"},
       "(T1)G1;tool x\r\n(open x\rz\nq\r\nX1",
       "(T1) G1;tool x\r\n(open x\rz\nq\r\nX1",
       "( T1) G1; tool x\r\n( open x\r z\n q\r\nX1"},
      // No blank at a line's start: a spaced program stays as it is.
      {{"spaces"},
       "G90 G0 X1\r\nG1 X2 Y3\r\nM30\r\n",
       "G90 G0 X1\r\nG1 X2 Y3\r\nM30\r\n",
       "G90 G0 X1\r\nG1 X2 Y3\r\nM30\r\n"},
      {{"spaces"}, "G90\r\nG1X1\r\n\r\nm30", "G90\r\nG1 X1\r\n\r\nm30", "G90\r\nG1 X1\r\n\r\nm30"},
      {{"plus"},
       "(A+B) X+1 ;+2\r\n(open+1\r\nY+3",
       "(A+B) X1 ;+2\r\n(open+1\r\nY3",
       "(AB) X1 ;2\r\n(open1\r\nY3"},
      {{"zeros"},
       "X01.50(T01 D0.50)Y0020;S0100\r\nM030",
       "X1.5(T01 D0.50)Y20;S0100\r\nM030",
       "X1.5(T1 D0.5)Y20;S100\r\nM030"},
      {{"scale", "--divisor", "10"},
       "(X 20 Y30 Z5.5) X20 ;X20\r\nY30",
       "(X 20 Y30 Z5.5) X2 ;X20\r\nY3",
       "(X 2 Y3 Z0.55) X2 ;X2\r\nY3"},
      {{"zeros,plus,spaces"},
       "N010G01X+01.50(A+B 0.50)\r\nY+02.0",
       "N10 G01 X1.5(A+B 0.50)\r\nY2.0",
       "N10 G01 X1.5( AB 0.5)\r\nY2.0"},
  };
  for (const auto& c : cases) {
    for (const bool changing : {false, true}) {
      std::vector<std::string> arguments = c.arguments;
      arguments.push_back("--raw");
      if (changing) arguments.push_back("--in-comments");
      const Outcome outcome = Run(arguments, c.input);
      EXPECT_EQ(outcome.status, 0) << c.arguments[0] << " " << c.input << ": " << outcome.err;
      EXPECT_EQ(outcome.out, changing ? c.changing : c.leaving) << c.arguments[0] << " " << c.input;
    }
  }
  // Only these operations take it.
  const Outcome refused = Run({"replace", "--find", "X", "--with", "Y", "--in-comments"}, "X1");
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("--in-comments"), std::string::npos) << refused.err;
}

// A power of ten only moves the point, so nothing may be rounded away on the trip: X1.5 divided by
// .001 is X1500, and divided by 1000 it is X1.5 again. The result is held against a division by 1
// and not against the source, since scaling also drops end zeros such as those of X1.500.
TEST_F(CliEditOps, EveryPresetThenItsInverseGivesBackTheCorpus) {
  const fs::path folder = STANKOPIS_CORPUS_DIR;
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no corpus at " << folder;
  std::string corpus;
  // The order in which the folder is walked is unspecified, but it does not matter: both sides of
  // the comparison come from this one joined text. The CR LF behind each file keeps its last line,
  // or an unclosed comment there, from running into the next file.
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().filename() != "README.md")
      corpus += ReadAll(entry.path()) + "\r\n";
  const fs::path source = File("corpus.nc", corpus), there = dir_ / "there.nc", back = dir_ / "back.nc";
  // Divided by 1 every number is written as scaling writes it, its value unchanged.
  const Outcome plain = Run({"scale", "--raw", "--divisor", "1", source});
  ASSERT_EQ(plain.status, 0) << plain.err;
  const std::pair<const char*, const char*> presets[] = {{".001", "1000"}, {".01", "100"}, {".1", "10"},
                                                         {"10", ".1"},     {"100", ".01"}, {"1000", ".001"}};
  for (const auto& [divisor, inverse] : presets) {
    // This must stop the test on failure: the next run would otherwise read the there.nc left by
    // the preset before.
    ASSERT_EQ(Run({"scale", "--raw", "--divisor", divisor, "-o", there, source}).status, 0) << divisor;
    ASSERT_EQ(Run({"scale", "--raw", "--divisor", inverse, "-o", back, there}).status, 0) << inverse;
    EXPECT_TRUE(stankopis::testing_common::SameLines(plain.out, ReadAll(back)))
        << divisor << " then " << inverse;
  }
}

// The euro sign exists in Windows-1251 and the Chinese character does not, so the message must
// name the second alone. The byte \xFF cannot occur in UTF-8 at all. Inserting needs text in at
// least one of its two fields, and empty values count as not given. Tick 0 is refused because
// lines count from 1.
TEST_F(CliEditOps, UsageErrors) {
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"insert", "--tick", "1"}, "Необходимо заполнить поля для вставки."},
      {{"insert", "--tick", "1", "--before", "", "--after", ""}, "Необходимо заполнить поля для вставки."},
      {{"insert", "--tick", "0", "--before", "X"}, "--tick"},
      {{"insert", "--tick", "1,,2", "--before", "X"}, "--tick"},
      {{"insert", "--tick", "1x", "--before", "X"}, "--tick"},
      {{"insert", "--before", "X"}, "--tick"},
      {{"insert", "--tick", "1", "--after", "€ 中"}, "«中» в значении --after"},
      {{"replace", "--find", "", "--with", "X"}, "--find"},
      {{"replace", "--find", "X"}, "--with"},
      {{"replace", "--find", "中", "--with", "X"}, "«中» в значении --find"},
      {{"replace", "--find", "X", "--with", "\xFF"}, "значение --with не текст UTF-8"},
      {{"scale", "--find", "X"}, "--find"},
  };
  const fs::path file = File("part.nc", "X1\n");
  for (const auto& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back(file);
    const Outcome outcome = Run(arguments);
    EXPECT_EQ(outcome.status, 2) << c.arguments[0] << " " << c.message;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "");
  }
  // One file serves all the rows, so this single check covers every refused run.
  EXPECT_EQ(ReadAll(file), "X1\n");
}

// The second run finds X100 still in the source, which shows that -o left the input alone. Without
// --raw both results end in CR LF though the input has a bare LF.
TEST_F(CliEditOps, InPlaceAndOutputFile) {
  const fs::path source = File("part.nc", "X100 Y-250\n"), out = dir_ / "out.nc";
  Outcome outcome = Run({"scale", "-o", out, source});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(ReadAll(out), "X1 Y-2.5\r\n");
  outcome = Run({"replace", "--find", "y", "--with", "z", "--in-place", source});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(ReadAll(source), "X100 Z-250\r\n");
}

}  // namespace
