/*
 * Checks how a G-code program is resumed from a line in its middle. FindRestartLine turns what the
 * user typed into a zero-based line, or into -1 with a problem text. BuildRestart reads the lines
 * before that one and gathers the modes into one block and the tool position into x, y and z.
 * RestartMessage then words that point for the user, counting lines from 1 again.
 */
#include "core/link/restart_block.h"

#include <gtest/gtest.h>

namespace stankopis::core {
namespace {

TEST(RestartLine, ByLineOrBlockNumber) {
  // A plain number counts lines from 1, so "5" gives index 4. An N-number is compared by value and
  // only at the start of a line: N30 finds "N030 X3" at index 4, not "X2 N30" at index 3.
  const std::string program = "%\r\nN10 G90\r\n  n20 X1\r\nX2 N30\r\nN030 X3";
  // Ends the message for entries of the wrong form, such as 0, a sign or a fraction. A well-formed
  // number that the program lacks gets the other message.
  const std::string notANumber = " — не номер строки и не N-номер";
  const struct {
    const char* entry;
    std::int64_t line;
    std::string problem;
  } cases[] = {
      {"1", 0, ""},
      {"5", 4, ""},
      {" 3 ", 2, ""},
      {"N10", 1, ""},
      {"N20", 2, ""},
      {"n 20", 2, ""},
      {"N30", 4, ""},
      {"6", -1, "В программе нет кадра 6"},
      {"N40", -1, "В программе нет кадра N40"},
      // Past what a 64-bit whole number holds: not found, not a failure.
      {"9223372036854775808", -1, "В программе нет кадра 9223372036854775808"},
      {"99999999999999999999", -1, "В программе нет кадра 99999999999999999999"},
      {"N9999999999999999999", -1, "В программе нет кадра N9999999999999999999"},
      {"0", -1, "«0»" + notANumber},
      {"-2", -1, "«-2»" + notANumber},
      {"2.5", -1, "«2.5»" + notANumber},
      {"1e3", -1, "«1e3»" + notANumber},
      {"N", -1, "«N»" + notANumber},
      {"x", -1, "«x»" + notANumber},
      {"", -1, "«»" + notANumber},
  };
  for (const auto& c : cases) {
    const RestartLine found = FindRestartLine(program, c.entry);
    EXPECT_EQ(found.line, c.line) << c.entry;
    EXPECT_EQ(found.problem, c.problem) << c.entry;
  }
}

TEST(RestartBlock, ModesAndPositionBeforeTheLine) {
  const std::string absolute =
      "%\r\nG21 G17 T1 M6\r\nG90 G0 X10 Y5 Z2\r\nS1200 M3 (S99 M5)\r\nG1 Z-1 F150\r\nG2 X20 Y5 I5 J0\r\nX30";
  const std::string incremental = "G91 G1 F80\r\nX1.5 Y2\r\nX1.5 Y-1 Z-0.25\r\nM4 S500\r\nG0 X1\r\nX1";
  const struct {
    const char* what;
    const std::string& text;
    std::int64_t line;
    std::string block;
    bool absolute;
    std::string x, y, z;
  } cases[] = {
      {"G90 arc", absolute, 6, "G90 G17 G21 T1 S1200 M3 G2 F150", true, "20", "5", "-1"},
      {"G90 before the spindle", absolute, 3, "G90 G17 G21 T1 G0", true, "10", "5", "2"},
      {"first line: nothing to restore", absolute, 0, "", false, "0", "0", "0"},
      {"G91 increments from the start", incremental, 4, "G91 S500 M4 G1 F80", false, "3", "1", "-.25"},
      {"G91 after a rapid", incremental, 5, "G91 S500 M4 G0 F80", false, "4", "1", "-.25"},
  };
  // Coordinates are compared as text, so their spelling counts too: -0.25 is expected as "-.25".
  for (const auto& c : cases) {
    const RestartPoint point = BuildRestart(c.text, c.line);
    EXPECT_EQ(point.block, c.block) << c.what;
    EXPECT_EQ(point.absolute, c.absolute) << c.what;
    EXPECT_EQ(point.x, c.x) << c.what;
    EXPECT_EQ(point.y, c.y) << c.what;
    EXPECT_EQ(point.z, c.z) << c.what;
  }
  // M5 stops the spindle: S stays, M3 does not.
  EXPECT_EQ(BuildRestart("S800 M3\r\nM5\r\nX1", 2).block, "S800");
}

// The modes are the control's: what a comment holds is not read, and a
// program that sets no distance mode stands in the dialect's.
TEST(RestartBlock, ModesAsTheControlReadsThem) {
  // The same three lines tell the dialects apart: X10 then X12 stands at 12 under this one and at
  // 22 under the default. In both cases the block is just G1, with no distance mode added.
  const ControlDialect absolute{DistanceMode::Absolute};
  const struct {
    const char* what;
    std::string text;
    std::int64_t line;
    ControlDialect dialect;
    std::string block;
    bool absolute;
    // A "?" marks an axis whose position is no longer known. G28 Z10 loses Z alone, and after the
    // change to G59.1 only X, which is named again, is known. G54 at the start of a program loses
    // nothing, so X there is still 0.
    std::string x, y, z;
  } cases[] = {
      {"modes after ;", "G90 G1 X1 ;G91 G18 G20 F99\r\nX2", 1, {}, "G90 G1", true, "1", "0", "0"},
      {"modes in ( )", "G90 (G91 G0) X1 F50\r\nX2", 1, {}, "G90 F50", true, "1", "0", "0"},
      {"no G90/G91 under G90", "G1 X10 Y5\r\nX12 Y7\r\nX0", 2, absolute, "G1", true, "12", "7", "0"},
      {"no G90/G91 under G91", "G1 X10 Y5\r\nX12 Y7\r\nX0", 2, {}, "G1", false, "22", "12", "0"},
      {"after a reference return", "G90 G0 X5 Y5 Z5\r\nG28 Z10\r\nX1", 2, {}, "G90 G0", true, "5", "5", "?"},
      {"past the last line", "G91 X1\r\nX2", 9, {}, "G91", false, "3", "0", "0"},
      {"plane, inches, an arc and the first work system",
       "G54 G19 G20 G90 G3 Y1 Z1 R1 F10\r\nX2",
       1,
       {},
       "G90 G19 G20 G54 G3 F10",
       true,
       "0",
       "1",
       "1"},
      {"work system and a tool chosen after the last change",
       "G55 T1 M6\r\nT2\r\nG59.1 G90 X1\r\nX2",
       3,
       {},
       "G90 G59.1 T2",
       true,
       "1",
       "?",
       "?"},
  };
  for (const auto& c : cases) {
    const RestartPoint point = BuildRestart(c.text, c.line, c.dialect);
    EXPECT_EQ(point.block, c.block) << c.what;
    EXPECT_EQ(point.absolute, c.absolute) << c.what;
    EXPECT_EQ(point.x, c.x) << c.what;
    EXPECT_EQ(point.y, c.y) << c.what;
    EXPECT_EQ(point.z, c.z) << c.what;
  }
}

// Index 1 is shown as block 2. The second program sets no modes, so its block is empty and the
// message says that no restoring block is needed; its position is given as increments from the
// program start.
TEST(RestartBlock, MessageSaysWhereTheToolStands) {
  const RestartPoint absolute = BuildRestart("G90 X10 Y5\r\nX12", 1);
  EXPECT_EQ(RestartMessage(absolute),
            "Передача с кадра 2.\r\nПеред этим кадром инструмент должен стоять в точке X10 Y5 Z0 "
            "(абсолютные координаты).\r\nСначала будет передан кадр восстановления: G90");
  const RestartPoint incremental = BuildRestart("X1\r\nX2", 1);
  EXPECT_EQ(RestartMessage(incremental),
            "Передача с кадра 2.\r\nПеред этим кадром инструмент должен стоять в точке X1 Y0 Z0 "
            "(приращения от начала программы).\r\nКадр восстановления не нужен: строки до этого кадра не "
            "задают режимов.");
}

// The paragraph about "?" appears only when an axis is unknown, and stands between the position
// and the restoring block.
TEST(RestartBlock, MessageSaysWhichAxesAreUnknown) {
  const RestartPoint point = BuildRestart("G90 G0 X5 Y5 Z5\r\nG28 Z10\r\nX1", 2);
  EXPECT_EQ(
      RestartMessage(point),
      "Передача с кадра 3.\r\nПеред этим кадром инструмент должен стоять в точке X5 Y5 Z? "
      "(абсолютные координаты).\r\n«?»: после возврата в точку или смены системы координат программа не "
      "задаёт положения по этой оси.\r\nСначала будет передан кадр восстановления: G90 G0");
}

// BuildRestart has to return for every byte value, for letters with no number, for a T with only a
// sign and for a bracket that never closes. Its results are dropped because no particular answer
// is expected.
TEST(RestartBlock, AnyBytes) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  bytes += "\r\nG\r\nF\r\nM\r\nT-\r\n(";
  for (std::int64_t line = 0; line < 8; ++line) (void)BuildRestart(bytes, line);
  // In the run of byte values N is followed by O, so no line can be numbered N1.
  EXPECT_EQ(FindRestartLine(bytes, "N1").line, -1);
}

}  // namespace
}  // namespace stankopis::core
