#include "core/conversions/coordinate_modes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "../common/same_lines.h"
#include "cleanup_test_support.h"
#include "core/text/exact_decimal.h"
#include "core/text/program_words.h"
#include "whole_text_runs.h"

namespace stankopis::core {
namespace {

using testing::ConvertWhole;
using testing::CorpusTexts;
using testing::Lines;
using testing::ModeConversion;

enum class To { Incremental, Absolute };

LineMode Target(To to) { return to == To::Incremental ? LineMode::Incremental : LineMode::Absolute; }

ModeConversion Convert(To to, std::string_view text) { return ConvertWhole(text, Target(to)); }

TEST(ModeConversion, Rules) {
  const struct {
    To to;
    const char* text;
    const char* result;
  } cases[] = {
      // Trailing zeros and "+" go, a point stays where the word had one.
      {To::Incremental, "G90 X10. Y+5.500|X12.25 Y5.5|X-0.5 Y0", "G91 X10.0 Y5.5|X2.25 Y0.0|X-12.75 Y-5.5"},
      {To::Incremental, "G90 X10.000|X5", "G91 X10.0|X-5"},
      {To::Incremental, "G90 X5|X5|X5.|X0.4", "G91 X5|X0|X0.0|X-4.6"},
      {To::Incremental, "G90 X0.1|X0.3", "G91 X0.1|X0.2"},
      // Numbers past 18 digits, 64 bits or 19 places are written as exactly.
      {To::Incremental, "G90 X-0.05|X0.0500|X1234567.0000000000001|X-0.0000000000000000002",
       "G91 X-0.05|X0.1|X1234566.9500000000001|X-1234567.0000000000001000002"},
      {To::Absolute, "G91 X.00000000000000000001|X.00000000000000000002|X-.00000000000000000004",
       "G90 X0.00000000000000000001|X0.00000000000000000003|X-0.00000000000000000001"},
      {To::Absolute, "G91 X99999999999999999999|X1|X-100000000000000000001.5",
       "G90 X99999999999999999999|X100000000000000000000|X-1.5"},
      // The letter and the blanks behind it stay; a lone letter is copied and moves nothing.
      {To::Incremental, "G90 X 10 Y  +3|X Y2 Z|X15", "G91 X 10 Y  3|X Y-1 Z|X5"},
      {To::Incremental, "G90 x10|x4", "G91 x10|x-6"},
      // Comments, I, J, K, R, F and every other word are copied.
      {To::Incremental, "G90 X10 (X20 G90) ; X30 G90|X15", "G91 X10 (X20 G90) ; X30 G90|X5"},
      {To::Incremental, "G90 G02 X10 Y0 I5 J-5 K1 R5 F100 N7 M3", "G91 G02 X10 Y0 I5 J-5 K1 R5 F100 N7 M3"},
      {To::Incremental, "G90 X1-2|X3", "G91 X1-2|X2"},
      // Mode words take the target's last digit, also alone on their line.
      {To::Incremental, "g090 X1|G90.0 X3", "g091 X1|G91.0 X2"},
      {To::Incremental, "G90|X5|X7", "G91|X5|X2"},
      {To::Absolute, "G91|X5|X7", "G90|X5|X12"},
      // Lines already in the target mode are copied byte for byte, and followed.
      {To::Incremental, "G91 X+5.00|G90 X10|X12", "G91 X+5.00|G91 X5|X2"},
      // Until its first mode word the program is in the mode the control
      // starts in (G91 here), and the target's word stands before the first
      // rewritten move that no mode word stands before.
      {To::Absolute, "X1|G90 X5|X6", "G90|X1|G90 X5|X6"},
      {To::Incremental, "X10|X15", "X10|X15"},
      {To::Absolute, "N1 M3|N2 X10|X15", "N1 M3|G90|N2 X10|X25"},
      {To::Absolute, "G91 X10. Y-0.5|X-10.5 Y.5", "G90 X10.0 Y-0.5|X-0.5 Y0.0"},
      {To::Incremental, "X10|G91 X1", "X10|G91 X1"},
      // G92 is copied; its words are positions.
      {To::Incremental, "G90 X10 Y4|G92 X0 Y0|X5 Y5", "G91 X10 Y4|G92 X0 Y0|X5 Y5"},
      // G28, G30 and G53 stand in their own mode; the next absolute word of
      // an axis they moved too, the increment from where they left it unknown.
      {To::Incremental, "G90 X10 Z5|G53 G0 Z0|X20|Z2", "G91 X10 Z5|G90|G53 G0 Z0|G91|X10|G90|Z2"},
      {To::Incremental, "G90 X10|G28|X20 Y1|Y2", "G91 X10|G90|G28|G91|G90|X20 Y1|G91|Y1"},
      {To::Incremental, "G91 X10|G30 Z0|Z-5", "G91 X10|G30 Z0|Z-5"},
      {To::Absolute, "G91 X10|G28 G91 Z2|G90 Z5|G91 Z-1", "G90 X10|G91|G28 G91 Z2|G90|G90 Z5|G90 Z4"},
      {To::Incremental, "", ""},
      {To::Incremental, "G90 X1|", "G91 X1|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const ModeConversion conversion = Convert(c.to, Lines(c.text));
    EXPECT_TRUE(testing_common::SameLines(Lines(c.result), conversion.text));
    EXPECT_EQ(conversion.lostLine, 0);
  }
}

// A control that starts in G90 reads a program without a mode word as
// absolute; its rewrite says G91 before the first move it changes.
TEST(ModeConversion, ProgramsWithoutAModeWordUnderAnAbsoluteControl) {
  const struct {
    const char* text;
    const char* result;
  } cases[] = {
      {"G0X0.001Y0.001Z10.000|G1 Z-1", "G91|G0X0.001Y0.001Z10.0|G1 Z-11"},
      {"%|O1|N1 T1 M6|N2 X5|G90 X7", "%|O1|N1 T1 M6|G91|N2 X5|G91 X2"},
      {"G90 X5|X7", "G91 X5|X2"},
      {"M3|G53 Z0|X1", "M3|G90|G53 Z0|G91|X1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_TRUE(testing_common::SameLines(
        Lines(c.result), ConvertWhole(Lines(c.text), LineMode::Incremental, LineMode::Absolute).text));
  }
  EXPECT_TRUE(testing_common::SameLines(
      Lines("X1|X2"), ConvertWhole(Lines("X1|X2"), LineMode::Absolute, LineMode::Absolute).text));
}

// An increment from a position G28, G30 or G53 left unknown has no absolute
// value; an absolute word in between tells the position again.
TEST(ModeConversion, NamesTheFirstIncrementFromAnUnknownPosition) {
  const struct {
    const char* text;
    std::int64_t lostLine;
    char axis;
  } cases[] = {
      {"G91 X1|G28 Z0|X5|Z-1", 4, 'Z'},   {"G91 X1|G53 Z0 X0|X5", 3, 'X'},
      {"G91 X1|G28|Y2", 3, 'Y'},          {"G91 X1|G28 Z0|G90 Z5|G91 Z-1", 0, 0},
      {"G91 X1|G28 Z0|G92 Z0|Z-1", 0, 0}, {"G90 X1|G28 Z0|Z5|G91 Z-1", 0, 0},
      {"G91 X1|G28 Z0|Z-1|Z-2", 3, 'Z'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const ModeConversion conversion = ConvertWhole(Lines(c.text), LineMode::Absolute);
    EXPECT_EQ(conversion.lostLine, c.lostLine);
    if (c.axis != 0) {
      EXPECT_NE(conversion.lostReason.find(std::string("оси ") + c.axis), std::string::npos);
    }
  }
  // Going the other way nothing is lost: the absolute words are copied.
  EXPECT_EQ(ConvertWhole(Lines("G90 X1|G28 Z0|Z5"), LineMode::Incremental).lostLine, 0);
}

TEST(ModeConversion, SaysOnceWherePositionsWereTakenFromWords) {
  EXPECT_EQ(ConvertWhole(Lines("G90 X1|X2|G92 X0|G53 X1|X3"), LineMode::Incremental).firstPositionLine, 3);
  EXPECT_EQ(ConvertWhole(Lines("G91 X1|G30.0 X2"), LineMode::Absolute).firstPositionLine, 2);
  // G92.1 is another code, and a comment holds no code.
  EXPECT_EQ(ConvertWhole(Lines("G90 X1|G92.1 X2|(G28) X3"), LineMode::Incremental).firstPositionLine, 0);
}

TEST(ModeConversion, AWholeProgramGoesThroughTheStageInPiecesAsIfAtOnce) {
  // Over a megabyte, fed a megabyte at a time, so that the mode changes,
  // position lines and a line with a lone CR fall on every side of the
  // pieces' and the batches' seams.
  std::string text;
  for (int i = 0; text.size() < (std::size_t{5} << 19); ++i) {
    text += "N" + std::to_string(i);
    if (i % 997 == 0) text += " G91";
    if (i % 1301 == 0) text += " G90";
    if (i % 4001 == 0) text += " G92";
    if (i % 577 == 0) text += " (G91 X1)\r";
    text += " X" + std::to_string(i % 37) + ".5 Y-" + std::to_string(i % 11) + " Z0." +
            std::to_string(i % 7) + "\r\n";
  }
  for (const To to : {To::Incremental, To::Absolute}) {
    const ModeConversion whole = Convert(to, text);
    std::vector<std::string> notices;
    ConversionSetup setup;
    setup.notices = &notices;
    const std::unique_ptr<TextStage> stage = ModeConversionStage(Target(to), setup);
    EXPECT_TRUE(RunInPieces(*stage, text, std::size_t{1} << 20) == whole.text);
    ASSERT_GT(whole.firstPositionLine, 0);
    EXPECT_EQ(notices, std::vector<std::string>{PositionLinesNotice(whole.firstPositionLine)});
  }
}

TEST(ModeConversion, OddBytesAndHugeNumbersDoNotFail) {
  const std::string huge =
      "G90 X" + std::string(100'000, '9') + " Y1\r\nX1 Y." + std::string(100'000, '0') + "1";
  const ModeConversion converted = ConvertWhole(huge, LineMode::Incremental);
  EXPECT_EQ(converted.text.substr(converted.text.find("\r\n") + 2, 1), "X");
  EXPECT_EQ(converted.text.find('E'), std::string::npos);
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 37) & 0xFF);
  EXPECT_FALSE(ConvertWhole("G91" + binary, LineMode::Absolute).text.empty());
  EXPECT_FALSE(ConvertWhole("G90" + binary, LineMode::Incremental).text.empty());
}

TEST(ModeConverter, PartsWithoutModeOrPositionLinesSettleAsLineByLine) {
  // A part without mode or position lines, followed by axes and copied
  // whole in the target's mode, against the same part followed line by
  // line, in parts of every few lines, over numbers of every form; the
  // positions carried from part to part show in the next.
  std::mt19937 random(23);
  const std::string alphabet = "0123456789+-.. XxYyZzXYZ(;)G1";
  for (int round = 0; round < 40; ++round) {
    std::string text;
    for (int line = 0; line < 60; ++line) {
      for (int k = static_cast<int>(random() % 12); k > 0; --k) text += alphabet[random() % alphabet.size()];
      if (line % 17 == 16 && round % 2 == 0) text += " G92";
      text += "\r\n";
    }
    for (const LineMode target : {LineMode::Incremental, LineMode::Absolute}) {
      for (const LineMode first : {LineMode::None, LineMode::Absolute, LineMode::Incremental}) {
        ModeConverter early(target, first), late(target, first);
        std::string earlyText, lateText;
        for (std::size_t start = 0; start < text.size();) {
          std::size_t end = start;
          for (int lines = 1 + static_cast<int>(random() % 5); lines > 0 && end < text.size(); --lines)
            end = text.find("\r\n", end) + 2;
          const std::string_view part = std::string_view(text).substr(start, end - start);
          const bool last = end >= text.size();
          ModeConverter::ReadLines read, lineByLine;
          ModeConverter::Read(part, last, read);
          ModeConverter::Read(part, last, lineByLine);
          lineByLine.plain = false;
          early.Settle(part, read);
          late.Settle(part, lineByLine);
          early.Write(part, read, earlyText);
          late.Write(part, lineByLine, lateText);
          start = end;
        }
        ASSERT_EQ(earlyText, lateText) << "round " << round;
        EXPECT_EQ(early.FirstPositionLine(), late.FirstPositionLine());
      }
    }
  }
}

}  // namespace
}  // namespace stankopis::core
