#include "core/moves/move_table.h"

#include <gtest/gtest.h>

#include <cmath>

namespace stankopis::core {
namespace {

struct Row {
  float x, y, z;  // y as the table keeps it, downward
  std::int64_t line;
};

std::vector<Row> Rows(const BlockTable& table) {
  std::vector<Row> rows;
  for (std::size_t k = 0; k < static_cast<std::size_t>(table.blockCount); ++k)
    rows.push_back({table.blockX[k], table.blockY[k], table.blockZ[k], table.blockLine[k]});
  return rows;
}

bool operator==(const Row& a, const Row& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.line == b.line;
}

void PrintTo(const Row& row, std::ostream* out) {
  *out << "{" << row.x << ", " << row.y << ", " << row.z << ", line " << row.line << "}";
}

TEST(MoveTable, OneRowAMoveWithItsIncrement) {
  const ControlDialect absolute{DistanceMode::Absolute};
  const struct {
    const char* what;
    std::string program;
    ControlDialect dialect;
    std::vector<Row> rows;
  } cases[] = {
      {"no mode word under G90",
       "G1 X10 Y0\r\nX10 Y10\r\nX0",
       absolute,
       {{10, 0, 0, 0}, {0, -10, 0, 1}, {-10, 0, 0, 2}}},
      {"no mode word under G91",
       "G1 X10 Y0\r\nX10 Y10\r\nX0",
       {},
       {{10, 0, 0, 0}, {10, -10, 0, 1}, {0, 0, 0, 2}}},
      // G92 renames the position: the next move goes on from where the tool is.
      {"origin set", "G90 G0 X5\r\nG92 X0\r\nX1", {}, {{5, 0, 0, 0}, {1, 0, 0, 2}}},
      // Dwells, tool changes and comments draw nothing.
      {"no move", "G90 (X9) G4 P1\r\nT2 M6\r\nZ-1", {}, {{0, 0, -1, 2}}},
      // A ZX arc is drawn as its projection onto XY: the chord, with no arc.
      {"G18 arc", "G18 G90 G0 X10 Z0\r\nG2 X0 Z10 I-10 K0", {}, {{10, 0, 0, 0}, {-10, 0, 10, 1}}},
  };
  for (const auto& c : cases) {
    BlockTable table;
    FillTableFromMoves(c.program, c.dialect, table);
    EXPECT_EQ(Rows(table), c.rows) << c.what;
    EXPECT_TRUE(table.blockArcs.empty()) << c.what;
  }
}

TEST(MoveTable, ArcsInTheXyPlaneKeepTheirCentre) {
  BlockTable table;
  FillTableFromMoves("G90 G0 X10 Y0\r\nG2 X0 Y-10 I-10 J0\r\nG3 X10 Y0 R10", {}, table);
  ASSERT_EQ(table.blockCount, 3);
  ASSERT_EQ(table.blockArcs.size(), 2u);
  const BlockArc& first = table.blockArcs[0];
  EXPECT_EQ(first.row, 1);
  EXPECT_TRUE(first.clockwise);
  EXPECT_TRUE(first.hasCentre);
  EXPECT_DOUBLE_EQ(first.i, -10.0);
  EXPECT_DOUBLE_EQ(first.j, 0.0);
  // An R arc comes with the centre the reading found for it.
  const BlockArc& second = table.blockArcs[1];
  EXPECT_EQ(second.row, 2);
  EXPECT_FALSE(second.clockwise);
  EXPECT_NEAR(std::hypot(second.i, second.j), 10.0, 1e-9);
}

// A table filled before is replaced whole; what the reading could not
// follow is counted, and the first such line named.
TEST(MoveTable, ReplacesTheTableAndCountsWhatItCouldNotRead) {
  BlockTable table;
  FillTableFromMoves("G91 X1\r\nX1\r\nX1", {}, table);
  const std::uint64_t generation = table.generation;
  const MoveTableReading reading = FillTableFromMoves("X1\r\nG0 X[#1+1]\r\nY#2", {}, table);
  EXPECT_GT(table.generation, generation);
  EXPECT_FALSE(reading.sawDistanceWord);
  EXPECT_EQ(reading.unreadLines, 2);
  EXPECT_EQ(reading.firstUnread, 1);
  EXPECT_EQ(table.blockX.size(), static_cast<std::size_t>(table.blockCount));
  EXPECT_EQ(table.blockLine.front(), 0);
  EXPECT_TRUE(FillTableFromMoves("G90 X1", {}, table).sawDistanceWord);
}

}  // namespace
}  // namespace stankopis::core
