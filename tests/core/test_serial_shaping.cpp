/*
 * Runs programs through the send side and raw bytes through the receive side, and compares the
 * outcome byte for byte. On the send side one shaper turns a text into the bytes to transmit, a
 * counter has to foretell the same number of bytes, and two further checks report what should be
 * said before sending: characters the line cannot carry and increments that do not add up to zero.
 * On the receive side a filter that keeps state between calls picks the program out of whatever
 * arrives. Inputs are single-byte text, so one Cyrillic letter is one byte, while the reports are
 * UTF-8.
 */
#include "core/link/serial_shaping.h"

#include <gtest/gtest.h>

#include <string>

namespace stankopis::core {
namespace {

// Line numbers given as firstLine count from 0, unlike those in the reports, which count from 1.
std::string Shaped(std::string_view text, const ShapeOptions& options, std::int64_t firstLine = 0,
                   const std::string& restart = {}) {
  SendShaper shaper(text, options, firstLine, restart);
  std::string out;
  // Next adds to out and returns false at the end, so the empty body still gathers everything
  // sent. Clearing out between calls would leave only the last portion.
  while (shaper.Next(out)) {
  }
  return out;
}

struct ShapeCase {
  const char* what;
  std::string text;
  ShapeOptions options;
  // A std::string, since the leader case begins with NULs: a plain C string would end at the first
  // one and compare as empty.
  std::string sent;
};

TEST(SendShaper, ShapesTheProgramAsTheProfileSays) {
  // The values go by position: block end, NULs before, NULs after, add missing percents, upper
  // case, drop comments and empty lines. Swapping two of the same type still compiles, so a change
  // in the order of the fields has to be followed here by hand.
  const ShapeOptions plain{EndOfBlock::CrLf, 0, 0, false, false, false};
  const ShapeOptions percent{EndOfBlock::CrLf, 0, 0, true, false, false};
  const ShapeOptions lf{EndOfBlock::Lf, 0, 0, true, false, false};
  const ShapeOptions cr{EndOfBlock::Cr, 0, 0, false, false, false};
  const ShapeOptions crcrlf{EndOfBlock::CrCrLf, 0, 0, false, false, false};
  const ShapeOptions leader{EndOfBlock::CrLf, 3, 2, false, false, false};
  const ShapeOptions upper{EndOfBlock::CrLf, 0, 0, false, true, false};
  const ShapeOptions clean{EndOfBlock::CrLf, 0, 0, false, false, true};
  const ShapeOptions cleanPercent{EndOfBlock::CrLf, 0, 0, true, false, true};
  const ShapeCase cases[] = {
      {"as saved", "G1X1\r\nM30", plain, "G1X1\r\nM30\r\n"},
      {"empty last line is a line", "G1\r\n", plain, "G1\r\n\r\n"},
      {"percent added both ends", "G1\r\nM30", percent, "%\r\nG1\r\nM30\r\n%\r\n"},
      {"own percents kept", "%\r\nG1\r\n%", percent, "%\r\nG1\r\n%\r\n"},
      {"only the missing end added", "%\r\nG1", percent, "%\r\nG1\r\n%\r\n"},
      {"percent after blanks counts", "  %O1\r\nG1\r\n %", percent, "  %O1\r\nG1\r\n %\r\n"},
      {"LF", "G1\r\nM30", lf, "%\nG1\nM30\n%\n"},
      {"CR", "G1\r\nM30", cr, "G1\rM30\r"},
      {"CR CR LF", "G1\r\nM30", crcrlf, "G1\r\r\nM30\r\r\n"},
      {"leader and trailer", "G1", leader, std::string(3, '\0') + "G1\r\n" + std::string(2, '\0')},
      {"upper case, Cyrillic too", "g1 x1 (\xe4\xe5\xf2)", upper,
       "G1 X1 (\xc4\xc5\xd2)"
       "\r\n"},
      {"comments and empty lines out", "(head)\r\nG1 X1 (cut) ;end\r\n\r\n   \r\nM30;x", clean,
       "G1 X1\r\nM30\r\n"},
      {"comment inside a word kept apart", "G1(a)X2", clean, "G1X2\r\n"},
      {"percent looked for past comments", "(c)\r\n%\r\nG1\r\n%\r\n(tail)", cleanPercent, "%\r\nG1\r\n%\r\n"},
      {"all comments: only the percents", "(a)\r\n;b", cleanPercent, "%\r\n%\r\n"},
      {"lone CR and LF stay in the block", "G1\rX\nY", plain, "G1\rX\nY\r\n"},
  };
  for (const ShapeCase& c : cases) {
    EXPECT_EQ(Shaped(c.text, c.options), c.sent) << c.what;
    // The count takes in all that is sent, not just the program: for "leader and trailer" it is 3
    // NULs + "G1" + CR LF + 2 NULs = 9 bytes.
    EXPECT_EQ(CountShaped(c.text, c.options).bytes, static_cast<std::int64_t>(c.sent.size())) << c.what;
  }
}

TEST(SendShaper, FromALineWithRestartBlock) {
  const ShapeOptions percent{EndOfBlock::CrLf, 0, 0, true, false, false};
  const std::string program = "%\r\nG90 G1 F100\r\nX1\r\nX2\r\n%";
  EXPECT_EQ(Shaped(program, percent, 2, "G90 G1 F100"), "%\r\nG90 G1 F100\r\nX1\r\nX2\r\n%\r\n");
  // The program's own "%" goes before the restart block.
  EXPECT_EQ(Shaped(program, percent, 0, "G91"), "%\r\nG91\r\nG90 G1 F100\r\nX1\r\nX2\r\n%\r\n");
  const ShapeOptions plain{EndOfBlock::CrLf, 0, 0, false, false, false};
  // Without the percent option nothing is put in front of the restart block, and the last "%" goes
  // out simply as a line of the program.
  EXPECT_EQ(Shaped(program, plain, 3, "G90"), "G90\r\nX2\r\n%\r\n");
  EXPECT_EQ(Shaped(program, plain, 9), std::string());
  // Covers the opening "%", the lines between, the closing "%" as the only line left (4) and a
  // start past the end (9), each with and without a restart block.
  for (const std::int64_t first : {0, 1, 2, 3, 4, 9}) {
    for (const char* restart : {"", "G90"}) {
      EXPECT_EQ(CountShaped(program, percent, first, restart).bytes,
                static_cast<std::int64_t>(Shaped(program, percent, first, restart).size()))
          << first << restart;
    }
  }
}

TEST(SendShaper, CountsLinesPassedAndTotals) {
  const ShapeOptions options{EndOfBlock::CrCrLf, 5, 7, true, false, true};
  const std::string program = "G1\r\n(c)\r\nX1\r\n\r\nM30";
  SendShaper shaper(program, options, 1);
  EXPECT_EQ(shaper.LinesTotal(), 4);
  std::string block;
  std::int64_t line = 0;
  std::vector<std::int64_t> lines, passed;
  // NextBlock gives one block at a time with the number of its line. LinesPassed is read straight
  // after each call, because it moves on with the shaper.
  while (shaper.NextBlock(block, line)) {
    lines.push_back(line);
    passed.push_back(shaper.LinesPassed());
  }
  EXPECT_EQ(lines, (std::vector<std::int64_t>{-1, 2, 4, -1}));
  EXPECT_EQ(passed, (std::vector<std::int64_t>{0, 2, 4, 4}));
  const ShapedTotals totals = CountShaped(program, options, 1);
  EXPECT_EQ(totals.lines, 4);
  EXPECT_EQ(totals.bytes, static_cast<std::int64_t>(Shaped(program, options, 1).size()));
}

TEST(SendShaper, AnyBytesAndLongTextsInOnePass) {
  std::string bytes;
  // The counter is an int because a char could never reach 256 and the loop would not end.
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  bytes += "(\r\n;\r\n%\r\n";
  for (const bool drop : {false, true}) {
    const ShapeOptions options{EndOfBlock::CrLf, 1, 1, true, true, drop};
    EXPECT_FALSE(Shaped(bytes, options).empty());
  }
  // A long comment-only text: the percent searches stay linear.
  std::string many;
  // A million bytes in 200,000 lines. A search for a percent that began again at each line would
  // look at some 20 billion lines in all.
  for (int i = 0; i < 200000; ++i) many += "(x)\r\n";
  EXPECT_EQ(Shaped(many, {EndOfBlock::CrLf, 0, 0, true, false, true}), "%\r\n%\r\n");
}

TEST(CarryCheck, ListsWhatTheLineCannotCarry) {
  const ShapeOptions plain{EndOfBlock::CrLf, 0, 0, false, false, false};
  const std::string withNul = std::string("G1\r\nX1\x13Y2\r\n(\xc6)\r\nM") + '\0' + "30";
  const CarryCheck seven = CheckCarriable(withNul, plain, true);
  ASSERT_EQ(seven.count, 3);
  EXPECT_EQ(CarryCheckText(seven),
            "строка 2: символ 0x13 (DC3)\r\nстрока 3: символ 0xC6 «Ж»\r\n"
            "строка 4: символ 0x00 (NUL)");
  // With 8 bits 0xC6 can be carried; the two control codes still cannot.
  EXPECT_EQ(CheckCarriable(withNul, plain, false).count, 2);
  // What comment removal leaves out is not sent, so not listed.
  EXPECT_EQ(CheckCarriable(withNul, {EndOfBlock::CrLf, 0, 0, false, false, true}, true).count, 2);
  // The tab and 0x7F are refused even with 8 bits. The CR LF between lines is not counted, as the
  // next check shows.
  EXPECT_EQ(CheckCarriable("G1\tX1\x7f", plain, false).count, 2);
  EXPECT_EQ(CheckCarriable("G1 X1\r\nM30", plain, true).count, 0);
  // The first byte a 7-bit line cannot carry, and the last it can.
  EXPECT_EQ(CheckCarriable("X1\x80\x7e", plain, true).count, 1);
  EXPECT_EQ(CheckCarriable("X1\x80\x7e", plain, false).count, 0);
  // The last argument limits how many characters are listed, not how many are counted: 30 found, 2
  // listed, and the text closes with the 28 left over.
  const CarryCheck capped = CheckCarriable(std::string(30, '\x01'), plain, false, 0, 2);
  EXPECT_EQ(capped.count, 30);
  EXPECT_EQ(CarryCheckText(capped), "строка 1: символ 0x01 (SOH)\r\nстрока 1: символ 0x01 (SOH)\r\nи ещё 28");
}

TEST(SendingProblems, CarryAndIncrementalSums) {
  core::MachineProfile profile;
  EXPECT_EQ(
      SendingProblems("N1 X1\r\nN2 Y2\x01", profile, 0, "|"),
      "Символы, которые станку не передать:|строка 2: символ 0x01 (SOH)|Суммы приращений не равны нулю:|"
      "Сумма X= 1|Сумма Y= 2|Сумма Z= 0|Всего X- 1|Всего Y- 1|Всего Z- 0");
  // Eight data bits let 0xC6 through, and the move under G90 rules out the sums, so both checks
  // stay silent.
  profile.dataBits = 8;
  EXPECT_EQ(SendingProblems("G90 X1 (\xc6)", profile), "");
}

// The sums are said only for a program whose every move runs in increments
// as the profile's control reads it.
TEST(SendingProblems, SumsOfAProgramReadInIncrements) {
  const struct {
    const char* program;
    DistanceMode defaultMode;
    bool warned;
  } cases[] = {
      {"N1 G91 X1\r\nN2 X-1", DistanceMode::Incremental, false},
      {"N1 G91 X1\r\nN2 X1", DistanceMode::Incremental, true},
      // Only Z leaves the start.
      {"N1 G91 Z1\r\nN2 X1\r\nN3 X-1", DistanceMode::Incremental, true},
      // A move under G90: not a program of increments.
      {"N1 X1\r\nN2 G90 Y2", DistanceMode::Incremental, false},
      {"G90 X10\r\nX20", DistanceMode::Incremental, false},
      // No G90/G91: the control's mode decides.
      {"N1 X1\r\nN2 Y2", DistanceMode::Incremental, true},
      {"N1 X1\r\nN2 Y2", DistanceMode::Absolute, false},
      {"N1 G91 X1\r\nN2 Y2\r\n", DistanceMode::Absolute, true},
      {"N1 X1\r\nN2 G91 Y2", DistanceMode::Absolute, false},
      // Lines under G90 that move nothing leave the program one of increments.
      {"%\r\nN1 G91 X1\r\nN2 X1", DistanceMode::Absolute, true},
      {"G90 G17\r\nG91 X1\r\nX1", DistanceMode::Incremental, true},
      // Comments say nothing.
      {"N1 X1 (G90)\r\nN2 Y2 ;G90", DistanceMode::Incremental, true},
      {"%\r\nM30", DistanceMode::Incremental, false},
  };
  for (const auto& c : cases) {
    MachineProfile profile;
    profile.dialect.defaultMode = c.defaultMode;
    const std::string problems = SendingProblems(c.program, profile);
    // Characters that cannot be carried are reported ahead of the sums. These programs have none,
    // so the sums, if said, open the text.
    EXPECT_EQ(problems.starts_with("Суммы приращений не равны нулю"), c.warned) << c.program << "\n"
                                                                                << problems;
  }
  MachineProfile profile;
  // X goes out and back (1 - 1 = 0), so the remaining 1 on Z alone causes the warning.
  EXPECT_NE(SendingProblems("N1 G91 Z1\r\nN2 X1\r\nN3 X-1", profile).find("Сумма Z= 1"), std::string::npos);
}

struct ReceiveCase {
  const char* what;
  bool sevenBits;
  std::string received;
  std::string program;
  bool ended;
  // True while a program begun by "%" still waits for its end. A text without an opening "%" is
  // never open, and an end mark closes it.
  bool open;
};

TEST(ReceiveFilter, StripsLeaderParityAndEndsAtTheClosingMark) {
  std::string parity = "%\r\nG1X1\r\n%";
  // Sets the top bit of every byte, so "%" (0x25) arrives as 0xA5 and is recognised only if the
  // bit is cleared before the marks are looked for.
  for (char& c : parity) c = static_cast<char>(static_cast<unsigned char>(c) | 0x80);
  // In the case with DC codes, length 10 takes in the literal's own closing NUL after the 9 bytes
  // written, so a NUL at the very end must be dropped too.
  const ReceiveCase cases[] = {
      {"between percents", false, std::string(20, '\0') + "\r\n%\r\nG1\r\n%\r\nrest", "%\r\nG1\r\n%", true,
       false},
      {"parity bit cleared", true, parity, "%\r\nG1X1\r\n%", true, false},
      {"eighth bit kept with 8 bits", false, "\xc6", "\xc6", false, false},
      {"NULs and DC codes inside dropped", false, std::string("%G1\0\x11\x12\x13\x14X", 10), "%G1X", false,
       true},
      {"ETX ends", false, "G1\r\nM30\x03X", "G1\r\nM30", true, false},
      {"EOT ends", false, "%\r\nG1\x04%", "%\r\nG1", true, false},
      {"EOT before data is leader", false, "\x04\r\nG1", "G1", false, false},
      {"blanks before the opening percent are leader", false, " \r\n %\r\nG1", "%\r\nG1", false, true},
      {"no opening percent: one percent does not end", false, "G1\r\n%\r\nX1", "G1\r\n%\r\nX1", false, false},
  };
  for (const ReceiveCase& c : cases) {
    // Fed whole and byte by byte: the same program.
    for (const bool bytewise : {false, true}) {
      // A new filter for each run, because whether the program has begun or ended is remembered
      // from one Feed to the next.
      ReceiveFilter filter(c.sevenBits);
      std::string out;
      if (bytewise) {
        // The length is given explicitly: a view made from a bare pointer would need a terminator,
        // and a NUL byte would become an empty piece.
        for (const char b : c.received) filter.Feed(std::string_view(&b, 1), out);
      } else {
        filter.Feed(c.received, out);
      }
      EXPECT_EQ(out, c.program) << c.what;
      EXPECT_EQ(filter.Ended(), c.ended) << c.what;
      EXPECT_EQ(filter.Open(), c.open) << c.what;
    }
  }
}

}  // namespace
}  // namespace stankopis::core
