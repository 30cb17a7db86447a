// "stankopis-cli sum": the report lines and the listing of the sum check.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "cli_test_support.h"

namespace {

namespace fs = std::filesystem;
using stankopis::cli_testing::RunCli;

fs::path Program(const std::string& name, const std::string& bytes) {
  // ctest runs each case as a process of its own, side by side: the process
  // id keeps two cases from writing the same file.
  const fs::path path = fs::temp_directory_path() / (std::to_string(::getpid()) + "-" + name);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// "Сумма " and "Всего " in Windows-1251.
const std::string kTotal = "\xD1\xF3\xEC\xEC\xE0 ";
const std::string kCount = "\xC2\xF1\xE5\xE3\xEE ";
const std::string kBlocks = "\xCA\xE0\xE4\xF0\xEE\xE2";  // "Кадров"

TEST(CliSum, RawGivesReportLinesThenListing) {
  const fs::path file =
      Program("stankopis-sum-raw.nc", "%\r\nN1 X10 Y5 X0.006\r\nN2 Z-2\rX0.006\r\nN3 X-10 Y-5 Z2\r\nM30");
  EXPECT_EQ(RunCli({"sum", "--raw", file}).out, kTotal + "X= .012\r\n" + kTotal + "Y= 0\r\n" + kTotal +
                                                    "Z= 0\r\n" + kCount + "X- 4\r\n" + kCount + "Y- 2\r\n" +
                                                    kCount + "Z- 2\r\n" +
                                                    "X .006,Y 5,Z 0\r\nX .006,Y 0,Z-2\r\nX-10,Y-5,Z 2\r\n");
  fs::remove(file);
}

TEST(CliSum, ProgramFileReadAsTheEditorOpensIt) {
  // LF line ends and blanks around lines, as the editor's reading undoes them.
  const fs::path file = Program("stankopis-sum.nc", "  N1 X1.5  \nN2 Y-2\n");
  const std::string out = RunCli({"sum", file}).out;
  EXPECT_EQ(out, kTotal + "X= 1.5\r\n" + kTotal + "Y=-2\r\n" + kTotal + "Z= 0\r\n" + kCount + "X- 1\r\n" +
                     kCount + "Y- 1\r\n" + kCount + "Z- 0\r\n" + "X 1.5,Y 0,Z 0\r\nX 0,Y-2,Z 0\r\n\r\n");
  fs::remove(file);

  // No words at all: zero sums and counts, no listing.
  const fs::path empty = Program("stankopis-sum-empty.nc", "");
  EXPECT_EQ(RunCli({"sum", "--raw", empty}).out, kTotal + "X= 0\r\n" + kTotal + "Y= 0\r\n" + kTotal +
                                                     "Z= 0\r\n" + kCount + "X- 0\r\n" + kCount + "Y- 0\r\n" +
                                                     kCount + "Z- 0\r\n");
  fs::remove(empty);
}

}  // namespace

namespace {

// "Кадров в абсолютных координатах (G90): " in Windows-1251.
const std::string kAbsoluteBlocks =
    "\xCA\xE0\xE4\xF0\xEE\xE2 \xE2 \xE0\xE1\xF1\xEE\xEB\xFE\xF2\xED\xFB\xF5 "
    "\xEA\xEE\xEE\xF0\xE4\xE8\xED\xE0\xF2\xE0\xF5 (G90): ";

TEST(CliSum, AbsoluteProgramEndsWhereItStarted) {
  const fs::path file = Program("stankopis-sum-abs.nc",
                                "%\r\nO0001\r\nN10 G90 X+050.00 Y -0.25\r\nN20 X0 Y0 (X 99)\r\nM30\r\n");
  EXPECT_EQ(RunCli({"sum", "--raw", file}).out, kTotal + "X= 0\r\n" + kTotal + "Y= 0\r\n" + kTotal +
                                                    "Z= 0\r\n" + kCount + "X- 2\r\n" + kCount + "Y- 2\r\n" +
                                                    kCount + "Z- 0\r\n" + kAbsoluteBlocks + "2\r\n" +
                                                    "X 50,Y-.25,Z 0\r\nX-50,Y .25,Z 0\r\n");
  fs::remove(file);
}

TEST(CliModes, IncrementalAndAbsolute) {
  const struct {
    const char* operation;
    std::string program, result, notice;
  } cases[] = {
      {"incremental", "G90 X10. Y+5.500\nX12.25 Y5.5 (X0)\n", "G91 X10.0 Y5.5\r\nX2.25 Y0.0 (X0)\r\n", ""},
      {"absolute", "G91 X10\nX-2.5\n", "G90 X10\r\nX7.5\r\n", ""},
      {"incremental", "G90 X10\nG28 Y0\nX5\n", "G91 X10\r\nG90\r\nG28 Y0\r\nG91\r\nX-5\r\n", "G28"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    const fs::path file = Program("stankopis-modes.nc", c.program);
    const auto outcome = RunCli({c.operation, file});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, c.result);
    if (c.notice.empty()) {
      EXPECT_EQ(outcome.err, "");
    } else {
      EXPECT_NE(outcome.err.find(c.notice), std::string::npos) << outcome.err;
      EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1);
    }
    fs::remove(file);
  }
  // There and back again.
  const fs::path file = Program("stankopis-modes-chain.nc", "G90 X1.5 Y2\nX-3 Y2.25\n");
  EXPECT_EQ(RunCli({"incremental,absolute", file}).out,
            "G90 X1.5 Y2\r\nX-3.0 Y2.25\r\n");  // the point came with
  fs::remove(file);
}

TEST(CliSum, ProgramsWithoutBlockNumbers) {
  const struct {
    std::string program, listing;
  } cases[] = {
      // Without an N outside comments every line with an X, Y or Z word outside its comments is a block.
      {"G90\r\nG00 X10 Y5\r\n(N1 X7)\r\nZ-2\r\nY\r\nM30", "X 10,Y 5,Z 0\r\nX 0,Y 0,Z-2\r\nX 0,Y 0,Z 0\r\n"},
      {"G91 X1\r\n\r\nX2 ;N5\r\nM30 (X9)", "X 1,Y 0,Z 0\r\nX 2,Y 0,Z 0\r\n"},
      {"%\r\nM30", ""},
      // An N anywhere is read as before: lines before the first N are no blocks.
      {"X1\r\nX2\r\nN1 X3\r\nX4", "X 3,Y 0,Z 0\r\nX 4,Y 0,Z 0\r\n"},
      {"X1\r\nX2 N7\r\nX4", "X 0,Y 0,Z 0\r\nX 4,Y 0,Z 0\r\n"},
      {"X1\r\nX2\r\nn1 X3", "X 1,Y 0,Z 0\r\nX 2,Y 0,Z 0\r\nX 3,Y 0,Z 0\r\n"},
      // G92 sets positions and moves nothing; the words still count.
      {"G90\r\nG92 X10 Y10\r\nG00 X20 Y20", "X 0,Y 0,Z 0\r\nX 10,Y 10,Z 0\r\n"},
      {"G91\r\nG92 X10 Z\r\nX5\r\nG90 X10", "X 0,Y 0,Z 0\r\nX 5,Y 0,Z 0\r\nX-5,Y 0,Z 0\r\n"},
      {"G90\r\nG28 X10\r\nX20", "X 10,Y 0,Z 0\r\nX 10,Y 0,Z 0\r\n"},
  };
  for (const auto& c : cases) {
    const fs::path file = Program("stankopis-sum-no-n.nc", c.program);
    const std::string out = RunCli({"sum", "--raw", file}).out;
    // The report's six lines, a seventh for absolute blocks ("Кадров ..."), then the listing.
    std::size_t reportEnd = 0;
    for (int line = 0; line < 6; ++line) reportEnd = out.find("\r\n", reportEnd) + 2;
    if (out.compare(reportEnd, 6, kBlocks) == 0) reportEnd = out.find("\r\n", reportEnd) + 2;
    EXPECT_EQ(out.substr(reportEnd), c.listing) << c.program;
  }
  // The report's G90 line follows the blocks of a program without numbers.
  const fs::path file = Program("stankopis-sum-no-n.nc", "G91 X1\r\nG90 X2\r\nX3\r\nM30");
  EXPECT_NE(RunCli({"sum", "--raw", file})
                .out.find(kBlocks + " \xE2 \xE0\xE1\xF1\xEE\xEB\xFE\xF2\xED\xFB\xF5 "
                                    "\xEA\xEE\xEE\xF0\xE4\xE8\xED\xE0\xF2\xE0\xF5 (G90): 2\r\n"),
            std::string::npos);
}

// G92 moves nothing: the sums are of what the tool moved, 5 + 1 and 1.
TEST(CliSum, G92CountsItsWordsAndAddsNothing) {
  const fs::path file = Program("stankopis-sum-g92.nc", "G91 X5\r\nG92 X10 Y-3\r\nX1 Y1\r\n");
  const std::string out = RunCli({"sum", "--raw", file}).out;
  EXPECT_EQ(out.substr(0, out.find(kCount + "Z")), kTotal + "X= 6\r\n" + kTotal + "Y= 1\r\n" + kTotal +
                                                       "Z= 0\r\n" + kCount + "X- 3\r\n" + kCount +
                                                       "Y- 2\r\n");
}

TEST(CliSum, EveryCorpusProgramWithoutNumbersIsListed) {
  const fs::path folder = STANKOPIS_CORPUS_DIR;
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no corpus at " << folder;
  int programs = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file() || entry.path().filename() == "README.md") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An N outside comments, read as the scan reads them.
    bool numbered = false, comment = false, toLineEnd = false;
    for (std::size_t k = 0; k < bytes.size() && !numbered; ++k) {
      const char c = bytes[k];
      if (c == '\n' || (c == '\r' && k + 1 < bytes.size() && bytes[k + 1] == '\n'))
        comment = toLineEnd = false;
      else if (comment && !toLineEnd && c == ')')
        comment = false;
      else if (!comment && (c == '(' || c == ';'))
        comment = true, toLineEnd = c == ';';
      else if (!comment && c == 'N')
        numbered = true;
    }
    if (numbered) continue;
    ++programs;
    const std::string out = RunCli({"sum", entry.path()}).out;
    // Behind the report, a listing line "X..,Y..,Z.." for each block.
    EXPECT_NE(out.find("\r\nX"), std::string::npos) << entry.path();
    EXPECT_NE(out.find(",Y"), std::string::npos) << entry.path();
  }
  EXPECT_GT(programs, 0);
}

}  // namespace
