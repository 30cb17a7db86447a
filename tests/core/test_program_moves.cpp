/*
 * Turns short G-code programs into text traces and compares them with tables of expected traces.
 * Trace feeds a program to a MoveReader, whose callbacks land in a TraceSink; Describe turns a
 * move into one item, and moves and unread lines share one string, so their order is checked too.
 * Tests that need fields a trace leaves out, such as feed, tool or final modes, call ReadMoves and
 * look at the records and the end state. The later tests cut the same text into pieces, look at
 * the reader's state between two feeds, and run odd bytes and whole program files through it.
 */
#include "core/moves/program_moves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "core/text/number_text.h"
#include "core/text/program_reader.h"
#include "whole_text_runs.h"

namespace stankopis::core {
namespace {

using testing::ProgramMoves;
using testing::ReadMoves;

// Sets the two choices these tests vary and leaves the rest of the dialect at its defaults. A
// caller that names no centre mode gets relative centres, so I, J and K then count from the start
// of the arc.
ControlDialect Dialect(DistanceMode mode, ArcCentreMode centres = ArcCentreMode::Relative) {
  ControlDialect d;
  d.defaultMode = mode;
  d.arcCentres = centres;
  return d;
}
const ControlDialect kAbsolute = Dialect(DistanceMode::Absolute);
const ControlDialect kIncremental = Dialect(DistanceMode::Incremental);

// Six significant digits keep the tables short: 1234.5678901 comes out as 1234.57. A trace
// therefore cannot show a smaller error, which is why the number test compares doubles directly.
std::string Number(double v) {
  char text[32];
  // Arc centres found by calculation can miss zero by a rounding error. Without the cut at 5e-10
  // such a value would print as something like 6.1e-17 or -0 and the trace would not match a plain
  // 0.
  std::snprintf(text, sizeof text, "%.6g", std::fabs(v) < 5e-10 ? 0.0 : v);
  return text;
}

// An axis whose position is not known prints as "?", whatever number its slot still holds, so
// tables can tell an unknown place from zero: {0, 0, 7} with the last axis unknown gives "0 0 ?".
std::string Point(const std::array<double, 3>& p, const std::array<bool, 3>& known) {
  std::string out;
  for (int a = 0; a < 3; ++a) out += (a ? " " : "") + (known[a] ? Number(p[a]) : std::string("?"));
  return out;
}

// One move as a line of a table: its line, then what it does and where it ends.
std::string Describe(const Move& m) {
  // The line number goes out as the reader gives it, counted from 0, so the first program line is
  // "0:" in the tables.
  std::string out = std::to_string(m.line) + ":";
  const std::string end = Point(m.end, m.known);
  switch (m.kind) {
    case MoveKind::Rapid:
      return out + "G0 " + end;
    case MoveKind::Feed:
      return out + "G1 " + end;
    case MoveKind::Arc:
      // A centre is written in full, with no "?" even where an end axis is unknown. It is in
      // program coordinates, not as I/J/K offsets: from X10, I-10 shows as "C0 0 0".
      out += (m.clockwise ? "G2 " : "G3 ") + end + " C" + Point(m.centre, {true, true, true});
      // XY goes unmarked, so a table entry without a suffix also states that the arc lies in XY.
      if (m.plane != Plane::XY) out += m.plane == Plane::ZX ? " ZX" : " YZ";
      // Counts the turns beyond the first pass, one less than the P word: P3 shows as "+2", and P1
      // or no P shows nothing.
      if (m.extraTurns != 0) out += " +" + std::to_string(m.extraTurns);
      return out;
    case MoveKind::Dwell:
      return out + "G4 " + Number(m.seconds);
    case MoveKind::ToolChange:
      return out + "M6 T" + std::to_string(m.tool);
    case MoveKind::ReferenceReturn:
      return out + "home " + end;
    case MoveKind::OriginSet:
      return out + "G92 " + end;
  }
  // The switch has no default, so a compiler can warn about a new kind without a case; at run time
  // such a move would leave just its line number here.
  return out;
}

// Both callbacks append to the same string, so a trace shows where an unread line falls among the
// moves, including a line that yields several items.
class TraceSink : public MoveSink {
 public:
  void OnMove(const Move& move) override { Add(Describe(move)); }
  void OnUnread(const UnreadLine& line) override { Add(std::to_string(line.line) + ":? " + line.reason); }
  std::string trace;

