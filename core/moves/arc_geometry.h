#pragma once
// The circle an arc block moves on, from its start and end points and its
// centre data, in program units with Y upward.

#include "core/operations/coordinate_scan.h"

namespace stankopis::core {

struct ArcGeometry {
  bool ok = false;  // false: draw the chord
  double centreX = 0.0, centreY = 0.0;
  double radius = 0.0;
  double startAngle = 0.0;  // radians, counter-clockwise from +X
  double sweep = 0.0;       // negative clockwise; +-2 pi for a full circle
};

// A centre from I/J whose distances to the two ends differ by more than 0.5%
// of the radius, or a radius too short for the chord, gives no arc. An end
// equal to the start is a full circle with I/J and nothing with R.
ArcGeometry ArcOf(double startX, double startY, double endX, double endY, const BlockArc& arc);

}  // namespace stankopis::core
