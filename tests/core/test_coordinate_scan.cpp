/*
 * Checks the scan that sums X, Y and Z words and lists a row of increments per block, and the line
 * splitter beside it. Scan starts each text from fresh sums and Rows reads a listing back into
 * floats, so tables can compare rows, sum texts and counts. Hand-written cases fix the rules;
 * ReferenceScan, a second and simpler implementation, then stands against the scan on random text
 * and corpus programs, with a tolerance for rounding in the rows. Further tests cover
 * SumCoordinates, the progress calls, and ListedLineStarts with ListedLine.
 */
#include "core/operations/coordinate_scan.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/text/number_text.h"
#include "core/text/program_reader.h"
#include "progress_recorder.h"

namespace stankopis::core {
namespace {

using Row = std::array<float, 3>;

struct Scanned {
  ScanSums sums;
  ScanOutput out;
};

// The sums are value-fresh for each call, so no position or count leaks from one case into the
// next.
Scanned Scan(std::string_view text) {
  Scanned s;
  s.out = ScanCoordinates(text, s.sums);
  return s;
}

// The listing's lines "X<x>,Y<y>,Z<z>" read back: single precision, seven
// digits, reads back as itself.
std::vector<Row> Rows(std::string_view listing) {
  std::vector<Row> rows;
  for (std::size_t start = 0; start < listing.size();) {
    // The min turns npos into the listing's size for a last line without CR LF; start then passes
    // the size and the loop ends.
    const std::size_t end = std::min(listing.find("\r\n", start), listing.size());
    const std::string_view line = listing.substr(start, end - start);
    Row row{};
    for (std::size_t a = 0; a < 3; ++a) {
      const std::size_t at = line.find("XYZ"[a]);
      // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
      // function that returns one; hence the test for npos again below.
      EXPECT_NE(at, std::string_view::npos) << line;
      // The text handed over runs on to the end of the line, as in " 10,Y 5,Z 0", so this counts
      // on TextValue skipping the blank and stopping at the comma.
      if (at != std::string_view::npos) row[a] = ToSingle(TextValue(line.substr(at + 1)));
    }
    rows.push_back(row);
    start = end + 2;
  }
  return rows;
}

struct ScanCase {
  const char* text;
  std::vector<Row> blocks;
  // Sums are compared as text: a blank stands in the sign's place when the sum is not negative,
  // and no zero stands before the point, so 0.012 is " .012".
  std::array<const char*, 3> sums;
  // Counts are of words, not of blocks: two X words in one block count 2, and a word outside the
  // blocks counts as well.
  std::array<std::int32_t, 3> counts;
};

// In the second case X5 before N10 is summed but not listed, x1 and X2 share a row that shows 2,
// and the empty line closes the blocks. Z4 behind it is therefore summed only, and N20 opens a row
// of zeros. X gives 5 + 1 + 2 = 8 with a count of 3.
TEST(ScanCoordinates, BlocksCountsAndExactSums) {
  const std::vector<ScanCase> cases = {
      {"%\r\nN1 G00 X10 Y5\r\nN2 G01 Z-2\r\nN3 X-10 Y-5 Z2\r\nM30",
       {{10, 5, 0}, {0, 0, -2}, {-10, -5, 2}},
       {" 0", " 0", " 0"},
       {2, 2, 2}},
      {"G91 X5\r\nN10 x1 X2\r\nY3\r\n\r\nZ4\r\nN20",
       {{2, 0, 0}, {0, 3, 0}, {0, 0, 0}},
       {" 8", " 3", " 4"},
       {3, 1, 1}},
      {"N1 G01 X10.5 Y-3", {{10.5f, -3, 0}}, {" 10.5", "-3", " 0"}, {1, 1, 0}},
      {"N1 X+5 Z1.2.3", {{5, 0, 1.2f}}, {" 5", " 0", " 1.2"}, {1, 0, 1}},
      {"N1 X1 n2 Y2\r\nN3 Y4 N4 X5", {{1, 2, 0}, {5, 0, 0}}, {" 6", " 6", " 0"}, {2, 2, 0}},
      {"N1 X10\rN2 Y5", {{0, 5, 0}}, {" 10", " 5", " 0"}, {1, 1, 0}},
      // Rounding each partial sum to two decimals would give .02 here.
      {"N1 X0.006\r\nN2 X0.006", {{0.006f, 0, 0}, {0.006f, 0, 0}}, {" .012", " 0", " 0"}, {2, 0, 0}},
      {"", {}, {" 0", " 0", " 0"}, {0, 0, 0}},
      // Without an N every line with a word is a block; with one, the blocks start there.
      {"X1 Y2 Z3\r\nX-4", {{1, 2, 3}, {-4, 0, 0}}, {"-3", " 2", " 3"}, {2, 1, 1}},
      {"X1\r\n\r\n(N2) Y\r\nM30 ;N\r\nZ2", {{1, 0, 0}, {0, 0, 0}, {0, 0, 2}}, {" 1", " 0", " 2"}, {1, 1, 1}},
      {"X1\r\nX2\r\nN3 X3\r\nX4", {{3, 0, 0}, {4, 0, 0}}, {" 10", " 0", " 0"}, {4, 0, 0}},
      {"X1\r\nY2 N3\r\n\r\nX4", {{0, 0, 0}}, {" 5", " 2", " 0"}, {2, 1, 0}},
      // G92 names positions and moves nothing; G28 moves as before.
      {"G90\r\nG92 X10 Y10\r\nG00 X20 Y20", {{0, 0, 0}, {10, 10, 0}}, {" 20", " 20", " 0"}, {2, 2, 0}},
      {"X5\r\nG092.0 X1 Y Z-2\r\nX1 Z1", {{5, 0, 0}, {0, 0, 0}, {1, 0, 1}}, {" 2", " 0", "-1"}, {3, 1, 2}},
      {"G90 X5\r\nG28 X1\r\nG92.1 X3", {{5, 0, 0}, {-4, 0, 0}, {2, 0, 0}}, {" 3", " 0", " 0"}, {3, 0, 0}},
      {"N1 X", {{0, 0, 0}}, {" 0", " 0", " 0"}, {1, 0, 0}},
      {"N1 X-.5 Y--5 Z.", {{-0.5f, 0.0f, 0}}, {"-.5", " 0", " 0"}, {1, 1, 1}},
      {"N1 X1 N2\r\nN3", {{0, 0, 0}, {0, 0, 0}}, {" 1", " 0", " 0"}, {1, 0, 0}},
      {"n1 X1\r\nN2 X2\r\n% X3\r\n\r\nY4\r\nN5",
       {{2, 0, 0}, {3, 0, 0}, {0, 0, 0}},
       {" 6", " 4", " 0"},
       {3, 1, 0}},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.text);
    const Scanned s = Scan(c.text);
    // The floats are compared for equality, which works because the expected values are the
    // singles nearest to the same decimals.
    EXPECT_EQ(Rows(s.out.listing), c.blocks);
    EXPECT_EQ(s.sums.sumX.Text(), c.sums[0]);
    EXPECT_EQ(s.sums.sumY.Text(), c.sums[1]);
    EXPECT_EQ(s.sums.sumZ.Text(), c.sums[2]);
    EXPECT_EQ(s.sums.countX, c.counts[0]);
    EXPECT_EQ(s.sums.countY, c.counts[1]);
    EXPECT_EQ(s.sums.countZ, c.counts[2]);
  }
}

// Signs, blanks, comments and absolute lines, with the absolute blocks counted.
TEST(ScanCoordinates, SignsBlanksCommentsAndModes) {
  // For "N1 X5 G90 X7" both words are absolute: X5 moves 5 and X7 moves 2, so the row shows 2. X10
  // then moves 3, and two increments of 1 bring the sum to 12, over five words and two absolute
  // blocks.
  const struct {
    const char* text;
    std::vector<Row> blocks;
    std::array<const char*, 3> sums;
    std::array<std::int32_t, 3> counts;
    // Counts listed rows in absolute mode, so a line that holds only G90 adds nothing unless it is
    // itself a block.
    std::int64_t absoluteBlocks;
  } cases[] = {
      // A program that returns to zero in absolute words.
      {"%\r\nO0001\r\nN10 G90 X+050.00 Y -0.25\r\nN20 X50.5 Z-1\r\nN30 X0 Y0 Z0",
       {{50, -0.25f, 0}, {0.5f, 0, -1}, {-50.5f, 0.25f, 1}},
       {" 0", " 0", " 0"},
       {3, 2, 2},
       3},
      {"N1 X +5 Y  -2 Z", {{5, -2, 0}}, {" 5", "-2", " 0"}, {1, 1, 1}, 0},
      {"N1 X+ Y+-3", {{0, -3, 0}}, {" 0", "-3", " 0"}, {1, 1, 0}, 0},
      // Comments hold neither words nor blocks nor mode words.
      {"(MACHINE: X 100)\r\nN1 X1 (N2 X5 G90) Y2 ; Z7 G90\r\nN3 X2 (open X9",
       {{1, 2, 0}, {2, 0, 0}},
       {" 3", " 2", " 0"},
       {2, 1, 0},
       0},
      // The line with G90 is absolute as a whole; later lines follow it. A
      // block takes its last word's increment.
      {"N1 X5 G90 X7\r\nN2 X10\r\nN3 G91 X1\r\nN4 X1",
       {{2, 0, 0}, {3, 0, 0}, {1, 0, 0}, {1, 0, 0}},
       {" 12", " 0", " 0"},
       {5, 0, 0},
       2},
      {"G90\r\nN1 X10 Y\r\nN2 X Y5\r\nN3 X-.5",
       {{10, 0, 0}, {0, 5, 0}, {-10.5f, 0, 0}},
       {"-.5", " 5", " 0"},
       {3, 2, 0},
       3},
      // G090 and g90 are G90; G90.1 and G9 are other codes.
      {"g090 N1 X4\r\nN2 G90.1 G91.1 X5", {{4, 0, 0}, {1, 0, 0}}, {" 5", " 0", " 0"}, {2, 0, 0}, 2},
      {"G90.0 N1 X4\r\nG9 N2 X4", {{4, 0, 0}, {0, 0, 0}}, {" 4", " 0", " 0"}, {2, 0, 0}, 2},
      {"G 91 G90 N1 X0.1\r\nN2 X0.3", {{0.1f, 0, 0}, {0.2f, 0, 0}}, {" .3", " 0", " 0"}, {2, 0, 0}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Scanned s = Scan(c.text);
    EXPECT_EQ(Rows(s.out.listing), c.blocks);
    EXPECT_EQ(s.sums.sumX.Text(), c.sums[0]);
    EXPECT_EQ(s.sums.sumY.Text(), c.sums[1]);
    EXPECT_EQ(s.sums.sumZ.Text(), c.sums[2]);
    EXPECT_EQ((std::array<std::int32_t, 3>{s.sums.countX, s.sums.countY, s.sums.countZ}), c.counts);
    EXPECT_EQ(s.sums.absoluteBlocks, c.absoluteBlocks);
  }
}

TEST(ScanCoordinates, ReportNamesTheAbsoluteBlocks) {
  const std::string blocks =
      "\xCA\xE0\xE4\xF0\xEE\xE2 \xE2 \xE0\xE1\xF1\xEE\xEB\xFE\xF2\xED\xFB\xF5 "
      "\xEA\xEE\xEE\xF0\xE4\xE8\xED\xE0\xF2\xE0\xF5 (G90): ";
  // The G90 line comes before the first N and is no block, and the N3 line is back in G91, which
  // leaves N1 and N2 to count.
  const Scanned absolute = Scan("G90\r\nN1 X1\r\nN2 X2\r\nG91 N3 X1");
  const std::vector<std::string> lines = SumReportLines(absolute.sums);
  // Three sums and three counts make six lines; the seventh appears only when there are absolute
  // blocks, as the last check of this test shows.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[6], blocks + "2");
  // The report has no separator behind its last line, so the text from the last CR LF on is that
  // separator and the seventh line.
  EXPECT_EQ(SumReport(absolute.sums, "\r\n").substr(SumReport(absolute.sums, "\r\n").rfind("\r\n")),
            "\r\n" + blocks + "2");
  EXPECT_EQ(SumReportLines(Scan("N1 X1\r\n\r\nG90 X2").sums).size(), 6u);  // no absolute block
}

TEST(ScanCoordinates, SumsAreExactDecimals) {
  std::string thousand;
  // Neither 0.004 nor 0.1 has an exact binary form, so a thousand additions in floating point
  // could drift from 4 and -100.
  for (int i = 0; i < 1000; ++i) thousand += "N" + std::to_string(i) + " X0.004 Y-0.1\r\n";
  std::string tenths;
  for (int i = 0; i < 10; ++i) tenths += "X.1 ";
  // 38 nines are the widest whole number of the 38 digits up to which a sum stays exact; adding it
  // to itself needs 39.
  const std::string wide(38, '9');
  const struct {
    std::string text;
    const char* sumX;
    // Whether the sum was kept in decimal throughout. Once false, the text comes from a double, as
    // with " 2E+38".
    bool exact;
  } cases[] = {
      {thousand, " 4", true},
      {tenths, " 1", true},
      {"X0.004 X0.004", " .008", true},
      {"X1.25 X-1.2500 X000.0000001", " .0000001", true},
      {"X" + wide + " X-" + wide, " 0", true},
      {"X12345678901234567890.5 X.5", " 12345678901234567891", true},
      {"X0.00000000000000000000000000000000000001", " .00000000000000000000000000000000000001", true},
      // Beyond 38 digits the sum goes on in double precision.
      {"X" + wide + " X" + wide, " 2E+38", false},
      {"X1 X.000000000000000000000000000000000000001", " 1", false},
      // Trailing zeros add no decimal place, however many a short number has.
      {"X1.00000000000000 X123456789012345678901234567890", " 123456789012345678901234567891", true},
      {"X1.0000000000000000 X123456789012345678901234567890", " 123456789012345678901234567891", true},
  };
  for (const auto& c : cases) {
    // The trace is cut to 60 characters, since the first case alone runs to a thousand lines.
    SCOPED_TRACE(c.text.substr(0, 60));
    const Scanned s = Scan(c.text);
    EXPECT_EQ(s.sums.sumX.Text(), c.sumX);
    EXPECT_EQ(s.sums.sumX.exact, c.exact);
  }
  EXPECT_EQ(Scan(thousand).sums.sumY.Text(), "-100");
}

TEST(ScanCoordinates, ListingAndReport) {
  const Scanned s = Scan("%\r\nN1 G00 X10 Y5\r\nN2 G01 Z-2\r\nN3 X-10 Y-5 Z2\r\nM30");
  // Each figure has a place for its sign, blank when not negative, and each row ends in CR LF, the
  // last one included.
  EXPECT_EQ(s.out.listing, "X 10,Y 5,Z 0\r\nX 0,Y 0,Z-2\r\nX-10,Y-5,Z 2\r\n");
  const std::string total = "\xD1\xF3\xEC\xEC\xE0 ";  // Windows-1251
  const std::string count = "\xC2\xF1\xE5\xE3\xEE ";
  // Without a given separator the report's lines are parted by a lone CR, not by CR LF, and
  // nothing follows the last one.
  EXPECT_EQ(s.out.report, total + "X= 0\r" + total + "Y= 0\r" + total + "Z= 0\r" + count + "X- 2\r" + count +
                              "Y- 2\r" + count + "Z- 2");
  EXPECT_EQ(SumReport(s.sums), s.out.report);

  // "1/3" is read up to the slash and gives 1, so the X sum is 1 + 2147483648. The report shows
  // that in full, while the listing, at seven digits of single precision, writes 2.147484E+09.
  const Scanned mixed = Scan("N1 X1/3 Y-0.25 Z1234567.8\r\nN2 Y0 X2147483648");
  EXPECT_EQ(mixed.out.listing, "X 1,Y-.25,Z 1234568\r\nX 2.147484E+09,Y 0,Z 0\r\n");
  // The 14 characters are "X=", the sign's blank, ten digits and the CR.
  EXPECT_EQ(mixed.out.report.substr(0, total.size() + 14), total + "X= 2147483649\r");
  EXPECT_NE(mixed.out.report.find(total + "Y=-.25\r"), std::string::npos);

  // Y with the program's sign, though the viewer's table holds it as drawn.
  EXPECT_EQ(Scan("X1 Y2 Z3").out.listing, "X 1,Y 2,Z 3\r\n");
  // The only axis word stands in a comment, so no line becomes a block and the listing is empty.
  EXPECT_EQ(Scan("G90 (X1)\r\nM30").out.listing, "");
  // The G90 line counts the absolute blocks of a program without numbers too.
  EXPECT_EQ(Scan("G91 X1\r\nG90 X2\r\nX3").out.report.substr(s.out.report.size()),
            "\r\xCA\xE0\xE4\xF0\xEE\xE2 \xE2 \xE0\xE1\xF1\xEE\xEB\xFE\xF2\xED\xFB\xF5 "
            "\xEA\xEE\xEE\xF0\xE4\xE8\xED\xE0\xF2\xE0\xF5 (G90): 2");
}

// A G92 line says where the tool stands: the report sums what moved, the
// positions stay those of the program.
TEST(ScanCoordinates, ReportSumsWhatMovedNotWhatG92Renamed) {
  const struct {
    const char* text;
    // In the second case X goes to 2, is renamed to 0, moves to 1, is renamed to -4 and moves to
    // -5. The renamings add up to -2 - 5 = -7, and -5 + 7 = 2 is what moved.
    std::array<const char*, 3> moved, positions;
  } cases[] = {
      {"G90 X1 Y1\r\nG92 X5 Z3\r\nX7", {" 3", " 1", " 0"}, {" 7", " 1", " 3"}},
      {"G91 X2\r\nG92 X0\r\nX1\r\nG92 X-4 Y.5\r\nX-1", {" 2", " 0", " 0"}, {"-5", " .5", " 0"}},
      // G92 without a number renames nothing; G92.1 is no G92.
      {"G90 X1\r\nG92 X\r\nG92.1 X3", {" 3", " 0", " 0"}, {" 3", " 0", " 0"}},
  };
  const std::string total = "\xD1\xF3\xEC\xEC\xE0 ";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Scanned s = Scan(c.text);
    const std::vector<std::string> report = SumReportLines(s.sums);
    // The first three report lines are the sums in the order X, Y, Z, so the index picks both the
    // line and its letter.
    for (std::size_t a = 0; a < 3; ++a) EXPECT_EQ(report[a], total + "XYZ"[a] + "=" + c.moved[a]);
    EXPECT_EQ(s.sums.sumX.Text(), c.positions[0]);
    EXPECT_EQ(s.sums.sumY.Text(), c.positions[1]);
    EXPECT_EQ(s.sums.sumZ.Text(), c.positions[2]);
  }
}

TEST(ScanCoordinates, OddBytesAndHugeRunsDoNotFail) {
  std::string binary;
  // 37 is odd, so the products modulo 256 run through every byte value, 16 times over in 4096
  // steps.
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 37) & 0xFF);
  // The length is given because the literal holds zero bytes, at which a plain C string would end;
  // 6 takes in its terminating zero too.
  const Scanned b = Scan(std::string("N\0X\0Y", 6) + binary);
  // The N at the very start opens a block whatever the bytes behind it hold, so at least one row
  // must come out.
  EXPECT_GE(Rows(b.out.listing).size(), 1u);

  const std::string huge = "N1 X" + std::string(1'000'000, '9') + " Y-" + std::string(500'000, '9') +
                           "\r\nN2 Z." + std::string(1'000'000, '0') + "1";
  const Scanned h = Scan(huge);
  // A million nines are held at the largest single instead of turning into infinity, and a one
  // behind a million zeros is listed as 0.
  EXPECT_EQ(h.out.listing, "X 3.402823E+38,Y-3.402823E+38,Z 0\r\nX 0,Y 0,Z 0\r\n");
  EXPECT_FALSE(h.sums.sumX.exact);
  EXPECT_FALSE(h.sums.sumZ.exact);
  // However long its digits, the run is one word and must not be counted in parts.
  EXPECT_EQ(h.sums.countX, 1);

  // A number text that runs to the end of the text keeps its value.
  EXPECT_EQ(Scan("N1 Z-2.5").out.listing, "X 0,Y 0,Z-2.5\r\n");
}