 private:
  // The separator goes before an item unless the string is still empty, so a program that yields
  // nothing gives "" and no trace ends in "; ".
  void Add(const std::string& item) { trace += (trace.empty() ? "" : "; ") + item; }
};

// The moves and unread lines of a program whose lines are joined by CR LF.
std::string Trace(const std::string& program, const ControlDialect& dialect = kAbsolute) {
  TraceSink sink;
  MoveReader reader(dialect, sink);
  reader.Feed(program);
  // A line is read when its CR LF arrives, and most programs here end without one. Without this
  // call their last line would be missing from the trace.
  reader.Finish();
  return sink.trace;
}

// One row of a table: the name labels a failure, and the last field is the exact trace wanted,
// with "" for a program that should yield no moves and no unread lines.
struct Case {
  const char* name;
  const char* program;  // "|" stands for CR LF
  const char* moves;
};

// Turns each "|" into CR LF, so a table program cannot hold a literal bar, nor a zero byte, which
// ends the loop. A lone LF passes through unchanged, and one case relies on that.
std::string Lines(const char* program) {
  std::string text;
  for (const char* c = program; *c != '\0'; ++c) text += *c == '|' ? std::string("\r\n") : std::string(1, *c);
  return text;
}

// Uses EXPECT rather than ASSERT, so one wrong row does not hide the rows after it; the program is
// printed beside the difference.
void ExpectTraces(const std::vector<Case>& cases, const ControlDialect& dialect = kAbsolute) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Trace(Lines(c.program), dialect), c.moves) << c.program;
  }
}

// In the unit case, X1 read in inches becomes 25.4 when G21 converts the position, and the
// incremental X1 then ends at 26.4. A reader that kept the bare number through the switch would
// end at 2. The ",R2" and ",C1" rows check that a comma takes the axis meaning from the word
// behind it.
TEST(ProgramMoves, StraightMovesAndDistanceModes) {
  ExpectTraces({
      {"rapid and feed, absolute", "G90 G0 X10 Y5|G1 Z-2 F100|X0", "0:G0 10 5 0; 1:G1 10 5 -2; 2:G1 0 5 -2"},
      {"incremental adds", "G91 G1 X10|X10 Y-3|G90 X1", "0:G1 10 0 0; 1:G1 20 -3 0; 2:G1 1 -3 0"},
      {"blanks, plus, lower case, comments", "g1 x +1.5 (X99) y -2 ;Z7", "0:G1 1.5 -2 0"},
      {"words in any order, G01 and G1.0", "X1 G01|Y2 G1.0", "0:G1 1 0 0; 1:G1 1 2 0"},
      {"the last of two motion words wins", "G0 G1 X1", "0:G1 1 0 0"},
      {"a line with no axis moves nothing", "G1 F200|M3 S1000|%|N10", ""},
      {"G20 reads inches; G21 back converts the position", "G20 G0 X1|G21 G91 X1",
       "0:G0 1 0 0; 1:G0 26.4 0 0"},
      {"a short number and a long one", "G0 X12.5 Y1234.5678901234567890123", "0:G0 12.5 1234.57 0"},
      {"a corner word behind a comma is not an axis", "G1 X10 ,R2|Y5 ,C1", "0:G1 10 0 0; 1:G1 10 5 0"},
      {"a lone LF inside a line is an ordinary character", "G0 X1\nY2", "0:G0 1 2 0"},
  });
}

// Every number a word may hold ends where TextValue reads it, to the last
// bit: signs, zeros before and after, a point anywhere, up to 25 digits.
TEST(ProgramMoves, NumbersReadAsTextValueReadsThem) {
  // The fixed seed makes a failure repeat on the next run of the same build.
  std::mt19937 random(11);
  const auto digits = [&](int count) {
    std::string text;
    // About half the time each of the first three digits is forced to 0. As the fraction is made
    // here too, zeros come up often both at the front of a number and just behind its point.
    for (int k = 0; k < count; ++k)
      text += static_cast<char>('0' + (k < 3 && random() % 2 ? 0 : random() % 10));
    return text;
  };
  // The whole part has 0 to 13 digits and the fraction 0 to 11. With the 5 added for Y that makes
  // at most 25 digits, more than a double can hold exactly, so rounding is tested as well.
  for (int k = 0; k < 20000; ++k) {
    std::string number = std::string(random() % 3 == 0   ? "-"
                                     : random() % 4 == 0 ? "+"
                                                         : "") +
                         digits(static_cast<int>(random() % 14));
    if (random() % 3 != 0) number += "." + digits(static_cast<int>(random() % 12));
    // Both parts may come out empty, leaving "", "-" or "+.". The added 7 makes that a number
    // again, so "+." becomes "+.7".
    if (number.find_first_of("0123456789") == std::string::npos) number += "7";
    // X is ended by a blank and Y by the end of the text, so both ways of closing a number are
    // covered. The extra 5 gives Y a different value from the same draw.
    const ProgramMoves read = ReadMoves("G90 G0 X" + number + " Y" + number + "5", kAbsolute);
    // Stops the test here if the count is wrong, since the next lines index the first move.
    ASSERT_EQ(read.moves.size(), 1u) << number;
    // Compares for exact equality: the reader must round to the same double as TextValue, not
    // merely to a near one.
    EXPECT_EQ(read.moves[0].end[0], TextValue(number)) << number;
    EXPECT_EQ(read.moves[0].end[1], TextValue(number + "5")) << number;
  }
}

