#pragma once
// What the viewer shows at a point of the program: the pen itself is not on
// screen, only the path it drew.

#include <QColor>
#include <QImage>
#include <QLabel>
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

// The block the next run starts at, as the user sees it: the one after the
// block the frame label shows once the replay has drawn anything in its full
// colours (the whole path under it is dimmed), else block 1.
inline int NextBlockShown(const ViewerWindow& viewer) {
  const QImage image =
      FindControl<DrawSurface>(viewer, "drawSurface")->Image().convertToFormat(QImage::Format_RGB32);
  bool replayed = false;
  for (int y = 0; y < image.height() && !replayed; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width() && !replayed; ++x) {
      const QRgb rgb = line[x] & 0xffffffu;
      replayed = rgb == 0xffff00u || rgb == 0xff0000u;
    }
  }
  return replayed ? FindControl<QLabel>(viewer, "blockNumberLabel")->text().toInt() + 1 : 1;
}

}  // namespace stankopis::ui::testing