// The listing copies a number of an incremental line where NumberText would
// write it as it stands, and writes it from its single where it would not:
// either way the figure is NumberText's.
TEST(ScanCoordinates, ListedFiguresAreNumberTextsOfTheirSingles) {
  std::vector<std::string> numbers = {
      "+000.037", "-.5",        "100.000",   "5.",       "1234567",    "12345678",  "9999999",   "9999999.5",
      ".1234567", ".12345678",  ".0001",     ".0009765", ".0009766",   ".0009999",  ".00097656", ".000976562",
      ".00001",   ".000012345", "0.0001234", "1000000.", "-0000.0500", "3.1415926", "99999.99",  "0.9999999"};
  // A fixed seed gives the same numbers on each run, so a failure can be repeated.
  std::mt19937 random(11);
  for (int k = 0; k < 100000; ++k) {
    std::string number = random() % 3 == 0 ? "-" : "";
    number.append(random() % 3, '0');
    const int digits = 1 + static_cast<int>(random() % 9);
    // The point falls from -4 to digits. With three digits, 1 gives "d.dd", -2 gives ".00ddd", and
    // 3 writes no point, since the loop below stops at d = 2.
    const int point = static_cast<int>(random() % (digits + 5)) - 4;  // below 0: zeros behind the point
    if (point <= 0) number += "." + std::string(static_cast<std::size_t>(-point), '0');
    for (int d = 0; d < digits; ++d) {
      if (d == point && point > 0) number += '.';
      // The first digit is never 0, so the leading zeros are just those added on purpose and the
      // count of significant digits is known.
      number += static_cast<char>('0' + (d == 0 ? 1 + random() % 9 : random() % 10));
    }
    // Behind a point these zeros change nothing; without one they make the number ten or a hundred
    // times larger.
    number.append(random() % 3, '0');
    numbers.push_back(number);
  }
  std::string text, expected;
  for (const std::string& number : numbers) {
    text += "X" + number + "\r\n";
    // The text has no N and no mode word, so each line is an incremental block of its own and its
    // X figure is the number itself.
    expected += "X" + NumberText(ToSingle(TextValue(number))) + ",Y 0,Z 0\r\n";
  }
  const std::string listing = Scan(text).out.listing;
  // Equal sizes are asserted first, so that the offsets found in the listing also lie within the
  // expected text.
  ASSERT_EQ(listing.size(), expected.size());
  for (std::size_t at = 0, k = 0; at < listing.size(); ++k) {
    const std::size_t end = listing.find("\r\n", at) + 2;
    // Comparing row by row names the number that differs, where comparing the two whole texts
    // would print megabytes. The index k stays in step because each number gave one line.
    ASSERT_EQ(listing.substr(at, end - at), expected.substr(at, end - at)) << numbers[k];
    at = end;
  }
}

