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
  double t0 = 0.0, t1 = 1.0;
  const double dx = x2 - x1, dy = y2 - y1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1 - xMin, xMax - x1, y1 - yMin, yMax - y1};
  for (int i = 0; i < 4; ++i) {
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
  resize(image_.size());
  setAttribute(Qt::WA_OpaquePaintEvent);
  image_.fill(background_);
}

QPoint DrawSurface::PixelOf(double xTwips, double yTwips) {
  const double scale = PixelsPerTwip();
  return {static_cast<int>(std::floor(xTwips * scale)), static_cast<int>(std::floor(yTwips * scale))};
}

void DrawSurface::Clear() {
  if (guide_.isNull())
    image_.fill(background_);
  else
    image_ = guide_;  // shared until the next line drawn copies it
  Touched();
}

void DrawSurface::KeepAsGuide() { guide_ = image_; }

void DrawSurface::DropGuide() { guide_ = QImage(); }

// Pixels are written straight into the image: a million short segments cost
// far less than through a painter, and a one-pixel line needs nothing more.
void DrawSurface::Plot(int x, int y, QRgb colour) {
  if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) return;
  reinterpret_cast<QRgb*>(bits_ + static_cast<std::ptrdiff_t>(y) * stride_)[x] = colour;
}

void DrawSurface::Line(double x1, double y1, double x2, double y2, const QColor& colour) {
  const double scale = Scale();
  x1 = std::floor(x1 * scale);
  y1 = std::floor(y1 * scale);
  x2 = std::floor(x2 * scale);
  y2 = std::floor(y2 * scale);
  const double width = image_.width(), height = image_.height();
  // Most segments of a path lie on the picture: only the others are cut,
  // and the whole pixels of those on it need no rounding.
  const auto inside = [&](double x, double y) { return x >= 0.0 && y >= 0.0 && x < width && y < height; };
  if (inside(x1, y1) && inside(x2, y2)) {
    Segment(static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2), static_cast<int>(y2),
            colour.rgb());
  } else if (ClipSegment(x1, y1, x2, y2, -1.0, -1.0, width, height)) {
    Segment(static_cast<int>(std::lround(x1)), static_cast<int>(std::lround(y1)),
            static_cast<int>(std::lround(x2)), static_cast<int>(std::lround(y2)), colour.rgb());
  } else {
    return;
  }
  Touched();
}

void DrawSurface::Segment(int ax, int ay, int bx, int by, QRgb rgb) {
  Prepare();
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
  const double scale = Scale();
  Prepare();
  Plot(static_cast<int>(std::floor(x * scale)), static_cast<int>(std::floor(y * scale)), colour.rgb());
  Touched();
}

void DrawSurface::Circle(double x, double y, double radiusTwips, const QColor& colour) {
  const double scale = Scale();
  // Ten twips are less than a pixel on a screen; a mark must stay visible.
  const double r = std::max(radiusTwips * scale, 3.0);
  const double cxf = std::floor(x * scale), cyf = std::floor(y * scale);
  if (cxf + r < 0 || cyf + r < 0 || cxf - r > image_.width() || cyf - r > image_.height()) return;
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
  // bits() detaches a shared image, so copies taken of it keep what they showed.
  bits_ = image_.bits();
  stride_ = image_.bytesPerLine();
}

void DrawSurface::BeginBatch() {
  batch_ = true;
  batchScale_ = PixelsPerTwip();
}

double DrawSurface::Scale() const { return batch_ ? batchScale_ : PixelsPerTwip(); }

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
}

void DrawSurface::wheelEvent(QWheelEvent* event) {
  const double twips = 1.0 / PixelsPerTwip();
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
  emit Dragged(QPointF(at - dragFrom_) * twips);
  dragFrom_ = at;
  event->accept();
}

}  // namespace stankopis::ui
