/*
 * Checks ArcOf against a table of arcs given by centre offsets or by radius, with the centre,
 * radius and signed sweep it must yield, and of arcs it must refuse.
 */
#include "core/moves/arc_geometry.h"

#include <gtest/gtest.h>

#include <numbers>

namespace stankopis::core {
namespace {

constexpr double kPi = std::numbers::pi;

BlockArc Centre(bool clockwise, double i, double j) { return {0, clockwise, true, i, j, 0.0}; }
BlockArc Radius(bool clockwise, double r) { return {0, clockwise, false, 0.0, 0.0, r}; }

TEST(ArcGeometry, CentresSweepsAndRefusals) {
  const struct {
    const char* name;
    double sx, sy, ex, ey;
    BlockArc arc;
    bool ok;
    // Sweep is in radians and negative when clockwise; a negative R picks the long way round, 3 *
    // pi / 2 instead of pi / 2.
    double cx, cy, radius, sweep;
  } cases[] = {
      {"quarter ccw by I/J", 1, 0, 0, 1, Centre(false, -1, 0), true, 0, 0, 1, kPi / 2},
      {"three quarters cw by I/J", 1, 0, 0, 1, Centre(true, -1, 0), true, 0, 0, 1, -3 * kPi / 2},
      {"full circle", 5, 0, 5, 0, Centre(true, -5, 0), true, 0, 0, 5, -2 * kPi},
      {"short ccw by R", 1, 0, 0, 1, Radius(false, 1), true, 0, 0, 1, kPi / 2},
      {"long ccw by -R", 1, 0, 0, 1, Radius(false, -1), true, 1, 1, 1, 3 * kPi / 2},
      {"short cw by R", 0, 1, 1, 0, Radius(true, 1), true, 0, 0, 1, -kPi / 2},
      {"half circle", 0, 0, 10, 0, Radius(true, 5), true, 5, 0, 5, -kPi},
      {"radius mismatch", 0, 0, 10.1, 0, Centre(false, 5, 0), false, 0, 0, 0, 0},
      {"radius too short", 0, 0, 10, 0, Radius(false, 4), false, 0, 0, 0, 0},
      {"no centre", 0, 0, 10, 0, Centre(false, 0, 0), false, 0, 0, 0, 0},
      {"R with no move", 1, 1, 1, 1, Radius(false, 3), false, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ArcGeometry g = ArcOf(c.sx, c.sy, c.ex, c.ey, c.arc);
    ASSERT_EQ(g.ok, c.ok);
    // The other fields of a refused arc are not checked, so the zeros in its row carry no meaning.
    if (!c.ok) continue;
    EXPECT_NEAR(g.centreX, c.cx, 1e-9);
    EXPECT_NEAR(g.centreY, c.cy, 1e-9);
    EXPECT_NEAR(g.radius, c.radius, 1e-9);
    EXPECT_NEAR(g.sweep, c.sweep, 1e-9);
  }
}

}  // namespace
}  // namespace stankopis::core
