#include "core/moves/arc_geometry.h"

#include <cmath>
#include <numbers>

namespace stankopis::core {

namespace {

constexpr double kTolerance = 0.005;

// std::hypot guards against overflow at many times the cost; program
// coordinates are nowhere near that range.
double Length(double x, double y) { return std::sqrt(x * x + y * y); }

}  // namespace

ArcGeometry ArcOf(double startX, double startY, double endX, double endY, const BlockArc& arc) {
  ArcGeometry g;
  const double dx = endX - startX, dy = endY - startY;
  const double chord = Length(dx, dy);
  if (arc.hasCentre) {
    g.centreX = startX + arc.i;
    g.centreY = startY + arc.j;
    const double r0 = Length(startX - g.centreX, startY - g.centreY);
    const double r1 = Length(endX - g.centreX, endY - g.centreY);
    if (!(r0 > 0.0) || !std::isfinite(r0) || std::fabs(r0 - r1) > kTolerance * r0) return g;
    g.radius = r0;
  } else {
    const double r = std::fabs(arc.r);
    if (!(r > 0.0) || !std::isfinite(r) || chord == 0.0) return g;
    const double half = chord / 2.0;
    if (half > r * (1.0 + kTolerance)) return g;
    const double h = half >= r ? 0.0 : std::sqrt(r * r - half * half);
    // Left of the way from start to end for the short counter-clockwise arc;
    // clockwise or a negative radius (the long arc) puts it on the right.
    const double side = (arc.clockwise ? -1.0 : 1.0) * (arc.r < 0.0 ? -1.0 : 1.0);
    g.centreX = startX + dx / 2.0 - side * h * dy / chord;
    g.centreY = startY + dy / 2.0 + side * h * dx / chord;
    g.radius = std::max(r, half);
  }
  constexpr double kTurn = 2.0 * std::numbers::pi;
  g.startAngle = std::atan2(startY - g.centreY, startX - g.centreX);
  const double endAngle = std::atan2(endY - g.centreY, endX - g.centreX);
  double sweep = endAngle - g.startAngle;
  if (chord == 0.0) {
    sweep = arc.clockwise ? -kTurn : kTurn;
  } else if (arc.clockwise) {
    while (sweep >= 0.0) sweep -= kTurn;
    while (sweep < -kTurn) sweep += kTurn;
  } else {
    while (sweep <= 0.0) sweep += kTurn;
    while (sweep > kTurn) sweep -= kTurn;
  }
  g.sweep = sweep;
  g.ok = std::isfinite(g.centreX) && std::isfinite(g.centreY) && std::isfinite(sweep);
  return g;
}

}  // namespace stankopis::core