// The same three lines part at the second: X20 ends at 20 when read as absolute and at 10 + 20 =
// 30 when incremental. The last line then goes to Y0 in one reading and adds nothing to Y10 in the
// other.
TEST(ProgramMoves, ModeLessProgramsFollowTheDialect) {
  const std::string program = Lines("G0 X10 Y10|X20|G1 Y0");
  EXPECT_EQ(Trace(program, kAbsolute), "0:G0 10 10 0; 1:G0 20 10 0; 2:G1 20 0 0");
  EXPECT_EQ(Trace(program, kIncremental), "0:G0 10 10 0; 1:G0 30 10 0; 2:G1 30 10 0");
  // The dialect's default does not count as a written word, so a caller can tell a program that
  // states its mode from one read by assumption.
  EXPECT_FALSE(ReadMoves(program, kAbsolute).sawDistanceWord);
  EXPECT_EQ(ReadMoves(program, kIncremental).end.distance, DistanceMode::Incremental);

  // A written mode wins over the dialect, and is seen even on a line that is not followed.
  EXPECT_EQ(Trace(Lines("G90 X5|X5"), kIncremental), "0:G0 5 0 0; 1:G0 5 0 0");
  // The G91 in brackets is a comment and does not count. The second line is unread because of its
  // parameter, yet its G91 still sets the flag.
  EXPECT_TRUE(ReadMoves(Lines("(G91)|X1 G91 Y#1"), kAbsolute).sawDistanceWord);
  EXPECT_FALSE(ReadMoves(Lines("(G91)|X1 ;G90"), kAbsolute).sawDistanceWord);
}

TEST(ProgramMoves, ArcsInEveryPlane) {
  ExpectTraces({
      {"XY by I/J, counter-clockwise", "G0 X10|G3 X0 Y10 I-10", "0:G0 10 0 0; 1:G3 0 10 0 C0 0 0"},
      {"XY by I/J, clockwise", "G0 X10|G2 X0 Y-10 I-10 J0", "0:G0 10 0 0; 1:G2 0 -10 0 C0 0 0"},
      {"ZX by K/I", "G18 G0 Z10|G2 X10 Z0 K-10", "0:G0 0 0 10; 1:G2 10 0 0 C0 0 0 ZX"},
      {"YZ by J/K", "G19 G0 Y10|G3 Y0 Z10 J-10", "0:G0 0 10 0; 1:G3 0 0 10 C0 0 0 YZ"},
      {"ZX by R", "G18 G0 Z10|G3 X10 Z0 R10", "0:G0 0 0 10; 1:G3 10 0 0 C0 0 0 ZX"},
      {"R short way, counter-clockwise", "G0 X1|G3 X0 Y1 R1", "0:G0 1 0 0; 1:G3 0 1 0 C0 0 0"},
      {"negative R, more than half a turn", "G0 X1|G3 X0 Y1 R-1", "0:G0 1 0 0; 1:G3 0 1 0 C1 1 0"},
      {"R clockwise", "G0 Y1|G2 X1 Y0 R1", "0:G0 0 1 0; 1:G2 1 0 0 C0 0 0"},
      {"R of exactly half the chord", "G2 X10 R5", "0:G2 10 0 0 C5 0 0"},
      {"full circle by I/J", "G0 X5|G2 X5 I-5", "0:G0 5 0 0; 1:G2 5 0 0 C0 0 0"},
      {"full circle with no end words", "G0 X5|G2 I-5", "0:G0 5 0 0; 1:G2 5 0 0 C0 0 0"},
      {"full circle by J alone", "G0 Y5|G3 J-5", "0:G0 0 5 0; 1:G3 0 5 0 C0 0 0"},
      {"helix: the plane's normal moves", "G0 X5|G3 X5 Z-3 I-5 P3", "0:G0 5 0 0; 1:G3 5 0 -3 C0 0 0 +2"},
      {"incremental end, relative centre", "G91 G0 X5 Y5|G2 X5 Y-5 J-5", "0:G0 5 5 0; 1:G2 10 0 0 C5 0 0"},
      {"G90.1 makes centres absolute, G91.1 back", "G90.1 G0 X10|G3 X0 Y10 I0 J0|G91.1 G2 X10 Y0 J-10",
       "0:G0 10 0 0; 1:G3 0 10 0 C0 0 0; 2:G2 10 0 0 C0 0 0"},
      {"arc words stay modal", "G2 X10 R5|X20 R5", "0:G2 10 0 0 C5 0 0; 1:G2 20 0 0 C15 0 0"},
      {"no centre", "G2 X10", "0:? дуга без центра: нет I, J, K или R"},
      {"centre words of another plane", "G18 G2 X10 J5", "0:? дуга без центра: нет I, J, K или R"},
      {"radius too short", "G2 X10 R4", "0:? радиус R меньше половины хорды"},
      {"R arc ending where it starts", "G0 X1|G2 X1 R4",
       "0:G0 1 0 0; 1:? дуга по R кончается в своём начале"},
      {"turns not whole", "G2 X10 R5 P1.5", "0:? P дуги: целое число от 1"},
  });
  // The dialect alone makes I0 J0 a point in program coordinates here, with no G90.1 in the text.
  // Read as relative, the same words would put the centre at the start, X10.
  EXPECT_EQ(Trace(Lines("G0 X10|G3 X0 Y10 I0 J0"), Dialect(DistanceMode::Absolute, ArcCentreMode::Absolute)),
            "0:G0 10 0 0; 1:G3 0 10 0 C0 0 0");
}

