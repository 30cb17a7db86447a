#pragma once
// What the viewer shows at a point of the program: the pen itself is not on
// screen, only the path it drew.

#include <QColor>

#include "support/find_control.h"
#include "ui/draw_surface.h"
#include "ui/viewer_window.h"

namespace stankopis::ui::testing {

// The pixel where a point of the program (units, Y upward) is drawn; an
// invalid colour when the point is off the picture.
inline QColor ShownAt(const ViewerWindow& viewer, double x, double y) {
  const QPointF at = viewer.SurfacePoint(x, y);
  const QImage& image = FindControl<DrawSurface>(viewer, "drawSurface")->Image();
  const QPoint pixel = DrawSurface::PixelOf(at.x(), at.y());
  return image.valid(pixel) ? image.pixelColor(pixel) : QColor();
}

}  // namespace stankopis::ui::testing
