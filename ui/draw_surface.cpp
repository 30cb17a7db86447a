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
  setFixedSize(image_.size());
  setAttribute(Qt::WA_OpaquePaintEvent);
  image_.fill(background_);
}

QPoint DrawSurface::PixelOf(double xTwips, double yTwips) {
  const double scale = PixelsPerTwip();
  return {static_cast<int>(std::floor(xTwips * scale)), static_cast<int>(std::floor(yTwips * scale))};
}

void DrawSurface::Clear() {
  polyline_.clear();
  if (painter_) {
    painter_->fillRect(image_.rect(), background_);
  } else {
    image_.fill(background_);
  }
  Touched();
}

QPainter& DrawSurface::Painter() {
  if (!painter_) {
    painter_.emplace(&image_);
    painter_->setRenderHint(QPainter::Antialiasing, false);
    penColour_ = QColor();
  }
  return *painter_;
}

void DrawSurface::SetPen(const QColor& colour) {
  QPainter& p = Painter();
  if (penColour_ != colour) {
    FlushPolyline();
    p.setPen(QPen(colour, 0));
    penColour_ = colour;
  }
}

void DrawSurface::FlushPolyline() {
  if (polyline_.size() >= 2 && painter_) painter_->drawPolyline(polyline_);
  polyline_.clear();
}

void DrawSurface::Line(double x1, double y1, double x2, double y2, const QColor& colour) {
  const double scale = PixelsPerTwip();
  x1 = std::floor(x1 * scale);
  y1 = std::floor(y1 * scale);
  x2 = std::floor(x2 * scale);
  y2 = std::floor(y2 * scale);
  // Far beyond the image the raster engine loses precision: cut such lines first.
  const double reach = 4.0 * (image_.width() + image_.height());
  const bool near =
      std::fabs(x1) < reach && std::fabs(y1) < reach && std::fabs(x2) < reach && std::fabs(y2) < reach;
  if (!near && !ClipSegment(x1, y1, x2, y2, -1.0, -1.0, image_.width(), image_.height())) return;
  SetPen(colour);
  const QPoint from(static_cast<int>(std::lround(x1)), static_cast<int>(std::lround(y1)));
  const QPoint to(static_cast<int>(std::lround(x2)), static_cast<int>(std::lround(y2)));
  if (!near || polyline_.isEmpty() || polyline_.back() != from) {
    FlushPolyline();
    polyline_.append(from);
  }
  if (to != polyline_.back() || polyline_.size() == 1) polyline_.append(to);
  if (!near) FlushPolyline();
  Touched();
}

void DrawSurface::Point(double x, double y, const QColor& colour) {
  const double scale = PixelsPerTwip();
  const double px = std::floor(x * scale), py = std::floor(y * scale);
  if (px < 0 || py < 0 || px >= image_.width() || py >= image_.height()) return;
  SetPen(colour);
  FlushPolyline();
  painter_->drawPoint(static_cast<int>(px), static_cast<int>(py));
  Touched();
}

void DrawSurface::Circle(double x, double y, double radiusTwips, const QColor& colour) {
  const double scale = PixelsPerTwip();
  // Ten twips are less than a pixel on a screen; a mark must stay visible.
  const double r = std::max(radiusTwips * scale, 3.0);
  const double cx = std::floor(x * scale) + 0.5, cy = std::floor(y * scale) + 0.5;
  if (cx + r < 0 || cy + r < 0 || cx - r > image_.width() || cy - r > image_.height()) return;
  SetPen(colour);
  FlushPolyline();
  painter_->setBrush(Qt::NoBrush);
  painter_->drawEllipse(QPointF(cx, cy), r, r);
  Touched();
}

void DrawSurface::BeginBatch() { batch_ = true; }

void DrawSurface::EndBatch() {
  batch_ = false;
  FlushPolyline();
  painter_.reset();
  update();
}

void DrawSurface::Touched() {
  if (batch_) return;
  FlushPolyline();
  painter_.reset();
  update();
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