// Follows positions that change name or get lost. After X1 Y1, G92 X0 Y0 stores an offset of 1 and
// 1; X2 then G92.1 gives 2 + 1 = 3 and 0 + 1 = 1. The reference point and machine coordinates have
// no known place in the program, so an axis sent there turns to "?" until an absolute word or G92
// names it again. A G28 in G91 with Z0 has its middle point where the tool stands, so no G0 item
// comes before the return.
TEST(ProgramMoves, OriginSetAndReferenceReturns) {
  ExpectTraces({
      {"G92 renames the position; nothing moves", "G90 X1 Y1|G92 X5 Z3|X7",
       "0:G0 1 1 0; 1:G92 5 1 3; 2:G0 7 1 3"},
      {"G92 in G91 still names positions", "G91 X1|G92 X0|X1", "0:G0 1 0 0; 1:G92 0 0 0; 2:G0 1 0 0"},
      {"G92.1 removes the offset", "X1 Y1|G92 X0 Y0|X2|G92.1|X0",
       "0:G0 1 1 0; 1:G92 0 0 0; 2:G0 2 0 0; 3:G92 3 1 0; 4:G0 0 1 0"},
      {"G92.2 too, and offsets add up", "X4|G92 X1|G92 X0|G92.2",
       "0:G0 4 0 0; 1:G92 1 0 0; 2:G92 0 0 0; 3:G92 4 0 0"},
      {"the offset goes into inches with the position", "X25.4|G92 X0|G20|G92.1",
       "0:G0 25.4 0 0; 1:G92 0 0 0; 3:G92 1 0 0"},
      {"G92 gives an unknown axis a position", "G53 X0|G92 X2|G91 X1",
       "0:home ? 0 0; 1:G92 2 0 0; 2:G0 3 0 0"},
      {"its offset stays unknown through the cancel", "G53 X0|G92 X2|G92.1",
       "0:home ? 0 0; 1:G92 2 0 0; 2:G92 ? 0 0"},
      {"G28 through an absolute point", "G0 X5 Z5|G28 Z10", "0:G0 5 0 5; 1:G0 5 0 10; 1:home 5 0 ?"},
      {"G28 in G91: the words are increments", "G0 X5 Z5|G91 G28 Z0", "0:G0 5 0 5; 1:home 5 0 ?"},
      {"G30 with no words sends every axis", "G0 X5|G30", "0:G0 5 0 0; 1:home ? ? ?"},
      {"G53 moves in machine coordinates", "G0 X5 Y5|G53 G0 Z0|X1", "0:G0 5 5 0; 1:home 5 5 ?; 2:G0 1 5 ?"},
      {"G53 in G91 leaves the axis unknown too", "G91 G53 G0 Z0", "0:home 0 0 ?"},
      {"a second work system loses the position", "G54 X1|G55|G91 X1|G90 X3 Y0 Z0|G55 X4",
       "0:G0 1 0 0; 2:G0 ? ? ?; 3:G0 3 0 0; 4:G0 4 0 0"},
      {"increments from an unknown position stay unknown", "G28 Z0|G91 Z-1|G90 Z2|G91 Z1",
       "0:home 0 0 ?; 1:G0 0 0 ?; 2:G0 0 0 2; 3:G0 0 0 3"},
  });
}

