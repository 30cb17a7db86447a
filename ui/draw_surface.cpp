#include "ui/draw_surface.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPalette>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "ui/twips.h"

namespace stankopis::ui {

namespace {

// Liang-Barsky: cuts the segment to the box; false when nothing is left.
bool ClipSegment(double& x1, double& y1, double& x2, double& y2, double xMin, double yMin, double xMax,
                 double yMax) {
  // t0 and t1 bound the part still inside, as fractions of the segment. With x from -11 to 9 and
  // xMin -1, p[0] is -20 and q[0] is -10, so r is 0.5 and the segment enters at x = -1.
  double t0 = 0.0, t1 = 1.0;
  const double dx = x2 - x1, dy = y2 - y1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1 - xMin, xMax - x1, y1 - yMin, yMax - y1};
  for (int i = 0; i < 4; ++i) {
    // Parallel to this edge: wholly beyond it or not cut by it, and r would divide by zero.
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    const double r = q[i] / p[i];
    if (p[i] < 0.0) {
      if (r > t1) return false;
      t0 = std::max(t0, r);
    } else {
      if (r < t0) return false;
      t1 = std::min(t1, r);
    }
  }
  // The new start waits in ax and ay because x2 and y2 are still reckoned from the old one.
  const double ax = x1 + t0 * dx, ay = y1 + t0 * dy;
  x2 = x1 + t1 * dx;
  y2 = y1 + t1 * dy;
  x1 = ax;
  y1 = ay;
  return true;
}

}  // namespace

DrawSurface::DrawSurface(int widthTwips, int heightTwips, QWidget* parent)
    : QWidget(parent),
      image_(TwipsToPixels(widthTwips), TwipsToPixels(heightTwips), QImage::Format_RGB32),
      background_(QApplication::palette().color(QPalette::WindowText)) {
  width_ = image_.width();
  height_ = image_.height();
  resize(image_.size());
  setAttribute(Qt::WA_OpaquePaintEvent);
  image_.fill(background_);
}

double DrawSurface::PixelsPerTwipNow() { return PixelsPerTwip(); }

void DrawSurface::Clear() {
  if (guide_.isNull())
    image_.fill(background_);
  else
    image_ = guide_;  // shared until the next line drawn copies it
  bits_ = nullptr;
  Touched();
}

void DrawSurface::KeepAsGuide() {
  guide_ = image_;
  bits_ = nullptr;
}

void DrawSurface::DropGuide() { guide_ = QImage(); }

// Pixels are written straight into the image: a million short segments cost
// far less than through a painter, and a one-pixel line needs nothing more.
void DrawSurface::Line(double x1, double y1, double x2, double y2, const QColor& colour) {
  const double scale = Scale();
  if (batch_ && endKnown_ && x1 == endTwipsX_ && y1 == endTwipsY_) {
    x1 = endPixelX_;
    y1 = endPixelY_;
  } else {
    x1 = std::floor(x1 * scale);
    y1 = std::floor(y1 * scale);
  }
  endTwipsX_ = x2;
  endTwipsY_ = y2;
  x2 = std::floor(x2 * scale);
  y2 = std::floor(y2 * scale);
  endPixelX_ = x2;
  endPixelY_ = y2;
  endKnown_ = true;
  const double width = width_, height = height_;
  // Most segments of a path lie on the picture: only the others are cut,
  // and the whole pixels of those on it need no rounding.
  const auto inside = [&](double x, double y) { return x >= 0.0 && y >= 0.0 && x < width && y < height; };
  if (inside(x1, y1) && inside(x2, y2)) {
    WholeLine(static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2), static_cast<int>(y2),
              colour.rgb());
    return;
  }
  lastX_ = -1;
  if (!ClipSegment(x1, y1, x2, y2, -1.0, -1.0, width, height)) return;
  Segment(static_cast<int>(std::lround(x1)), static_cast<int>(std::lround(y1)),
          static_cast<int>(std::lround(x2)), static_cast<int>(std::lround(y2)), colour.rgb());
  Touched();
}

