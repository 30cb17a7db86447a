#include <gtest/gtest.h>

#include <random>

#include "core/text/code_page.h"
#include "core/text/program_reader.h"
#include "reference.h"

using namespace stankopis::core;

TEST(ParseProgram, LinesTrimmedCountedAndJoined) {
  struct Case {
    std::string bytes;
    std::string text;
    std::int32_t count;
  };
  const Case cases[] = {
      {"A,B\r\nC\r\n", "A,B\r\nC", 2},  // commas are ordinary characters
      {"  N10 G01  \r\n", "N10 G01", 1},
      {"\"N1 X1,Y2\"\r\n", "\"N1 X1,Y2\"", 1},
      {"\r\n\r\nN1\r\n", "N1", 3},  // leading empty lines counted, not kept
      {"N1\r\n\r\nN2", "N1\r\n\r\nN2", 3},
      {"N1\r\nN2", "N1\r\nN2", 2},          // no final line end
      {"N1\nN2\n", "N1\r\nN2", 2},          // LF only
      {"N1\rN2\r", "N1\r\nN2", 2},          // CR only
      {"N1\r\r\nN2\r\r\n", "N1\r\nN2", 2},  // CR CR LF is one line end
      {"N1\r\r\r\nN2", "N1\r\nN2", 2},
      {"N1\r\rN2", "N1\r\n\r\nN2", 3},  // CRs without an LF end a line each
      {"N1\r\r\n\nN2", "N1\r\n\r\nN2", 3},
      {"\r\r\nN1", "N1", 2},
      {"CYCLE81(10,0,2,-5)\n,R2.\n", "CYCLE81(10,0,2,-5)\r\n,R2.", 2},
      {"", "", 0},
      {"   ", "", 1},
      {"\tX1 \n", "\tX1", 1},
      {std::string("A\0B\n", 4), std::string("A\0B", 3), 1},
  };
  for (const Case& c : cases) {
    const ProgramText program = ParseProgram(c.bytes);
    EXPECT_EQ(program.text, c.text) << c.bytes;
    EXPECT_EQ(program.lineCount, c.count) << c.bytes;
  }
}

TEST(ParseProgram, CountsBeyondSixteenBits) {
  std::string bytes;
  for (int i = 0; i < 1'000'000; ++i) bytes += "X1\n";
  EXPECT_EQ(ParseProgram(bytes).lineCount, 1'000'000);
}

TEST(ParseProgram, LongRunsOfCarriageReturns) {
  const std::string crs(1'000'000, '\r');
  EXPECT_EQ(ParseProgram("N1" + crs + "\nN2").lineCount, 2);
  EXPECT_EQ(ParseProgram("N1" + crs + "N2").lineCount, 1'000'001);
}

TEST(ParseProgram, SavedTextReadsBack) {
  const std::string text = "%\r\nN1 G01 X10,R2.\r\n\r\nN2 (A \"B\")";
  EXPECT_EQ(ProgramFileBytes(text), text + "\r\n");
  EXPECT_EQ(ParseProgram(ProgramFileBytes(text)).text, text);
}

// The text and the count agree with the plain reader in reference/ on every
// mix of line ends, blanks and leading empty lines.
TEST(ParseProgram, AgreesWithThePlainReader) {
  std::mt19937 random(17);
  const std::string pieces[] = {"\r\n", "\r", "\n", "\r\r\n", " ", "N1", "X", ","};
  for (int round = 0; round < 5000; ++round) {
    std::string bytes;
    const auto length = random() % 24;
    for (std::size_t k = 0; k < length; ++k) bytes += pieces[random() % std::size(pieces)];
    const ProgramText got = ParseProgram(bytes);
    const ProgramText expected = stankopis::reference::ParseProgram(bytes);
    ASSERT_EQ(got.text, expected.text) << stankopis::core::EscapedUtf8(bytes);
    ASSERT_EQ(got.lineCount, expected.lineCount) << stankopis::core::EscapedUtf8(bytes);
  }
}