TEST(ProgramMoves, DwellsToolsAndModes) {
  ExpectTraces({
      {"P in seconds, with or without a point", "G4 P1.5|G4 P2", "0:G4 1.5; 1:G4 2"},
      {"X or U is the dwell when there is no P, and moves nothing", "G4 X3|G4 U0.5|G4 P1 X7",
       "0:G4 3; 1:G4 0.5; 2:G4 1"},
      {"beside P and a motion word X moves", "G04 P.001 G0 X1 Y1", "0:G4 0.001; 0:G0 1 1 0"},
      {"a dwell keeps the motion mode", "G1 X1|G4 P1|X2", "0:G1 1 0 0; 1:G4 1; 2:G1 2 0 0"},
      {"T selects, M6 changes", "T3|G0 X1|M6|T4 M6", "1:G0 1 0 0; 2:M6 T3; 3:M6 T4"},
  });
  // The first line gives a feed move, the second a tool change and then an arc. The third has no
  // axis words, so what it sets can be seen only in the end state.
  const ProgramMoves read =
      ReadMoves(Lines("G20 G93 G1 X1 F2 S300 M4 T7|G95 M6 G2 X2 R1 F.1|G94 G18 M5 G91.1 G90.1 T9 G99 G59.1"),
                kAbsolute);
  // Three moves from two lines: the M6 line gives both the change and the G2 arc. The indexes
  // below depend on this count.
  ASSERT_EQ(read.moves.size(), 3u);
  EXPECT_EQ(read.moves[0].feedMode, FeedMode::InverseTime);
  EXPECT_EQ(read.moves[0].units, Units::Inches);
  EXPECT_EQ(read.moves[0].feed, 2.0);
  EXPECT_EQ(read.moves[0].spindle, 300.0);
  // T7 stands on this line but is only selected; the move still belongs to tool 0, as M6 comes one
  // line later.
  EXPECT_EQ(read.moves[0].tool, 0);
  EXPECT_EQ(read.moves[1].kind, MoveKind::ToolChange);
  EXPECT_EQ(read.moves[2].feedMode, FeedMode::PerRevolution);
  EXPECT_EQ(read.moves[2].feed, 0.1);
  EXPECT_EQ(read.moves[2].tool, 7);
  EXPECT_EQ(read.end.feedMode, FeedMode::PerMinute);
  EXPECT_EQ(read.end.plane, Plane::ZX);
  EXPECT_EQ(read.end.spindleTurn, 5);
  EXPECT_EQ(read.end.arcCentres, ArcCentreMode::Absolute);
  // The last motion word was G2. The G codes on the third line belong to other groups, so the
  // motion mode outlives them.
  EXPECT_EQ(read.end.motion, 2);
  // T9 was selected without an M6, so the tool in use stays 7 while the selected one is 9.
  EXPECT_EQ(read.end.tool, 7);
  EXPECT_EQ(read.end.selectedTool, 9);
  EXPECT_TRUE(read.end.cycleReturnToR);
  // The work system is held as ten times its G number, which keeps G59.1 a whole number.
  EXPECT_EQ(read.end.workSystem, 591);
}

// Checks what is lost as well as the words of the reason. A parameter costs its own axis: after
// "G1 X#1 Y2" the next move shows "? 3 0", with the G1 still in force. Flow and calls cost all
// three axes, since the lines may run any number of times. Reasons are compared letter by letter,
// so a change of wording in the reader must be repeated here. The literal with \xD5 is split in
// two because a hex escape would otherwise swallow the digits 10.
TEST(ProgramMoves, LinesItCannotFollowAreNamed) {
  ExpectTraces({
      {"a parameter word loses its axis only", "G0 X1 Y1|G1 X#1 Y2|Y3",
       "0:G0 1 1 0; 1:? параметр или выражение: значение известно только при работе программы; 2:G1 ? 3 0"},
      {"an expression word", "G0 Z[#2+1]|X1",
       "0:? параметр или выражение: значение известно только при работе программы; 1:G0 1 0 ?"},
      {"an assignment moves nothing", "#1=5|#<depth> = [#1 * 2]|X1",
       "0:? параметр или выражение: значение известно только при работе программы; "
       "1:? параметр или выражение: значение известно только при работе программы; 2:G0 1 0 0"},
      {"o-word flow loses every axis", "X1|o100 repeat [3]|G91 X1|o100 endrepeat",
       "0:G0 1 0 0; 1:? ход программы (o-слово, WHILE, GOTO, IF) не читается: положение неизвестно; 2:G0 ? ? "
       "?; "
       "3:? ход программы (o-слово, WHILE, GOTO, IF) не читается: положение неизвестно"},
      {"named o-words", "o<probe> call",
       "0:? ход программы (o-слово, WHILE, GOTO, IF) не читается: положение неизвестно"},
      {"macro B", "WHILE [#1 LT 3] DO1|IF [#1 GT 2] GOTO 10|END1",
       "0:? ход программы (o-слово, WHILE, GOTO, IF) не читается: положение неизвестно; "
       "1:? ход программы (o-слово, WHILE, GOTO, IF) не читается: положение неизвестно; "
       "2:? ход программы (o-слово, WHILE, GOTO, IF) не читается: положение неизвестно"},
      {"subprogram calls", "M98 P1000|G65 P9010 A1|M99",
       "0:? вызов подпрограммы (M98, M99, G65, G66) не читается: положение неизвестно; "
       "1:? вызов подпрограммы (M98, M99, G65, G66) не читается: положение неизвестно; "
       "2:? вызов подпрограммы (M98, M99, G65, G66) не читается: положение неизвестно"},
      {"a program number is no o-word", "O0001|X1", "1:G0 1 0 0"},
      {"unknown cycles and codes, by name", "G71 U1 R1 P10 Q20|G76 X1 Z-1|G92.3",
       "0:? код G71 не читается; 1:? код G76 не читается; 2:? код G92.3 не читается"},
      {"codes that leave program coordinates alone", "G17 G40 G49 G54 G64 G43 H1 G97 X1", "0:G0 1 0 0"},
      {"U, V, W are not taken for axes", "G1 U1 W-1", "0:? слова U, V, W не читаются"},
      {"and lose the axes they stand beside", "X1 Y1 Z1|G1 U1 W-1|Y2",
       "0:G0 1 1 1; 1:? слова U, V, W не читаются; 2:G1 ? 2 ?"},
      {"a letter without a number", "G1 X", "0:? слово без числа"},
      {"a Cyrillic letter outside a comment",
       "G1 \xD5"
       "10 Y1",
       "0:? знак вне комментария, которого нет в G-коде"},
      {"axes after G80", "G80 X1", "0:? оси без движения (после G80)"},
      {"a transform holds until its cancel", "G68 X0 Y0 R45|G1 X1|G69|X2",
       "0:? оси под поворотом, масштабом, отражением или в полярных координатах (G68, G51, G51.1, G16) не "
       "читаются; "
       "1:? оси под поворотом, масштабом, отражением или в полярных координатах (G68, G51, G51.1, G16) не "
       "читаются; "
       "3:G1 2 ? 0"},
      {"polar coordinates", "G16|X10 Y45|G15 G90 X1 Y1",
       "1:? оси под поворотом, масштабом, отражением или в полярных координатах (G68, G51, G51.1, G16) не "
       "читаются; "
       "2:G0 1 1 0"},
      {"modes on an unread line still hold", "G91 G1 X#1|X1",
       "0:? параметр или выражение: значение известно только "
       "при работе программы; 1:G1 ? 0 0"},
  });
}