// The sums alone, read a piece of whole lines at a time, are the scan's.
TEST(SumCoordinates, TheScansSumsWithoutItsListing) {
  // The text mixes words before the first N, G92 lines, N only in a comment, and G90 lines
  // followed by G91, so mode, position and renamed amounts all have to survive the seams.
  std::string text = "X1 Y2\r\nN1 X.5";
  for (int line = 0; line < 120000; ++line)
    text += line % 1000 == 0  ? "\r\nG92 X" + std::to_string(line) + " (N" + std::to_string(line) + ")"
            : line % 777 == 0 ? "\r\nG90 N" + std::to_string(line) + " X1.25 Y-.5\r\nG91"
                              : "\r\nN" + std::to_string(line) + " X.001 Y-0.02 Z3";
  // More than 2 MiB makes at least three pieces, so the state is carried over at least two seams.
  ASSERT_GT(text.size(), 2u << 20);  // pieces of 1 MiB
  // Next to the long text stand one that ends in CR LF, where an empty last line follows, and an
  // empty one.
  for (const std::string_view program :
       {std::string_view(text), std::string_view("N1 X1\r\n"), std::string_view()}) {
    const Scanned s = Scan(program);
    const ScanSums alone = SumCoordinates(program);
    EXPECT_EQ(SumReport(alone), s.out.report);
    // The report shows what moved; these compare the positions, which differ from it after a G92.
    EXPECT_EQ(alone.sumX.Text(), s.sums.sumX.Text());
    EXPECT_EQ(alone.sumY.Text(), s.sums.sumY.Text());
  }
}

