// "stankopis-cli sum": the report lines and the listing of the sum check.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cli_test_support.h"

namespace {

namespace fs = std::filesystem;
using stankopis::cli_testing::RunCli;

fs::path Program(const std::string& name, const std::string& bytes) {
  const fs::path path = fs::temp_directory_path() / name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// "Сумма " and "Всего " in Windows-1251.
const std::string kTotal = "\xD1\xF3\xEC\xEC\xE0 ";
const std::string kCount = "\xC2\xF1\xE5\xE3\xEE ";

TEST(CliSum, RawGivesReportLinesThenListing) {
  const fs::path file =
      Program("stankopis-sum-raw.nc", "%\r\nN1 X10 Y5 X0.006\r\nN2 Z-2\rX0.006\r\nN3 X-10 Y-5 Z2\r\nM30");
  EXPECT_EQ(RunCli({"sum", "--raw", file}).out, kTotal + "X= .012\r\n" + kTotal + "Y= 0\r\n" + kTotal +
                                                    "Z= 0\r\n" + kCount + "X- 4\r\n" + kCount + "Y- 2\r\n" +
                                                    kCount + "Z- 2\r\n" +
                                                    "X .006,Y-5,Z 0\r\nX .006,Y 0,Z-2\r\nX-10,Y 5,Z 2\r\n");
  fs::remove(file);
}

TEST(CliSum, ProgramFileReadAsTheEditorOpensIt) {
  // LF line ends and blanks around lines, as the editor's reading undoes them.
  const fs::path file = Program("stankopis-sum.nc", "  N1 X1.5  \nN2 Y-2\n");
  const std::string out = RunCli({"sum", file}).out;
  EXPECT_EQ(out, kTotal + "X= 1.5\r\n" + kTotal + "Y=-2\r\n" + kTotal + "Z= 0\r\n" + kCount + "X- 1\r\n" +
                     kCount + "Y- 1\r\n" + kCount + "Z- 0\r\n" + "X 1.5,Y 0,Z 0\r\nX 0,Y 2,Z 0\r\n\r\n");
  fs::remove(file);

  // No words at all: zero sums and counts, no listing.
  const fs::path empty = Program("stankopis-sum-empty.nc", "");
  EXPECT_EQ(RunCli({"sum", "--raw", empty}).out, kTotal + "X= 0\r\n" + kTotal + "Y= 0\r\n" + kTotal +
                                                     "Z= 0\r\n" + kCount + "X- 0\r\n" + kCount + "Y- 0\r\n" +
                                                     kCount + "Z- 0\r\n");
  fs::remove(empty);
}

}  // namespace