// The kind lets a rewrite refuse parameters, flow and calls by rule rather than by their text.
TEST(ProgramMoves, UnreadLinesSayTheirKind) {
  // Programs with exactly one unread line, so the kind can be checked without matching a text. G16
  // X1 counts as Code, like an unknown cycle, while a known cycle that lacks a word it needs, such
  // as G83 without Q, counts as Block.
  const struct {
    const char* program;
    UnreadKind kind;
  } cases[] = {
      {"G1 X#1", UnreadKind::Expression},   {"#<a>=1", UnreadKind::Expression},
      {"o100 while [1]", UnreadKind::Flow}, {"GOTO 5", UnreadKind::Flow},
      {"M98 P10", UnreadKind::Call},        {"G65 P1", UnreadKind::Call},
      {"G71 U1", UnreadKind::Code},         {"G16 X1", UnreadKind::Code},
      {"G1 X", UnreadKind::Block},          {"G2 X1", UnreadKind::Block},
      {"G83 X1 Z-1 R1", UnreadKind::Block},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    const ProgramMoves read = ReadMoves(Lines(c.program), kAbsolute);
    // Guards the index below and also shows that one bad line is reported once.
    ASSERT_EQ(read.unread.size(), 1u);
    EXPECT_EQ(read.unread[0].kind, c.kind);
  }
}