TEST(ScanCoordinates, BothWalksReportTheWholeTextAndFinishWithoutRedraw) {
  const struct {
    const char* text;
    // The figures are byte counts with the CR LF included: "N1 X1\r\nN2" is 5 + 2 + 2 = 9. An
    // empty text gets Begin and Finish but no At.
    const char* log;
  } cases[] = {
      {"N1 X10 Y5", "Begin 9, At 9, Finish"},
      {"", "Begin 0, Finish"},
      {"N1 X1\r\nN2", "Begin 9, At 9, Finish"},
      {"X1", "Begin 2, At 2, Finish"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ScanSums sums;
    // Each walk has its own recorder, so both logs can be held to the same expected text.
    testing::ProgressRecorder scan, split;
    ScanCoordinates(c.text, sums, &scan);
    EXPECT_EQ(scan.Log(), c.log);
    ListedLineStarts(c.text, &split);
    EXPECT_EQ(split.Log(), c.log);
  }
}

// Only CR LF ends a line here: lone CRs and LFs stay inside their entry, an empty line between two
// CR LFs is kept, and a final CR LF opens no further entry.
TEST(ListedLines, EveryLineWithoutItsCrLf) {
  const struct {
    std::string text;
    std::vector<std::string> entries;
  } cases[] = {
      {"%\r\nO0001\r\nN1 X10\r\nN2 Y10\r\n%", {"%", "O0001", "N1 X10", "N2 Y10", "%"}},
      {"N1\r\n\r\n%x\r\nN2\r\n", {"N1", "", "%x", "N2"}},
      {"N1\rX\nY\r\n%\r", {"N1\rX\nY", "%\r"}},
      {"a\r\n\r\n", {"a", ""}},
      {std::string("N1\0\xFF\r\nN2", 8), {std::string("N1\0\xFF", 4), "N2"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<std::size_t> starts = ListedLineStarts(c.text);
    std::vector<std::string> entries;
    for (std::size_t k = 0; k < starts.size(); ++k) entries.emplace_back(ListedLine(c.text, starts, k));
    EXPECT_EQ(entries, c.entries);
    // An index one past the last line must give an empty text; for the empty program this is
    // already index 0.
    EXPECT_EQ(ListedLine(c.text, starts, starts.size()), "");
  }
  // Lines of every length, so that CR LFs fall on each place of the 64-byte
  // blocks they are searched in, one split across two, beside lone CRs and LFs.
  std::string text;
  std::vector<std::size_t> expected;
  for (int k = 0; k < 300; ++k) {
    expected.push_back(text.size());
    // Lengths go from 0 to 69 bytes, beyond one 64-byte block. In a line of CRs only the last CR
    // before the LF belongs to the line end, so the search must not stop at the first.
    text.append(static_cast<std::size_t>(k % 70), k % 3 == 0 ? '\r' : k % 3 == 1 ? '\n' : 'X');
    text += "\r\n";
  }
  text += "\r";
  // A single byte behind the last CR LF, even a lone CR, is a line of its own and needs its start.
  expected.push_back(text.size() - 1);
  EXPECT_EQ(ListedLineStarts(text), expected);
  // Starts of a longer text give what of each line lies in the shorter one.
  const std::vector<std::size_t> starts = ListedLineStarts("N10 X1\r\nN20 Y2\r\n");
  // The starts are 0 and 8. In the ten-byte text the second line holds what is left, "N2"; in
  // "N10" its start lies past the end, which must give an empty line.
  EXPECT_EQ(ListedLine("N10 X1\r\nN2", starts, 1), "N2");
  EXPECT_EQ(ListedLine("N10", starts, 1), "");
}

// A plain reference scan, one position at a time with value lists and
// positions in double precision, to hold the one-pass ScanCoordinates against
// on arbitrary text.
struct Reference {
  // Rows and counts are kept but no sums, as positions in double precision could not match the
  // exact decimals.
  std::vector<Row> blocks;
  std::array<std::int32_t, 3> counts{};
  std::int64_t absoluteBlocks = 0;
};

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

// The line's mode from its G words outside comments: 'a', 'i' or 0; and
// whether it has a G92.
char ReferenceMode(const std::string& line, bool& origin) {
  // A later mode word overwrites an earlier one, so "G 91 G90" makes the line absolute.
  char mode = 0;
  origin = false;
  for (std::size_t p = 0; p < line.size(); ++p) {
    // A "(" without its ")" runs to the end of the line, which also ends the outer loop.
    if (line[p] == '(') {
      while (p < line.size() && line[p] != ')') ++p;
    } else if (line[p] == ';') {
      break;
    } else if (line[p] == 'G' || line[p] == 'g') {
      std::size_t q = p + 1;
      while (q < line.size() && line[q] == ' ') ++q;
      std::string digits;
      while (q < line.size() && IsDigitChar(line[q])) digits += line[q++];
      // Zeros behind the point leave the code as it is, so G90.0 is G90, while G90.1 sets this and
      // counts as neither mode nor origin.
      bool fraction = false;
      if (q < line.size() && line[q] == '.')
        for (++q; q < line.size() && IsDigitChar(line[q]); ++q) fraction |= line[q] != '0';
      while (digits.size() > 1 && digits[0] == '0') digits.erase(0, 1);
      // Compared after leading zeros are gone, so "090" matches as well; "9" does not.
      if (!fraction && digits == "90") mode = 'a';
      if (!fraction && digits == "91") mode = 'i';
      if (!fraction && digits == "92") origin = true;
    }
  }
  return mode;
}

Reference ReferenceScan(const std::string& t) {
  Reference r;
  std::array<std::vector<float>, 3> values;
  // The position is kept across lines and modes, because a G90 word behind incremental ones is
  // measured from where they led.
  std::array<double, 3> position{};
  bool has[3] = {}, hasN = false, inBlocks = false, absolute = false;
  auto axisOf = [](char c) {
    switch (c) {
      case 'X':
      case 'x':
        return 0;
      case 'Y':
      case 'y':
        return 1;
      case 'Z':
      case 'z':
        return 2;
      default:
        return -1;
    }
  };
  // A plus is not among these: one is skipped in front of the number, and any later one ends it.
  auto isNumber = [](char c) { return IsDigitChar(c) || c == '-' || c == '.'; };
  // Whether the program has an N outside comments, found first.
  bool numbered = false;
  // This pass has to be complete before the first row, since an N near the end of the program
  // already changes how the lines before it are listed.
  for (std::size_t p = 0; p < t.size() && !numbered; ++p) {
    if (t[p] == '(' || t[p] == ';') {
      const std::size_t lineEnd = std::min(t.find("\r\n", p), t.size());
      // A "(" comment ends at its ")" or at the line's CR LF, whichever comes first; p then rests
      // on that byte, which is no N.
      p = t[p] == '(' ? std::min(t.find(')', p), lineEnd) : lineEnd;
      if (p == std::string::npos || p >= t.size()) break;
    }
    numbered = t[p] == 'N';
  }
  // Called once at the end of each line. back() is only reached for an axis whose flag is set, and
  // so never on an empty list.
  auto record = [&] {
    if (!numbered) {
      if (has[0] || has[1] || has[2]) {
        r.blocks.push_back({has[0] ? values[0].back() : 0.0f, has[1] ? values[1].back() : 0.0f,
                            has[2] ? values[2].back() : 0.0f});
        if (absolute) ++r.absoluteBlocks;
      }
      return;
    }
    if (!inBlocks) return;
    if (!has[0] && !has[1] && !has[2] && !hasN) {
      // A line without word or N ends the blocks and gives no row itself; the next N opens them
      // again.
      inBlocks = false;
      return;
    }
    r.blocks.push_back({has[0] ? values[0].back() : 0.0f, has[1] ? values[1].back() : 0.0f,
                        has[2] ? values[2].back() : 0.0f});
    if (absolute) ++r.absoluteBlocks;
  };
  std::vector<std::string> lines;
  for (std::size_t start = 0;;) {
    const std::size_t end = t.find("\r\n", start);
    lines.push_back(t.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 2;
  }
  for (const std::string& line : lines) {
    bool origin = false;
    // Taken from the whole line beforehand, so a G90 behind a word applies to that word too; a
    // line without a mode word leaves the mode alone.
    if (const char mode = ReferenceMode(line, origin)) absolute = mode == 'a';
    const std::size_t n = line.size();
    for (std::size_t p = 0; p < n; ++p) {
      const char c = line[p];
      if (c == '(') {
        while (p < n && line[p] != ')') ++p;
      } else if (c == ';') {
        break;
      } else if (const int a = axisOf(c); a >= 0) {
        has[a] = true;
        std::size_t q = p + 1;
        while (q < n && line[q] == ' ') ++q;
        if (q < n && line[q] == '+') ++q;
        // From here on blanks and one plus are behind: "X +5" leaves "5" and "X+-3" leaves "-3".
        const std::size_t begin = q;
        while (q < n && isNumber(line[q])) ++q;
        const std::string number = line.substr(begin, q - begin);
        const double value = TextValue(number);
        double& at = position[static_cast<std::size_t>(a)];
        std::size_t lead = number.rfind('-', 0) == 0 ? 1 : 0;
        if (lead < number.size() && number[lead] == '.') ++lead;
        // A position is only set by a number with a digit behind an optional minus and point:
        // "-.5" has one, while "--5", "." and an empty text have none.
        const bool digit = lead < number.size() && IsDigitChar(number[lead]);
        double increment = value;
        if (origin) {
          // A G92 word moves nothing but is still pushed as 0, so it counts as a word and makes
          // its line a block.
          increment = 0.0;
          if (digit) at = value;
        } else if (absolute) {
          // A word without a number in absolute mode stays where it is; taking its value of 0
          // would send the axis to zero.
          increment = digit ? value - at : 0.0;
          if (digit) at = value;
        } else {
          at += value;
        }
        values[static_cast<std::size_t>(a)].push_back(ToSingle(increment));
        // The loop's own ++p then lands on the first byte behind the number, which may be the next
        // axis letter.
        p = q - 1;
      } else if (c == 'N') {
        // Only the flags are cleared, not the value lists, so words before an N drop out of the
        // row but remain in the counts.
        has[0] = has[1] = has[2] = false;
        inBlocks = hasN = true;
      }
    }
    record();
    has[0] = has[1] = has[2] = hasN = false;
  }
  for (std::size_t a = 0; a < 3; ++a) {
    // Each axis word pushed one value, so the list's length is the word count.
    r.counts[a] = static_cast<std::int32_t>(values[a].size());
  }
  return r;
}

// Rows equal but for the last place of single precision, where the exact
// decimal difference and the double one round apart.
void ExpectNearRows(const std::vector<Row>& actual, const std::vector<Row>& expected) {
  // A failed ASSERT leaves this function only; the calling test goes on with its counts. The size
  // must hold before the loop indexes both vectors.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i)
    for (std::size_t a = 0; a < 3; ++a)
      ASSERT_NEAR(actual[i][a], expected[i][a], 1e-6 * (1 + std::abs(expected[i][a])))
          << "block " << i + 1 << " axis " << a;
}

TEST(ScanCoordinates, AgreesWithThePositionWalkOnRandomText) {
  // Characters are drawn singly, so CR and LF come alone as well as in pairs. Repeated letters,
  // blanks and G9 make blocks, line ends and mode words more frequent.
  const std::string alphabet = "NNXYZxyzn0123456789-..+  %\r\n\r\n\r\nG9G9();";
  std::mt19937 random(4);
  for (int round = 0; round < 3000; ++round) {
    // Lengths run from 0 to 59, so empty texts are tried too.
    std::string text(random() % 60, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    SCOPED_TRACE(text);
    const Scanned s = Scan(text);
    const Reference r = ReferenceScan(text);
    ExpectNearRows(Rows(s.out.listing), r.blocks);
    // Counts are whole numbers without rounding and must agree exactly, unlike the rows.
    ASSERT_EQ((std::array<std::int32_t, 3>{s.sums.countX, s.sums.countY, s.sums.countZ}), r.counts);
    ASSERT_EQ(s.sums.absoluteBlocks, r.absoluteBlocks);
  }
}

TEST(ScanCoordinates, CorpusPrograms) {
  const std::filesystem::path dir(STANKOPIS_CORPUS_DIR);
  // The corpus may be absent on a machine; the test is then skipped, not failed.
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no corpus at " << dir;
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
    SCOPED_TRACE(entry.path().string());
    // Opened in binary, so that the line ends reach ParseProgram as they stand in the file.
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The scan splits at CR LF only, so the bytes pass through ParseProgram first, as a file with
    // lone LFs would otherwise be one long line.
    const std::string text = ParseProgram(bytes).text;
    const Scanned s = Scan(text);
    ++files;

    // The sum's text and its running double must tell the same value, within a margin that grows
    // with the sum since the double gathers rounding errors.
    for (const DecimalSum* sum : {&s.sums.sumX, &s.sums.sumY, &s.sums.sumZ})
      EXPECT_NEAR(TextValue(sum->Text()), sum->approx, 1e-6 * (1 + std::abs(sum->approx)));

    // Larger programs skip the reference walk, which copies each line and stores each value; their
    // sums are still checked above.
    if (text.size() < 300'000) {
      const Reference r = ReferenceScan(text);
      ExpectNearRows(Rows(s.out.listing), r.blocks);
      EXPECT_EQ((std::array<std::int32_t, 3>{s.sums.countX, s.sums.countY, s.sums.countZ}), r.counts);
      EXPECT_EQ(s.sums.absoluteBlocks, r.absoluteBlocks);
    }
  }
  // A corpus directory without any program would otherwise pass with nothing checked.
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace stankopis::core
