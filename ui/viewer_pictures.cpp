/*
 * Paints each button picture twice, in dark green for rest and in dark red on a yellow plate for
 * pressed, and ViewerIcon packs the two pixmaps into one icon as its Off and On states.
 */
#include "ui/viewer_pictures.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

namespace stankopis::ui {

namespace {

constexpr int kSize = 24;

QPixmap Draw(ViewerPicture which, bool pressed) {
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  if (pressed) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 230, 120));
    // The half-pixel inset keeps the plate between 0.5 and 23.5, inside the 24-pixel square.
    p.drawRoundedRect(QRectF(0.5, 0.5, kSize - 1, kSize - 1), 4, 4);
  }
  const QColor ink = pressed ? QColor(160, 0, 0) : QColor(0, 90, 0);
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  // The flat side runs from y 5 to 19, as tall as the bars, with the tip halfway at 12. For Reset,
  // left 7 and pointing left put the tip on the bar's right edge, 4 + 3 = 7.
  auto triangle = [&](double left, double right, bool pointsRight) {
    const double tip = pointsRight ? right : left, base = pointsRight ? left : right;
    p.drawPolygon(QPolygonF({QPointF(base, 5), QPointF(tip, 12), QPointF(base, 19)}));
  };
  switch (which) {
    case ViewerPicture::Reset:  // back to the start: bar and a triangle pointing at it
      p.drawRect(QRectF(4, 5, 3, 14));
      triangle(7, 19, false);
      break;
    case ViewerPicture::Run:
      triangle(6, 19, true);
      break;
    case ViewerPicture::DrawRest:  // to the end at once
      triangle(3, 11, true);
      triangle(11, 19, true);
      p.drawRect(QRectF(19, 5, 2.5, 14));
      break;
    case ViewerPicture::Step:  // one block, then a stop
      triangle(5, 14, true);
      p.drawRect(QRectF(16, 5, 3, 14));
      break;
  }
  return pixmap;
}

}  // namespace

QIcon ViewerIcon(ViewerPicture which) {
  QIcon icon;
  icon.addPixmap(Draw(which, false), QIcon::Normal, QIcon::Off);
  icon.addPixmap(Draw(which, true), QIcon::Normal, QIcon::On);
  return icon;
}

}  // namespace stankopis::ui