// Each hole is spelled out as plain moves. For G83 from R1 to Z-4 with Q2 the depths are -1, -3
// and -4, the last peck cut short at the bottom; after a retract the tool comes back by rapid to
// 0.254 above the last depth, so -0.746 after -1. G73 backs off by the same 0.254 without going up
// to R. In G91, R-8 from Z10 gives level 2 and Z-3 gives -1. With Q0.001 over a depth of 100 there
// would be 100000 pecks, past the limit of 10000, so the cycle is refused whole.
TEST(ProgramMoves, DrillingCycles) {
  ExpectTraces({
      {"G81 back to the start level (G98)", "G0 Z10|G81 X1 Y2 Z-3 R2 F50|X5|G80 G0 X0",
       "0:G0 0 0 10; 1:G0 1 2 10; 1:G0 1 2 2; 1:G1 1 2 -3; 1:G0 1 2 10; "
       "2:G0 5 2 10; 2:G0 5 2 2; 2:G1 5 2 -3; 2:G0 5 2 10; 3:G0 0 2 10"},
      {"G99 back to R", "G0 Z10|G99 G81 X1 Z-3 R2|X2",
       "0:G0 0 0 10; 1:G0 1 0 10; 1:G0 1 0 2; 1:G1 1 0 -3; 1:G0 1 0 2; 2:G0 2 0 2; 2:G1 2 0 -3; 2:G0 2 0 2"},
      {"G98 below R goes to R first", "G0 Z1|G81 X1 Z-3 R2",
       "0:G0 0 0 1; 1:G0 0 0 2; 1:G0 1 0 2; 1:G1 1 0 -3; 1:G0 1 0 2"},
      {"G82 dwells at the bottom", "G0 Z5|G82 Z-1 R1 P0.5 X1",
       "0:G0 0 0 5; 1:G0 1 0 5; 1:G0 1 0 1; 1:G1 1 0 -1; 1:G4 0.5; 1:G0 1 0 5"},
      {"G83 pecks back to R", "G0 Z5|G83 X1 Z-4 R1 Q2",
       "0:G0 0 0 5; 1:G0 1 0 5; 1:G0 1 0 1; 1:G1 1 0 -1; 1:G0 1 0 1; 1:G0 1 0 -0.746; 1:G1 1 0 -3; "
       "1:G0 1 0 1; 1:G0 1 0 -2.746; 1:G1 1 0 -4; 1:G0 1 0 1; 1:G0 1 0 5"},
      {"G73 breaks the chip", "G0 Z5|G99 G73 X1 Z-4 R1 Q2",
       "0:G0 0 0 5; 1:G0 1 0 5; 1:G0 1 0 1; 1:G1 1 0 -1; 1:G0 1 0 -0.746; 1:G1 1 0 -3; 1:G0 1 0 -2.746; "
       "1:G1 1 0 -4; 1:G0 1 0 1"},
      {"G84 and G85 feed back out", "G0 Z5|G99 G84 X1 Z-2 R1|G85 X2",
       "0:G0 0 0 5; 1:G0 1 0 5; 1:G0 1 0 1; 1:G1 1 0 -2; 1:G1 1 0 1; 2:G0 2 0 1; 2:G1 2 0 -2; 2:G1 2 0 1"},
      {"G86, G88 and G89 with their dwell", "G0 Z5|G86 X1 Z-2 R1 P1|G88 X2|G89 X3",
       "0:G0 0 0 5; 1:G0 1 0 5; 1:G0 1 0 1; 1:G1 1 0 -2; 1:G4 1; 1:G0 1 0 5; "
       "2:G0 2 0 5; 2:G0 2 0 1; 2:G1 2 0 -2; 2:G4 1; 2:G0 2 0 5; "
       "3:G0 3 0 5; 3:G0 3 0 1; 3:G1 3 0 -2; 3:G4 1; 3:G1 3 0 1; 3:G0 3 0 5"},
      {"in G91 R is from the start and Z from R; L repeats the step", "G91 G0 Z10|G99 G81 X2 R-8 Z-3 L2",
       "0:G0 0 0 10; 1:G0 2 0 10; 1:G0 2 0 2; 1:G1 2 0 -1; 1:G0 2 0 2; 1:G0 4 0 2; 1:G1 4 0 -1; 1:G0 4 0 2"},
      {"K repeats too; L0 drills nothing", "G0 Z5|G81 Z0 R1 X1 K2|X2 L0",
       "0:G0 0 0 5; 1:G0 1 0 5; 1:G0 1 0 1; 1:G1 1 0 0; 1:G0 1 0 5; 1:G0 1 0 1; 1:G1 1 0 0; 1:G0 1 0 5"},
      {"a line without axes drills nothing", "G0 Z5|G81 Z0 R1 X1|F20 M8",
       "0:G0 0 0 5; 1:G0 1 0 5; 1:G0 1 0 1; 1:G1 1 0 0; 1:G0 1 0 5"},
      {"a motion word ends the cycle and its levels", "G81 X1 Z0 R1|G1 X2|G81 X3",
       "0:G0 0 0 1; 0:G0 1 0 1; 0:G1 1 0 0; 0:G0 1 0 1; 1:G1 2 0 1; 2:? цикл без Z или R"},
      {"refused cycles",
       "G18 G81 X1 Z-1 R1|G17 G83 X1 Z-1 R1|G83 X1 Q0|G81 X1 L1.5|G87 X1 Z-1 R1|G81 X1 Z-100000 R0 L2",
       "0:? цикл сверления в плоскости G18/G19 не читается; 1:? Q цикла должно быть больше 0; "
       "2:? Q цикла должно быть больше 0; 3:? повторы цикла (L, K): целое число от 0; 4:? код G87 не "
       "читается; "
       "5:G0 1 0 ?; 5:G0 1 0 0; 5:G1 1 0 -100000; 5:G0 1 0 ?; 5:G0 1 0 0; 5:G1 1 0 -100000; 5:G0 1 0 ?"},
      {"a cycle that would make too many moves", "G83 X1 Z-100 R0 Q0.001",
       "0:? цикл дал бы больше 10000 движений"},
  });
}

// The program that holds every rule once, for the pieces and the whole.
const char* const kEveryRule =
    "%|O0001 (EVERY RULE)|G21 G90 G17 G94|T1 M6|S1000 M3|G0 X0 Y0 Z5|G1 Z-1 F100|G2 X10 Y0 I5 J0|"
    "G3 X0 Y0 R-5|G2 X0 Y0 I5 P2 Z-2|G18 G2 X5 Z-2 K1 I2.5|G19 G3 Y5 Z-2 J2.5|G17 G91 G1 X1 Y1|G90.1 G2 X12 "
    "Y0 I11 J0|"
    "G91.1 G90 G92 X0 Y0|G1 X1|G92.1|G28 Z10|G53 G0 Z0|G0 X0 Y0 Z10|G83 X1 Y1 Z-5 R1 Q2|G99 X2|G80|"
    "G4 P1.5|#1=2|G1 X#1|o100 repeat [2]|X1|o100 endrepeat|G20 X1|G21|M30|%";