void DrawSurface::WholeLine(int ax, int ay, int bx, int by, QRgb rgb) {
  // Most blocks of a whole path fitted to the picture are less than a pixel:
  // one on the pixel the last line of the batch ended on, in its colour,
  // changes nothing.
  if (batch_ && bits_ != nullptr && ax == bx && ay == by && ax == lastX_ && ay == lastY_ &&
      rgb == lastColour_)
    return;
  Segment(ax, ay, bx, by, rgb);
  lastX_ = bx;
  lastY_ = by;
  lastColour_ = rgb;
  Touched();
}

void DrawSurface::Segment(int ax, int ay, int bx, int by, QRgb rgb) {
  Prepare();
  if (ax == bx && ay == by) return Plot(ax, ay, rgb);
  const int dx = std::abs(bx - ax), dy = -std::abs(by - ay);
  const int sx = ax < bx ? 1 : -1, sy = ay < by ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    Plot(ax, ay, rgb);
    if (ax == bx && ay == by) break;
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      ax += sx;
    }
    if (twice <= dx) {
      error += dx;
      ay += sy;
    }
  }
}

void DrawSurface::Point(double x, double y, const QColor& colour) {
  lastX_ = -1;
  const double scale = Scale();
  Prepare();
  Plot(static_cast<int>(std::floor(x * scale)), static_cast<int>(std::floor(y * scale)), colour.rgb());
  Touched();
}

void DrawSurface::Circle(double x, double y, double radiusTwips, const QColor& colour) {
  lastX_ = -1;
  const double scale = Scale();
  // Ten twips are less than a pixel on a screen; a mark must stay visible.
  const double r = std::max(radiusTwips * scale, 3.0);
  const double cxf = std::floor(x * scale), cyf = std::floor(y * scale);
  if (cxf + r < 0 || cyf + r < 0 || cxf - r > width_ || cyf - r > height_) return;
  Prepare();
  const QRgb rgb = colour.rgb();
  const int cx = static_cast<int>(cxf), cy = static_cast<int>(cyf);
  // Midpoint circle: eight octants at once.
  int px = static_cast<int>(std::lround(r)), py = 0, error = 1 - px;
  while (px >= py) {
    for (const auto& [ox, oy] :
         {std::pair{px, py}, {py, px}, {-py, px}, {-px, py}, {-px, -py}, {-py, -px}, {py, -px}, {px, -py}})
      Plot(cx + ox, cy + oy, rgb);
    ++py;
    if (error < 0) {
      error += 2 * py + 1;
    } else {
      --px;
      error += 2 * (py - px) + 1;
    }
  }
  Touched();
}

void DrawSurface::Prepare() {
  // bits() detaches a shared image, so copies taken of it keep what they
  // showed; within a batch no copy is taken, so once is enough.
  if (batch_ && bits_ != nullptr) return;
  bits_ = image_.bits();
  stride_ = image_.bytesPerLine();
}

void DrawSurface::BeginBatch() {
  batch_ = true;
  batchScale_ = PixelsPerTwip();
  bits_ = nullptr;
  lastX_ = -1;
  endKnown_ = false;
}

void DrawSurface::EndBatch() {
  batch_ = false;
  update();
}

void DrawSurface::Touched() {
  if (!batch_) update();
}

void DrawSurface::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.drawImage(event->rect(), image_, event->rect());
  emit Painted();
}

void DrawSurface::wheelEvent(QWheelEvent* event) {
  const double twips = 1.0 / PixelsPerTwip();
  // A wheel notch is 120 units, so finer devices give fractions: 60 goes out as 0.5.
  emit WheelTurned(event->position() * twips, event->angleDelta().y() / 120.0);
  event->accept();
}

void DrawSurface::mousePressEvent(QMouseEvent* event) {
  dragFrom_ = event->position().toPoint();
  event->accept();
}

void DrawSurface::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  const QPoint at = event->position().toPoint();
  const double twips = 1.0 / PixelsPerTwip();
  // The distance runs from the last move, not from the press: x going 10, 13, 17 sends 3 and then
  // 4 pixels, in twips.
  emit Dragged(QPointF(at - dragFrom_) * twips);
  dragFrom_ = at;
  event->accept();
}

}  // namespace stankopis::ui
