#include "core/moves/program_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace stankopis::core {
namespace {

constexpr double kPi = std::numbers::pi;
using Point3 = std::array<double, 3>;

Move At(MoveKind kind, std::int64_t line, Point3 end) {
  Move move;
  move.kind = kind;
  move.line = line;
  move.end = end;
  move.feed = 100.0;
  return move;
}

Move Arc(std::int64_t line, Plane plane, bool clockwise, Point3 end, Point3 centre, int extraTurns = 0) {
  Move move = At(MoveKind::Arc, line, end);
  move.plane = plane;
  move.clockwise = clockwise;
  move.centre = centre;
  move.extraTurns = extraTurns;
  return move;
}

// The moves, from the program's zero, reckoned whole.
ProgramStatistics Reckon(const std::vector<Move>& moves, const MachineRates& rates = {}, LineRange range = {}) {
  StatisticsSink sink(rates, range);
  for (const Move& move : moves) sink.OnMove(move);
  return sink.Finish(Units::Millimetres);
}

TEST(ProgramStatistics, LengthsAndBoundsOfOneMove) {
  const Move from = At(MoveKind::OriginSet, 0, {0, 0, 0});
  const struct {
    const char* name;
    Move move;
    double length;
    std::array<double, 6> bounds;  // x min, max, y min, max, z min, max
  } cases[] = {
      {"line", At(MoveKind::Feed, 1, {3, 4, 0}), 5, {0, 3, 0, 4, 0, 0}},
      {"quarter ccw in XY", Arc(1, Plane::XY, false, {-10, 10, 0}, {-10, 0, 0}), 5 * kPi, {-10, 0, 0, 10, 0, 0}},
      // From the right of the centre clockwise to its top passes its bottom and left.
      {"three quarters cw in XY", Arc(1, Plane::XY, true, {-10, 10, 0}, {-10, 0, 0}), 15 * kPi,
       {-20, 0, -10, 10, 0, 0}},
            // Counter-clockwise seen from the plane's normal: from +Z towards +X in ZX, from +Y towards +Z in YZ.
      {"half ccw in ZX", Arc(1, Plane::ZX, false, {0, 0, -20}, {0, 0, -10}), 10 * kPi, {0, 10, 0, 0, -20, 0}},
      {"half cw in ZX", Arc(1, Plane::ZX, true, {0, 0, -20}, {0, 0, -10}), 10 * kPi, {-10, 0, 0, 0, -20, 0}},
      {"half ccw in YZ", Arc(1, Plane::YZ, false, {0, -20, 0}, {0, -10, 0}), 10 * kPi, {0, 0, -20, 0, 0, 10}},
      {"full circle", Arc(1, Plane::XY, true, {0, 0, 0}, {5, 0, 0}), 10 * kPi, {0, 10, -5, 5, 0, 0}},
      {"helix of one turn", Arc(1, Plane::XY, false, {0, 0, -3}, {5, 0, 0}),
       std::sqrt(10 * kPi * 10 * kPi + 9), {0, 10, -5, 5, -3, 0}},
      {"three turns", Arc(1, Plane::XY, false, {0, 0, 0}, {5, 0, 0}, 2), 30 * kPi, {0, 10, -5, 5, 0, 0}},
      {"quarter plus a turn", Arc(1, Plane::XY, false, {-10, 10, 0}, {-10, 0, 0}, 1), 25 * kPi,
       {-20, 0, -10, 10, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramStatistics s = Reckon({from, c.move});
    EXPECT_NEAR(s.feedLength, c.length, 1e-9);
    EXPECT_EQ(s.rapidLength, 0.0);
    for (int axis = 0; axis < 3; ++axis) {
      const double low = c.bounds[2 * axis], high = c.bounds[2 * axis + 1];
      if (low == 0.0 && high == 0.0) {
        EXPECT_FALSE(s.bounds[axis].seen) << "axis " << axis;
        continue;
      }
      ASSERT_TRUE(s.bounds[axis].seen) << "axis " << axis;
      EXPECT_NEAR(s.bounds[axis].min, low, 1e-9) << "axis " << axis;
      EXPECT_NEAR(s.bounds[axis].max, high, 1e-9) << "axis " << axis;
    }
  }
}

TEST(ProgramStatistics, TimesByFeedModeRapidDwellAndToolChange) {
  auto feed = [](FeedMode mode, double f, double s, Units units = Units::Millimetres) {
    Move move = At(MoveKind::Feed, 1, {0, 0, 10});
    move.feedMode = mode;
    move.feed = f;
    move.spindle = s;
    move.units = units;
    return move;
  };
  Move rapid = At(MoveKind::Rapid, 1, {0, 0, 10});
  Move rapidInches = rapid;
  rapidInches.units = Units::Inches;
  Move dwell = At(MoveKind::Dwell, 1, {0, 0, 0});
  dwell.seconds = 2.5;
  Move change = At(MoveKind::ToolChange, 1, {0, 0, 0});
  change.tool = 4;
  const MachineRates rates{6000.0, 7.0, 0.0};
  const struct {
    const char* name;
    Move move;
    double cutting, rapid, dwell, change;
  } cases[] = {
      {"per minute: 10 mm at F100", feed(FeedMode::PerMinute, 100, 0), 6, 0, 0, 0},
      {"per minute in inches: 10 in at F20", feed(FeedMode::PerMinute, 20, 0, Units::Inches), 30, 0, 0, 0},
      {"inverse time: F4 is a quarter minute", feed(FeedMode::InverseTime, 4, 0), 15, 0, 0, 0},
      {"per revolution: 0.1 mm at 500 rpm", feed(FeedMode::PerRevolution, 0.1, 500), 12, 0, 0, 0},
      {"rapid: 10 mm at 6000 mm/min", rapid, 0, 0.1, 0, 0},
      {"rapid: 10 in at 6000 mm/min", rapidInches, 0, 2.54, 0, 0},
      {"dwell", dwell, 0, 0, 2.5, 0},
      {"tool change", change, 0, 0, 0, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramStatistics s = Reckon({c.move}, rates);
    EXPECT_NEAR(s.cuttingSeconds, c.cutting, 1e-9);
    EXPECT_NEAR(s.rapidSeconds, c.rapid, 1e-9);
    EXPECT_NEAR(s.dwellSeconds, c.dwell, 1e-9);
    EXPECT_NEAR(s.toolChangeSeconds, c.change, 1e-9);
    EXPECT_NEAR(s.TotalSeconds(), c.cutting + c.rapid + c.dwell + c.change, 1e-9);
    EXPECT_TRUE(s.Complete());
    EXPECT_EQ(s.units, c.move.units);
  }
}

TEST(ProgramStatistics, FeedMovesWithoutARateMakeTheEstimateIncomplete) {
  const struct {
    const char* name;
    FeedMode mode;
    double f, s;
  } cases[] = {
      {"no F", FeedMode::PerMinute, 0, 0},
      {"inverse time without F", FeedMode::InverseTime, 0, 0},
      {"per revolution without S", FeedMode::PerRevolution, 0.2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Move move = At(MoveKind::Feed, 3, {5, 0, 0});
    move.feedMode = c.mode;
    move.feed = c.f;
    move.spindle = c.s;
    Move arc = Arc(3, Plane::XY, false, {5, 0, 0}, {10, 0, 0});
    arc.feed = 0;
    const ProgramStatistics s = Reckon({move, arc});
    EXPECT_NEAR(s.feedLength, 5 + 10 * kPi, 1e-9);
    EXPECT_EQ(s.cuttingSeconds, 0.0);
    ASSERT_EQ(s.unread.size(), 1u) << "one line, named once";
    EXPECT_EQ(s.unread[0].line, 3);
    EXPECT_FALSE(s.Complete());
  }
}

TEST(ProgramStatistics, ToolsInTheOrderOfTheirChanges) {
  auto change = [](std::int64_t line, std::int32_t tool) {
    Move move = At(MoveKind::ToolChange, line, {0, 0, 0});
    move.tool = tool;
    return move;
  };
  auto cut = [](std::int64_t line, std::int32_t tool, Point3 end) {
    Move move = At(MoveKind::Feed, line, end);
    move.tool = tool;
    move.feed = 600;
    return move;
  };
  const ProgramStatistics s = Reckon(
      {change(1, 3), cut(2, 3, {10, 0, 0}), change(3, 7), cut(4, 7, {10, 20, 0}), change(5, 3), cut(6, 3, {10, 50, 0})},
      {6000.0, 2.0, 0.0});
  EXPECT_EQ(s.toolsInOrder, (std::vector<std::int32_t>{3, 7, 3}));
  EXPECT_EQ(s.toolChanges, 3);
  ASSERT_EQ(s.perTool.size(), 2u);
  EXPECT_EQ(s.perTool[0].tool, 3);
  EXPECT_EQ(s.perTool[0].firstLine, 1);
  EXPECT_NEAR(s.perTool[0].feedLength, 40, 1e-9);
  EXPECT_NEAR(s.perTool[0].seconds, 4 + 4, 1e-9);  // two changes, 40 mm at 600 mm/min
  EXPECT_EQ(s.perTool[1].tool, 7);
  EXPECT_EQ(s.perTool[1].firstLine, 3);
  EXPECT_NEAR(s.perTool[1].seconds, 2 + 2, 1e-9);
}

TEST(ProgramStatistics, FeedAndSpindleRangesOfTheCuttingMoves) {
  auto cut = [](double f, double s, MoveKind kind = MoveKind::Feed) {
    Move move = At(kind, 1, {1, 0, 0});
    move.feed = f;
    move.spindle = s;
    return move;
  };
  const ProgramStatistics s = Reckon({cut(250, 0), cut(80, 1200), cut(9999, 8000, MoveKind::Rapid), cut(120, 900)});
  ASSERT_TRUE(s.feed.seen);
  EXPECT_EQ(s.feed.min, 80);
  EXPECT_EQ(s.feed.max, 250);
  ASSERT_TRUE(s.spindle.seen);
  EXPECT_EQ(s.spindle.min, 900);
  EXPECT_EQ(s.spindle.max, 1200);
}

TEST(ProgramStatistics, LengthsInTheUnitsOfTheFirstMove) {
  Move inches = At(MoveKind::Feed, 1, {1, 0, 0});
  inches.units = Units::Inches;
  Move millimetres = At(MoveKind::Feed, 2, {50.8, 0, 0});  // the same place, 2 in
  millimetres.units = Units::Millimetres;
  millimetres.feed = 25.4;
  const ProgramStatistics s = Reckon({inches, millimetres});
  EXPECT_EQ(s.units, Units::Inches);
  EXPECT_TRUE(s.unitsSwitch);
  EXPECT_NEAR(s.feedLength, 2.0, 1e-12);  // 1 in, then 25.4 mm
  EXPECT_NEAR(s.bounds[0].max, 2.0, 1e-12);
  EXPECT_NEAR(s.feed.min, 1.0, 1e-12);
  EXPECT_NEAR(s.cuttingSeconds, 0.6 + 60.0, 1e-9);
}

TEST(ProgramStatistics, ReturnsToAReferencePointAreNotTravelled) {
  Move home = At(MoveKind::ReferenceReturn, 2, {0, 0, 0});
  home.known = {true, true, false};
  Move down = At(MoveKind::Rapid, 3, {10, 0, -5});  // from the reference point's unknown Z
  Move across = At(MoveKind::Rapid, 4, {20, 0, -5});
  Move still = At(MoveKind::Rapid, 5, {30, 0, 0});
  still.known = {true, true, false};
  const ProgramStatistics s = Reckon({At(MoveKind::Rapid, 1, {10, 0, 0}), home, down, across}, {6000, 0, 0});
  EXPECT_EQ(s.uncountedMoves, 2);
  EXPECT_NEAR(s.rapidLength, 20, 1e-12);
  EXPECT_NEAR(s.bounds[2].min, -5, 1e-12);
  EXPECT_TRUE(s.Complete());
  // An axis unknown before and after a move does not move with it.
  const ProgramStatistics after = Reckon({At(MoveKind::Rapid, 1, {10, 0, 0}), home, still}, {6000, 0, 0});
  EXPECT_EQ(after.uncountedMoves, 1);
  EXPECT_NEAR(after.rapidLength, 10 + 30, 1e-12);
}

TEST(ProgramStatistics, ARangeCountsItsOwnMovesFromTheStateBeforeIt) {
  const std::vector<Move> moves{At(MoveKind::Feed, 0, {10, 0, 0}), At(MoveKind::Feed, 1, {10, 10, 0}),
                                At(MoveKind::Feed, 2, {0, 10, 0}), At(MoveKind::Feed, 3, {0, 0, 0})};
  const ProgramStatistics s = Reckon(moves, {}, {1, 2});
  EXPECT_NEAR(s.feedLength, 20, 1e-12);
  EXPECT_EQ(s.bounds[0].min, 0);
  EXPECT_EQ(s.bounds[0].max, 10);
  EXPECT_EQ(s.bounds[1].min, 0);  // where line 0 left the tool
  EXPECT_EQ(s.bounds[1].max, 10);
  EXPECT_NEAR(s.cuttingSeconds, 12, 1e-9);
}

TEST(ProgramStatistics, MillionsOfTermsAddWithoutDrift) {
  StatisticsSink sink({6000, 0, 0});
  for (int k = 1; k <= 1'000'000; ++k) sink.OnMove(At(MoveKind::Feed, k, {k % 2 == 0 ? 0.0 : 0.1, 0, 0}));
  const ProgramStatistics s = sink.Finish(Units::Millimetres);
  // Added one by one, a million lengths of 0.1 come to 100000.0000013.
  EXPECT_EQ(s.feedLength, 100000.0);
  EXPECT_NEAR(s.cuttingSeconds, 60000.0, 1e-9);
}

TEST(ProgramStatistics, TimeWithAccelerationOnStraightMovesAndCorners) {
  const double a = 100.0;  // mm/s²
  auto cut = [](std::int64_t line, Point3 end) {
    Move move = At(MoveKind::Feed, line, end);
    move.feed = 6000;  // 100 mm/s
    return move;
  };
  const struct {
    const char* name;
    std::vector<Move> moves;
    double seconds;
  } cases[] = {
      // 50 mm to reach 100 mm/s, 50 to stop, 100 at full speed.
      {"long move: a trapezoid", {cut(1, {200, 0, 0})}, 1 + 1 + 1},
      {"short move: a triangle", {cut(1, {25, 0, 0})}, 2 * std::sqrt(25 / a)},
      {"straight on: one trapezoid", {cut(1, {100, 0, 0}), cut(2, {200, 0, 0})}, 3},
      {"a slight turn is passed at speed", {cut(1, {100, 0, 0}), cut(2, {200, 10, 0})},
       1 + 1 + (50 + std::sqrt(10100.0) - 50) / 100.0},
      {"a square corner stops", {cut(1, {100, 0, 0}), cut(2, {100, 100, 0})}, 2 * 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramStatistics s = Reckon(c.moves, {6000, 0, a});
    ASSERT_TRUE(s.accelSeconds.has_value());
    EXPECT_NEAR(*s.accelSeconds, c.seconds, 1e-9);
    EXPECT_GE(*s.accelSeconds, s.TotalSeconds());
  }
  EXPECT_FALSE(Reckon({cut(1, {1, 0, 0})}).accelSeconds.has_value());
}

TEST(ProgramStatistics, TimeByLineForTheTimeLeft) {
  StatisticsSink sink({6000, 0, 0});
  sink.KeepTimeByLine();
  sink.OnMove(At(MoveKind::Feed, 1, {10, 0, 0}));
  sink.OnMove(At(MoveKind::Feed, 1, {20, 0, 0}));
  sink.OnMove(At(MoveKind::Feed, 3, {30, 0, 0}));
  sink.Finish(Units::Millimetres);
  EXPECT_EQ(sink.TakeTimeByLine(5), (std::vector<double>{0, 12, 12, 18, 18}));
}

}  // namespace
}  // namespace stankopis::core