// A caller may split the text anywhere, even inside a number, a comment or a CR LF pair. With
// pieces of one byte, each of those splits happens; the last size is the whole text in one piece.
TEST(ProgramMoves, PiecesOfEverySizeReadAsTheWhole) {
  for (const bool crlf : {true, false}) {
    std::string text = Lines(kEveryRule);
    if (!crlf) text = ParseProgram(Lines(kEveryRule)).text;  // the project's own reading of LF files
    const std::string whole = Trace(text, kIncremental);
    for (std::size_t size = 1; size <= text.size(); ++size) {
      TraceSink sink;
      MoveReader reader(kIncremental, sink);
      // substr shortens the last piece to what is left, so the size need not divide the length of
      // the text.
      for (std::size_t at = 0; at < text.size(); at += size)
        reader.Feed(std::string_view(text).substr(at, size));
      reader.Finish();
      // Stops at the first size that differs; the sizes after it would mostly repeat the same long
      // traces.
      ASSERT_EQ(sink.trace, whole) << "pieces of " << size;
    }
  }
}

// The state is that of the whole lines fed: a line is read at its CR LF, the
// last one at Finish.
TEST(ProgramMoves, ReaderStateAfterTheWholeLinesFed) {
  // Looks at the state between two feeds, where the text ends halfway through a line ending.
  TraceSink sink;
  MoveReader reader(kIncremental, sink);
  // The text ends in a lone CR. The reader cannot yet know whether an LF follows, so the G20 line
  // must stay pending: position 1 and millimetres are still those of the line before.
  reader.Feed("G90 G1 X1\r\nG20 X2\r");
  EXPECT_TRUE(reader.SawDistanceWord());
  EXPECT_EQ(reader.State().position[0], 1.0);
  EXPECT_EQ(reader.State().units, Units::Millimetres);
  // The LF completes the second line, and inches take effect. Y1 has no line end yet, so Y stays 0
  // until Finish reads it.
  reader.Feed("\nY1");
  EXPECT_EQ(reader.State().units, Units::Inches);
  EXPECT_EQ(reader.State().position[1], 0.0);
  reader.Finish();
  EXPECT_EQ(reader.State().position[1], 1.0);
  EXPECT_EQ(sink.trace, "0:G1 1 0 0; 1:G1 2 0 0; 2:G1 2 1 0");
}

// Strains the reader with one line that holds each byte value and a number of a million digits,
// then 200000 open brackets, then 200000 axis words on a line. Code that recursed for each bracket
// or kept words in a fixed buffer would show up here.
TEST(ProgramMoves, AnyBytesReadWithoutHarm) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  bytes += std::string(3, '\0') + "G1 X" + std::string(1000000, '7') + "\r\nG2" + std::string(200000, '[') +
           "\r\nG0";
  for (int i = 0; i < 200000; ++i) bytes += "X1";
  const ProgramMoves read = ReadMoves(bytes, kAbsolute);
  // The last line is G0 with the same X1 repeated, read as absolute, so X is known to end at 1
  // whatever the earlier lines did to the position.
  EXPECT_EQ(read.end.position[0], 1.0);
  EXPECT_FALSE(read.unread.empty());
}

// Asserts nothing about the programs; it fails if reading one of them crashes or throws. The
// counts go into the test report, where they can be compared between runs.
TEST(ProgramMoves, CorpusProgramsRead) {
  const std::filesystem::path dir(STANKOPIS_CORPUS_DIR);
  // Without the corpus directory the test is skipped rather than failed, so a checkout without it
  // can still run the suite.
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no corpus at " << dir;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
    // Binary mode keeps CR and LF as they stand in the file, since ParseProgram has to see the
    // real line ends.
    std::ifstream in(entry.path(), std::ios::binary);
    // The extra brackets round the first iterator are needed: without them this line would declare
    // a function instead of a string.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // MoveReader ends a line at CR LF, so a file with bare LF or CR first goes through
    // ParseProgram, which joins its lines that way.
    const ProgramMoves read = ReadMoves(ParseProgram(bytes).text, kAbsolute);
    // Listed as data: what the reading names in real programs.
    std::string lines;
    // Lists at most five unread lines for a program, numbered from 1 as an editor shows them,
    // while the reader counts from 0.
    for (std::size_t i = 0; i < read.unread.size() && i < 5; ++i)
      lines += " " + std::to_string(read.unread[i].line + 1) + ": " + read.unread[i].reason + ";";
    RecordProperty(entry.path().filename().string(), std::to_string(read.moves.size()) + " moves, " +
                                                         std::to_string(read.unread.size()) + " unread" +
                                                         lines);
  }
}

}  // namespace
}  // namespace stankopis::core
