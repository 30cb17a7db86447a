/*
 * Adds up lengths, bounds, times, tools and feed ranges from a stream of moves and checks them
 * against figures worked out by hand. The first group builds Move records with At and Arc and
 * passes them through Reckon to a StatisticsSink; a move holds just its end, so it is measured
 * from where the one before it stopped, and order matters. The second group gives program text to
 * ReadStatistics, so the reading of moves and the reckoning are tested together. The last test
 * rewrites corpus programs and expects the figures to stay the same within rounding.
 */
#include "core/moves/program_statistics.h"

#include <gtest/gtest.h>

#include "cleanup_test_support.h"
#include "core/operations/operation_catalogue.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace stankopis::core {
namespace {

constexpr double kPi = std::numbers::pi;
using Point3 = std::array<double, 3>;

// Gives a feed of 100 to moves of all kinds, so a time is missing only where a test clears the
// feed itself. Fields not set here keep the defaults of Move.
Move At(MoveKind kind, std::int64_t line, Point3 end) {
  Move move;
  move.kind = kind;
  move.line = line;
  move.end = end;
  move.feed = 100.0;
  return move;
}

// The start is not a parameter: it is the end of the move before, or zero for the first one. The
// radius follows from that start and the centre, so a test must give a centre that fits both ends.
Move Arc(std::int64_t line, Plane plane, bool clockwise, Point3 end, Point3 centre, int extraTurns = 0) {
  Move move = At(MoveKind::Arc, line, end);
  move.plane = plane;
  move.clockwise = clockwise;
  move.centre = centre;
  move.extraTurns = extraTurns;
  return move;
}

// The moves, from the program's zero, reckoned whole.
ProgramStatistics Reckon(const std::vector<Move>& moves, const MachineRates& rates = {},
                         LineRange range = {}) {
  // Rates and range are fixed when the sink is made, before the first move. The units passed to
  // Finish do not override those of the moves: the inch cases below still report inches.
  StatisticsSink sink(rates, range);
  for (const Move& move : moves) sink.OnMove(move);
  return sink.Finish(Units::Millimetres);
}

// An arc's bounds must take in the points where it crosses an axis through its centre, not just
// its ends. The three-quarter arc runs from (0, 0) to (-10, 10) round (-10, 0), yet reaches X-20
// and Y-10. A helix of one turn with radius 5 and a drop of 3 has the length sqrt((10 * pi)^2 +
// 3^2), and a quarter plus one turn has 5 * pi + 20 * pi.
TEST(ProgramStatistics, LengthsAndBoundsOfOneMove) {
  // Places the tool at a known zero before the tested move. Naming the origin adds no length, so
  // the totals belong to that move alone.
  const Move from = At(MoveKind::OriginSet, 0, {0, 0, 0});
  const struct {
    const char* name;
    Move move;
    double length;
    std::array<double, 6> bounds;  // x min, max, y min, max, z min, max
  } cases[] = {
      {"line", At(MoveKind::Feed, 1, {3, 4, 0}), 5, {0, 3, 0, 4, 0, 0}},
      {"quarter ccw in XY",
       Arc(1, Plane::XY, false, {-10, 10, 0}, {-10, 0, 0}),
       5 * kPi,
       {-10, 0, 0, 10, 0, 0}},
      // From the right of the centre clockwise to its top passes its bottom and left.
      {"three quarters cw in XY",
       Arc(1, Plane::XY, true, {-10, 10, 0}, {-10, 0, 0}),
       15 * kPi,
       {-20, 0, -10, 10, 0, 0}},
      // Counter-clockwise seen from the plane's normal: from +Z towards +X in ZX, from +Y towards +Z in YZ.
      {"half ccw in ZX", Arc(1, Plane::ZX, false, {0, 0, -20}, {0, 0, -10}), 10 * kPi, {0, 10, 0, 0, -20, 0}},
      {"half cw in ZX", Arc(1, Plane::ZX, true, {0, 0, -20}, {0, 0, -10}), 10 * kPi, {-10, 0, 0, 0, -20, 0}},
      {"half ccw in YZ", Arc(1, Plane::YZ, false, {0, -20, 0}, {0, -10, 0}), 10 * kPi, {0, 0, -20, 0, 0, 10}},
      {"full circle", Arc(1, Plane::XY, true, {0, 0, 0}, {5, 0, 0}), 10 * kPi, {0, 10, -5, 5, 0, 0}},
      {"helix of one turn",
       Arc(1, Plane::XY, false, {0, 0, -3}, {5, 0, 0}),
       std::sqrt(10 * kPi * 10 * kPi + 9),
       {0, 10, -5, 5, -3, 0}},
      {"three turns", Arc(1, Plane::XY, false, {0, 0, 0}, {5, 0, 0}, 2), 30 * kPi, {0, 10, -5, 5, 0, 0}},
      {"quarter plus a turn",
       Arc(1, Plane::XY, false, {-10, 10, 0}, {-10, 0, 0}, 1),
       25 * kPi,
       {-20, 0, -10, 10, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramStatistics s = Reckon({from, c.move});
    EXPECT_NEAR(s.feedLength, c.length, 1e-9);
    // The whole length must go to the feed sum; a move counted under both headings would show
    // here.
    EXPECT_EQ(s.rapidLength, 0.0);
    for (int axis = 0; axis < 3; ++axis) {
      const double low = c.bounds[2 * axis], high = c.bounds[2 * axis + 1];
      // Two zeros in the table mean that the axis does not move. Such an axis must be reported as
      // not seen, rather than as a range from 0 to 0.
      if (low == 0.0 && high == 0.0) {
        EXPECT_FALSE(s.bounds[axis].seen) << "axis " << axis;
        continue;
      }
      // The minimum and maximum mean something only for an axis that was seen, so the test stops
      // before comparing them otherwise.
      ASSERT_TRUE(s.bounds[axis].seen) << "axis " << axis;
      EXPECT_NEAR(s.bounds[axis].min, low, 1e-9) << "axis " << axis;
      EXPECT_NEAR(s.bounds[axis].max, high, 1e-9) << "axis " << axis;
    }
  }
}

// Each row fills one of the four time sums and expects the other three to stay at 0. F4 in inverse
// time is 1/4 minute, or 15 s; 0.1 mm per turn at 500 turns a minute is 50 mm/min, so 10 mm take
// 12 s.
TEST(ProgramStatistics, TimesByFeedModeRapidDwellAndToolChange) {
  auto feed = [](FeedMode mode, double f, double s, Units units = Units::Millimetres) {
    // All feed rows go 10 along Z from zero, so they differ only in how the feed is read.
    Move move = At(MoveKind::Feed, 1, {0, 0, 10});
    move.feedMode = mode;
    move.feed = f;
    move.spindle = s;
    move.units = units;
    return move;
  };
  Move rapid = At(MoveKind::Rapid, 1, {0, 0, 10});
  Move rapidInches = rapid;
  // The rapid rate is in mm/min even for a program in inches: 10 in are 254 mm, which at 6000
  // mm/min, or 100 mm/s, take 2.54 s.
  rapidInches.units = Units::Inches;
  Move dwell = At(MoveKind::Dwell, 1, {0, 0, 0});
  dwell.seconds = 2.5;
  Move change = At(MoveKind::ToolChange, 1, {0, 0, 0});
  change.tool = 4;
  // In order: rapid rate in mm/min, seconds for a tool change, and acceleration, where 0 turns off
  // the second estimate.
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
    // The total is the sum of the four parts, so a part left out of TotalSeconds fails in the row
    // that fills it.
    EXPECT_NEAR(s.TotalSeconds(), c.cutting + c.rapid + c.dwell + c.change, 1e-9);
    EXPECT_TRUE(s.Complete());
    EXPECT_EQ(s.units, c.move.units);
  }
}

// Rates a hand-edited setting may hold: no rapid rate is the default one
// (5000 mm/min), a tool change takes no less than nothing, and an
// acceleration that is no number reckons none.
TEST(ProgramStatistics, RatesOutOfRangeFallBack) {
  // NaN gives false in every ordered comparison, so a check such as "rate <= 0" would let it
  // through and spoil the sums; the rows with it guard against that.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The change happens where the rapid move ends, so it adds time but no distance.
  Move change = At(MoveKind::ToolChange, 2, {10, 0, 0});
  change.tool = 1;
  // The rapid move is 10 mm long: 0.12 s at the default 5000 mm/min and 0.1 s at 6000, so the
  // result shows which rate was used.
  const std::vector<Move> moves{At(MoveKind::Rapid, 1, {10, 0, 0}), change};
  const struct {
    MachineRates rates;
    double rapid, change;
  } cases[] = {
      {{0, 5, 0}, 0.12, 5},    {{-100, 5, 0}, 0.12, 5},  {{nan, 5, 0}, 0.12, 5},
      {{6000, -3, 0}, 0.1, 0}, {{6000, 5, nan}, 0.1, 5},
  };
  for (const auto& c : cases) {
    const ProgramStatistics s = Reckon(moves, c.rates);
    EXPECT_NEAR(s.rapidSeconds, c.rapid, 1e-12) << c.rates.rapidMmPerMin;
    EXPECT_EQ(s.toolChangeSeconds, c.change) << c.rates.toolChangeSeconds;
    // None of the rows has a usable acceleration, 0 or NaN, so the second estimate must be absent
    // rather than 0.
    EXPECT_FALSE(s.accelSeconds.has_value());
  }
}

// Without a usable feed the time is unknown, but the path is not: the length still counts, the
// time adds 0, and the line is listed so that the estimate is not taken for complete.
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
    // Starts at (5, 0, 0), where the feed move ended, and ends there too, so it is a full circle
    // of radius 5 with length 10 * pi.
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

// Tool 3 is used twice with tool 7 between. The order of changes lists it both times, while the
// totals by tool join both uses under its first line.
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
  // At 600 mm/min, or 10 mm/s, the cuts of 10, 20 and 30 mm take 1, 2 and 3 s, and a change takes
  // 2 s. That time is charged to the tool being put in: tool 3 gets two changes and 40 mm.
  const ProgramStatistics s = Reckon({change(1, 3), cut(2, 3, {10, 0, 0}), change(3, 7),
                                      cut(4, 7, {10, 20, 0}), change(5, 3), cut(6, 3, {10, 50, 0})},
                                     {6000.0, 2.0, 0.0});
  EXPECT_EQ(s.toolsInOrder, (std::vector<std::int32_t>{3, 7, 3}));
  EXPECT_EQ(s.toolChanges, 3);
  // Two entries for three changes, in the order in which the tools first appear.
  ASSERT_EQ(s.perTool.size(), 2u);
  EXPECT_EQ(s.perTool[0].tool, 3);
  EXPECT_EQ(s.perTool[0].firstLine, 1);
  EXPECT_NEAR(s.perTool[0].feedLength, 40, 1e-9);
  EXPECT_NEAR(s.perTool[0].seconds, 4 + 4, 1e-9);  // two changes, 40 mm at 600 mm/min
  EXPECT_EQ(s.perTool[1].tool, 7);
  EXPECT_EQ(s.perTool[1].firstLine, 3);
  EXPECT_NEAR(s.perTool[1].seconds, 2 + 2, 1e-9);
}

// The rapid move carries the largest F and S and must not widen either range.
TEST(ProgramStatistics, FeedAndSpindleRangesOfTheCuttingMoves) {
  auto cut = [](double f, double s, MoveKind kind = MoveKind::Feed) {
    Move move = At(kind, 1, {1, 0, 0});
    move.feed = f;
    move.spindle = s;
    return move;
  };
  // All four moves end at the same point, so those after the first have no length and still count
  // towards the ranges.
  const ProgramStatistics s =
      Reckon({cut(250, 0), cut(80, 1200), cut(9999, 8000, MoveKind::Rapid), cut(120, 900)});
  ASSERT_TRUE(s.feed.seen);
  EXPECT_EQ(s.feed.min, 80);
  EXPECT_EQ(s.feed.max, 250);
  ASSERT_TRUE(s.spindle.seen);
  // The first cut has S0, a spindle with no speed given. It is left out, or the minimum would be 0
  // instead of 900.
  EXPECT_EQ(s.spindle.min, 900);
  EXPECT_EQ(s.spindle.max, 1200);
}

// The first move sets the units of the result, and later moves are converted to them. The second
// move starts at 1 in, or 25.4 mm, and ends at 50.8 mm, so it adds 25.4 mm, or 1 in.
TEST(ProgramStatistics, LengthsInTheUnitsOfTheFirstMove) {
  Move inches = At(MoveKind::Feed, 1, {1, 0, 0});
  inches.units = Units::Inches;
  Move millimetres = At(MoveKind::Feed, 2, {50.8, 0, 0});  // the same place, 2 in
  millimetres.units = Units::Millimetres;
  // Becomes 1 in/min in the result, the lowest feed of the two; one inch at that rate takes the 60
  // s expected below. The first inch at F100 takes 0.6 s.
  millimetres.feed = 25.4;
  const ProgramStatistics s = Reckon({inches, millimetres});
  EXPECT_EQ(s.units, Units::Inches);
  EXPECT_TRUE(s.unitsSwitch);
  EXPECT_NEAR(s.feedLength, 2.0, 1e-12);  // 1 in, then 25.4 mm
  EXPECT_NEAR(s.bounds[0].max, 2.0, 1e-12);
  EXPECT_NEAR(s.feed.min, 1.0, 1e-12);
  EXPECT_NEAR(s.cuttingSeconds, 0.6 + 60.0, 1e-9);
}

// Where the reference point lies is not known, so the way there and the first move away from it
// along the same axis cannot be measured. They are counted as uncounted moves instead of being
// given a guessed length.
TEST(ProgramStatistics, ReturnsToAReferencePointAreNotTravelled) {
  Move home = At(MoveKind::ReferenceReturn, 2, {0, 0, 0});
  // X and Y are still known after the return; only Z was sent to the reference point.
  home.known = {true, true, false};
  Move down = At(MoveKind::Rapid, 3, {10, 0, -5});  // from the reference point's unknown Z
  Move across = At(MoveKind::Rapid, 4, {20, 0, -5});
  Move still = At(MoveKind::Rapid, 5, {30, 0, 0});
  still.known = {true, true, false};
  const ProgramStatistics s = Reckon({At(MoveKind::Rapid, 1, {10, 0, 0}), home, down, across}, {6000, 0, 0});
  // The return and the move down from it. The 20 mm left over are the 10 mm before the return and
  // the 10 mm across after it.
  EXPECT_EQ(s.uncountedMoves, 2);
  EXPECT_NEAR(s.rapidLength, 20, 1e-12);
  EXPECT_NEAR(s.bounds[2].min, -5, 1e-12);
  // Moves of unknown length do not make the result incomplete; that is kept for lines that could
  // not be reckoned.
  EXPECT_TRUE(s.Complete());
  // An axis unknown before and after a move does not move with it.
  const ProgramStatistics after = Reckon({At(MoveKind::Rapid, 1, {10, 0, 0}), home, still}, {6000, 0, 0});
  // Only the return is left out now. Z is unknown at both ends of the next move, so it counts by X
  // alone, from the return's X0 to 30.
  EXPECT_EQ(after.uncountedMoves, 1);
  EXPECT_NEAR(after.rapidLength, 10 + 30, 1e-12);
}

// Moves before the range are still followed for the position they leave, but add nothing to the
// sums.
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

// The moves go back and forth between X0 and X0.1, so a million equal terms of 0.1 are added. The
// length must come out exact, so rounding errors may not pile up in the running sum.
TEST(ProgramStatistics, MillionsOfTermsAddWithoutDrift) {
  StatisticsSink sink({6000, 0, 0});
  for (int k = 1; k <= 1'000'000; ++k) sink.OnMove(At(MoveKind::Feed, k, {k % 2 == 0 ? 0.0 : 0.1, 0, 0}));
  const ProgramStatistics s = sink.Finish(Units::Millimetres);
  // Added one by one, a million lengths of 0.1 come to 100000.0000013.
  EXPECT_EQ(s.feedLength, 100000.0);
  // 100000 mm at 100 mm/min are 1000 minutes, or 60000 s.
  EXPECT_NEAR(s.cuttingSeconds, 60000.0, 1e-9);
}

// Speed may change by at most the given acceleration. Reaching 100 mm/s at 100 mm/s² takes 1 s and
// 100^2 / (2 * 100) = 50 mm, and stopping takes the same, so 200 mm need 1 + 1 + 1 s. A move of 25
// mm turns from speeding up to braking halfway: 2 * sqrt(25 / 100) = 1 s.
TEST(ProgramStatistics, TimeWithAccelerationOnStraightMovesAndCorners) {
  // Chosen so that the feed of 100 mm/s is reached in exactly 1 s, which keeps the sums easy to
  // follow.
  const double a = 100.0;  // mm/s²
  auto cut = [](std::int64_t line, Point3 end) {
    Move move = At(MoveKind::Feed, line, end);
    move.feed = 6000;  // 100 mm/s
    return move;
  };
  // A full circle of radius 1 mm: at most sqrt(100 * 1) = 10 mm/s on it.
  auto circle = [] {
    Move move = Arc(1, Plane::XY, false, {0, 0, 0}, {-1, 0, 0});
    move.feed = 6000;
    return move;
  };
  // G93 with no way to go: 30 moves a minute take 2 s each.
  auto onTheSpot = [](std::int64_t line, Point3 at) {
    Move move = At(MoveKind::Feed, line, at);
    move.feedMode = FeedMode::InverseTime;
    move.feed = 30;
    return move;
  };
  // Neighbouring moves are planned together: 200 mm and 1 mm straight on give 2 s of ramps and 101
  // mm at full speed, 3.01 s. At a square corner the tool must stop, so two moves of 100 mm take 2
  // s each. The circle reaches 10 mm/s within 0.5 mm, or 0.1 s, and leaves it in the same way, so
  // 2 * pi - 1 mm are run at that speed.
  const struct {
    const char* name;
    std::vector<Move> moves;
    double seconds;
  } cases[] = {
      // 50 mm to reach 100 mm/s, 50 to stop, 100 at full speed.
      {"long move: a trapezoid", {cut(1, {200, 0, 0})}, 1 + 1 + 1},
      {"short move: a triangle", {cut(1, {25, 0, 0})}, 2 * std::sqrt(25 / a)},
      {"straight on: one trapezoid", {cut(1, {100, 0, 0}), cut(2, {200, 0, 0})}, 3},
      {"a slight turn is passed at speed",
       {cut(1, {100, 0, 0}), cut(2, {200, 10, 0})},
       1 + 1 + (50 + std::sqrt(10100.0) - 50) / 100.0},
      {"a square corner stops", {cut(1, {100, 0, 0}), cut(2, {100, 100, 0})}, 2 * 2},
      // The 1 mm move can be entered at only sqrt(2 * 100 * 1) mm/s: the
      // long one slows down to it before the junction.
      {"a short last move is slowed down for", {cut(1, {200, 0, 0}), cut(2, {201, 0, 0})}, 3.01},
      {"an arc at the speed its radius allows", {circle()}, 0.1 + 0.1 + (2 * kPi - 1) / 10},
      {"a move on the spot stands for its time", {cut(1, {200, 0, 0}), onTheSpot(2, {200, 0, 0})}, 3 + 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramStatistics s = Reckon(c.moves, {6000, 0, a});
    // The next lines dereference the value, so the test stops here if there is none.
    ASSERT_TRUE(s.accelSeconds.has_value());
    EXPECT_NEAR(*s.accelSeconds, c.seconds, 1e-9);
    // Holds for each row: ramps can add time but not save any, so the plain total is a lower
    // bound.
    EXPECT_GE(*s.accelSeconds, s.TotalSeconds());
  }
  // The default rates have no acceleration, so no second estimate is made.
  EXPECT_FALSE(Reckon({cut(1, {1, 0, 0})}).accelSeconds.has_value());
}

// The times add up along the program: the entry for a line is the time gone by when that line is
// done. Subtracting it from the last entry gives the time left.
TEST(ProgramStatistics, TimeByLineForTheTimeLeft) {
  StatisticsSink sink({6000, 0, 0});
  // Times by line are kept on request, so this is called before the first move.
  sink.KeepTimeByLine();
  sink.OnMove(At(MoveKind::Feed, 1, {10, 0, 0}));
  sink.OnMove(At(MoveKind::Feed, 1, {20, 0, 0}));
  sink.OnMove(At(MoveKind::Feed, 3, {30, 0, 0}));
  sink.Finish(Units::Millimetres);
  EXPECT_EQ(sink.TakeTimeByLine(5), (std::vector<double>{0, 12, 12, 18, 18}));
}

// Programs read by the one reading of moves, at the default rates (rapid
// 5000 mm/min, tool change 5 s).
TEST(ProgramStatisticsOfText, WhatTheReadingMakesOfEachKindOfBlock) {
  // Expected seconds are written as rapid time plus feed time: 10 mm at 5000 mm/min give 0.12 s,
  // and F600 is 10 mm/s. In the drilling row each hole goes 5 mm across, 8 down to R2, 4 by feed
  // and 12 back up; with the first 10 mm that makes 60 mm of rapid and 8 mm at F120, or 4 s.
  const struct {
    const char* name;
    const char* text;
    DistanceMode mode;  // of a program without G90/G91
    double rapid, feed, seconds;
  } cases[] = {
      {"lines", "G90 G0 X10\r\nG1 X10 Y20 F600", DistanceMode::Incremental, 10, 20, 0.12 + 2},
      {"XY arc by I/J", "G90 G0 X10\r\nG3 X0 Y10 I-10 J0 F600", DistanceMode::Incremental, 10, 5 * kPi,
       0.12 + 0.5 * kPi},
      {"XY arc by R", "G90 G0 X10\r\nG3 X0 Y10 R10 F600", DistanceMode::Incremental, 10, 5 * kPi,
       0.12 + 0.5 * kPi},
      {"XY arc by -R, the long way", "G90 G0 X10\r\nG3 X0 Y10 R-10 F600", DistanceMode::Incremental, 10,
       15 * kPi, 0.12 + 1.5 * kPi},
      // Counter-clockwise in G18 turns from +Z towards +X; G2 in G19 from +Y towards -Z.
      {"ZX arc by K", "G90 G18 G0 Z10\r\nG3 X10 Z0 K-10 F600", DistanceMode::Incremental, 10, 5 * kPi,
       0.12 + 0.5 * kPi},
      {"ZX arc by R", "G90 G18 G0 Z10\r\nG2 X10 Z0 R10 F600", DistanceMode::Incremental, 10, 5 * kPi,
       0.12 + 0.5 * kPi},
      {"YZ arc by J", "G90 G19 G0 Y10\r\nG2 Y0 Z10 J-10 F600", DistanceMode::Incremental, 10, 15 * kPi,
       0.12 + 1.5 * kPi},
      {"full circle", "G90 G0 X10\r\nG2 I-10 F600", DistanceMode::Incremental, 10, 20 * kPi, 0.12 + 2 * kPi},
      {"helix", "G90 G0 X10\r\nG3 I-10 Z-5 F600", DistanceMode::Incremental, 10,
       std::sqrt(400 * kPi * kPi + 25), 0.12 + std::sqrt(400 * kPi * kPi + 25) / 10},
      {"three turns", "G90 G0 X10\r\nG3 I-10 P3 F600", DistanceMode::Incremental, 10, 60 * kPi,
       0.12 + 6 * kPi},
      {"inches", "G20 G90 G0 X1\r\nG1 X2 F10", DistanceMode::Incremental, 1, 1, 25.4 / 5000 * 60 + 6},
      {"inverse time", "G90 G93 G1 X10 F2", DistanceMode::Incremental, 0, 10, 30},
      {"per revolution", "G90 G95 S500 M3 G1 X10 F0.1", DistanceMode::Incremental, 0, 10, 12},
      {"dwell", "G4 P2.5", DistanceMode::Incremental, 0, 0, 2.5},
      {"tool changes", "T1 M6\r\nT2 M6", DistanceMode::Incremental, 0, 0, 10},
      // Two holes from Z10 to R2, fed to Z-2 and back to the starting level.
      {"drilling cycle", "G90 G0 Z10\r\nG81 X5 Z-2 R2 F120\r\nX10\r\nG80", DistanceMode::Incremental,
       10 + 5 + 8 + 12 + 5 + 8 + 12, 8, 60 / 5000.0 * 60 + 4},
      {"origin set moves nothing", "G90 G0 X10\r\nG92 X0\r\nG0 X5", DistanceMode::Incremental, 15, 0,
       15 / 5000.0 * 60},
      {"no mode word, read incremental", "G0 X10\r\nX10", DistanceMode::Incremental, 20, 0, 20 / 5000.0 * 60},
      {"no mode word, read absolute", "G0 X10\r\nX10", DistanceMode::Absolute, 10, 0, 10 / 5000.0 * 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ControlDialect dialect;
    // Only the two rows without G90 or G91 that move an axis twice depend on this mode: X10
    // written twice gives 20 mm when incremental and 10 mm when absolute.
    dialect.defaultMode = c.mode;
    const ProgramStatistics s = ReadStatistics(c.text, dialect, {});
    EXPECT_NEAR(s.rapidLength, c.rapid, 1e-9);
    EXPECT_NEAR(s.feedLength, c.feed, 1e-9);
    EXPECT_NEAR(s.TotalSeconds(), c.seconds, 1e-9);
    // The text after << is evaluated only when the check fails, so front() is not called on the
    // empty list of a complete reading.
    EXPECT_TRUE(s.Complete()) << s.unread.front().reason;
  }
}

TEST(ProgramStatisticsOfText, BoundsToolsAndWhatIsLeftOut) {
  // G3 in G18 turns from +Z towards +X, so the half circle from Z10 to Z-10 round zero bulges out
  // to X10 although both ends lie at X0.
  const ProgramStatistics zx = ReadStatistics("G90 G18 G0 Z10\r\nG3 X0 Z-10 K-10 F600", {}, {});
  EXPECT_EQ(zx.bounds[0].max, 10);  // the arc's extreme point, not an end
  EXPECT_EQ(zx.bounds[2].min, -10);
  EXPECT_FALSE(zx.bounds[1].seen);

  // Tool 3 comes back on the last line. That adds a third change to the order but no third entry
  // by tool, so tool 5 stays second.
  const ProgramStatistics tools =
      ReadStatistics("T3 M6\r\nG90 G1 X10 F600\r\nT5 M6\r\nG1 X30\r\nT3 M6", {}, {});
  EXPECT_EQ(tools.toolsInOrder, (std::vector<std::int32_t>{3, 5, 3}));
  ASSERT_EQ(tools.perTool.size(), 2u);
  EXPECT_EQ(tools.perTool[1].tool, 5);
  EXPECT_EQ(tools.perTool[1].firstLine, 2);
  // Measured from X10, where tool 3 left off, to X30: a tool change does not reset the position.
  EXPECT_NEAR(tools.perTool[1].feedLength, 20, 1e-12);

  // A return home leaves the way there and back out of the distances.
  const ProgramStatistics home = ReadStatistics("G90 G0 X10 Z5\r\nG28 Z10\r\nG0 X20\r\nG0 Z3", {}, {});
  // The parts are the slanted first move, the 5 mm from Z5 to the middle point Z10, and 10 mm in X
  // while Z is unknown. The return itself and the final move to Z3 are the two left out.
  EXPECT_NEAR(home.rapidLength, std::sqrt(125.0) + 5 + 10, 1e-12);
  EXPECT_EQ(home.uncountedMoves, 2);
  EXPECT_TRUE(home.Complete());

  const ProgramStatistics unread = ReadStatistics("G90 G1 X10 F100\r\nG1 X#1\r\nG1 X20", {}, {});
  EXPECT_FALSE(unread.Complete());
  ASSERT_EQ(unread.unread.size(), 1u);
  EXPECT_EQ(unread.unread[0].line, 1);

  const ProgramStatistics lines =
      ReadStatistics("%\r\n(only a comment)\r\nN1 G0 X1\r\n\r\n; note\r\nM30\r\n(end) M2\r\n", {}, {});
  // The CR LF at the very end does not start an eighth line.
  EXPECT_EQ(lines.lines, 7);
  // The percent sign, the empty line and the two lines with only a comment are not blocks. "(end)
  // M2" is one, as a word follows its comment.
  EXPECT_EQ(lines.blocks, 3);
}

// The lines before a selection are still read for modes and position, here G91, F100 and G1,
// without being counted.
TEST(ProgramStatisticsOfText, ASelectionStartsFromTheStateAtItsFirstLine) {
  const char* const square = "G91 F100\r\nG1 X10\r\nY10 (up)\r\nX-10\r\nY-10\r\nG0 Z5";
  const struct {
    LineRange range;
    std::int64_t lines;
    double feed, rapid;
    std::array<double, 2> y;
  } cases[] = {
      {{0, 5}, 6, 40, 5, {0, 10}},
      {{2, 3}, 2, 20, 0, {0, 10}},  // from (10, 0), where lines 0 and 1 left the tool
      {{3, 3}, 1, 10, 0, {10, 10}},
      {{4, 9}, 2, 10, 5, {0, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range.first);
    const ProgramStatistics s = ReadStatistics(square, {}, {}, c.range);
    // The last range, 4 to 9, runs past the end of the program and counts just the two lines that
    // exist.
    EXPECT_EQ(s.lines, c.lines);
    EXPECT_NEAR(s.feedLength, c.feed, 1e-12);
    EXPECT_NEAR(s.rapidLength, c.rapid, 1e-12);
    EXPECT_NEAR(s.cuttingSeconds, c.feed / 100 * 60, 1e-9);
    if (c.y[0] != c.y[1] || c.feed > 10) {
      ASSERT_TRUE(s.bounds[1].seen);
      EXPECT_EQ(s.bounds[1].min, c.y[0]);
      EXPECT_EQ(s.bounds[1].max, c.y[1]);
    }
  }
}

// Formatting operations and the two mode conversions must not change what a program does. The test
// is skipped when there are no corpus texts.
TEST(ProgramStatisticsOfText, RewritesKeepTheFiguresOfEveryCorpusProgram) {
  const auto corpus = testing::CorpusTexts();
  if (corpus.empty()) GTEST_SKIP() << "no corpus at " << STANKOPIS_CORPUS_DIR;
  // A rapid rate, a tool change time and an acceleration, all above 0, so both time estimates
  // exist and accelSeconds can be dereferenced below.
  const MachineRates rates{5000, 5, 500};
  for (const auto& [name, text] : corpus) {
    // Programs without G90 or G91 mean different moves in each default mode, so both readings are
    // tried.
    for (const DistanceMode mode : {DistanceMode::Incremental, DistanceMode::Absolute}) {
      ControlDialect dialect;
      dialect.defaultMode = mode;
      const ProgramStatistics before = ReadStatistics(text, dialect, rates);
      for (const OperationId id :
           {OperationId::RemoveZeros, OperationId::RemovePlus, OperationId::InsertSpaces,
            OperationId::Renumber, OperationId::ToIncremental, OperationId::ToAbsolute}) {
        SCOPED_TRACE(name + " " + std::string(Operation(id).toolName) +
                     (mode == DistanceMode::Absolute ? " G90" : " G91"));
        OperationInputs inputs;
        // The operation must read the text with the same dialect as the statistics, or a
        // conversion would start from other positions than the ones compared.
        inputs.dialect = dialect;
        const OperationResult result = RunOperation(id, text, inputs);
        if (result.effect != OperationResult::Effect::ReplaceResult) continue;  // refused, with its reason
        const ProgramStatistics after = ReadStatistics(result.text, dialect, rates);
        // Conversions round the numbers they write; the sums follow them.
        const auto close = [](double a, double b) {
          // Allows one part in a million of the value, but at least 1e-6, so that sums near 0 are
          // not held to an impossibly small difference.
          return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(a));
        };
        EXPECT_PRED2(close, before.rapidLength, after.rapidLength);
        EXPECT_PRED2(close, before.feedLength, after.feedLength);
        EXPECT_PRED2(close, before.TotalSeconds(), after.TotalSeconds());
        EXPECT_PRED2(close, *before.accelSeconds, *after.accelSeconds);
        EXPECT_EQ(before.toolsInOrder, after.toolsInOrder);
        // A rewrite may neither hide a line that could not be reckoned nor add one, even when the
        // sums agree.
        EXPECT_EQ(before.unread.size(), after.unread.size());
        for (int k = 0; k < 3; ++k) {
          // The extremes come close to each other only if the same axes moved, so that is checked
          // first.
          EXPECT_EQ(before.bounds[k].seen, after.bounds[k].seen) << k;
          EXPECT_PRED2(close, before.bounds[k].min, after.bounds[k].min);
          EXPECT_PRED2(close, before.bounds[k].max, after.bounds[k].max);
        }
      }
    }
  }
}

}  // namespace
}  // namespace stankopis::core
