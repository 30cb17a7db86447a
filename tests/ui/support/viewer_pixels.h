#pragma once
// What the viewer shows at a point of the program: the pen itself is not on
// screen, only the path it drew.

#include <QColor>
#include <cmath>

#include "support/find_control.h"
#include "ui/draw_surface.h"
#include "ui/twips.h"
#include "ui/viewer_window.h"

namespace stankopis::ui::testing {

// The pixel of the picture a point of the surface (twips) lies on.
inline QPoint PixelOf(QPointF twips) {
  const double scale = PixelsPerTwip();
  return {static_cast<int>(std::floor(twips.x() * scale)), static_cast<int>(std::floor(twips.y() * scale))};
}

// The pixel where a point of the program (units, Y upward) is drawn; an
// invalid colour when the point is off the picture.
inline QColor ShownAt(const ViewerWindow& viewer, double x, double y) {
  const QImage& image = FindControl<DrawSurface>(viewer, "drawSurface")->Image();
  const QPoint pixel = PixelOf(viewer.SurfacePoint(x, y));
  return image.valid(pixel) ? image.pixelColor(pixel) : QColor();
}

// Twips of the surface a program unit spans in the view shown.
inline double TwipsPerUnit(const ViewerWindow& viewer) {
  return viewer.SurfacePoint(1, 0).x() - viewer.SurfacePoint(0, 0).x();
}

}  // namespace stankopis::ui::testing
