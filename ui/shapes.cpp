/*
 * Paints the progress strip from two bordered rectangles. The bar is created after the background
 * and so lies above it; only the bar is resized as progress comes in, its width converted from
 * twips to pixels.
 */
#include "ui/shapes.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/strip_progress.h"
#include "ui/twips.h"

namespace stankopis::ui {

ShapeWidget::ShapeWidget(QColor fill, QColor border, int borderWidth, QWidget* parent)
    : QWidget(parent), fill_(fill), border_(border), borderWidth_(borderWidth) {}

void ShapeWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The border is what remains of this fill once the inner one covers the middle. A bar 4 pixels
  // wide with a 2 pixel border has no valid inner rectangle and stays all border.
  painter.fillRect(rect(), border_);
  const QRect inner = rect().adjusted(borderWidth_, borderWidth_, -borderWidth_, -borderWidth_);
  if (inner.isValid()) painter.fillRect(inner, fill_);
}

ProgressStripWidget::ProgressStripWidget(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("progressStrip"));
  const QRect area = TwipsRect(0, 0, 4755, 180);
  resize(area.size());
  background_ = new ShapeWidget(QColor(192, 192, 255), palette().color(QPalette::WindowText), 1, this);
  background_->setObjectName(QStringLiteral("stripBackground"));
  background_->setGeometry(area);
  bar_ = new ShapeWidget(QColor(0, 0, 255), QColor(0, 0, 128), 2, this);
  bar_->setObjectName(QStringLiteral("stripBar"));
  SetBarWidth(ProgressStrip::kInitialWidth);
}

void ProgressStripWidget::SetBarWidth(float twips) {
  // Clamping comes first so that a negative or huge width cannot overflow the conversion to int.
  const double clamped = std::clamp(static_cast<double>(twips), 0.0, 1e6);
  const int pixels = static_cast<int>(std::lround(clamped * PixelsPerTwip()));
  bar_->setGeometry(0, 0, pixels, height());
  bar_->setVisible(pixels > 0);
}

void ProgressStripWidget::PaintNow() { repaint(); }

}  // namespace stankopis::ui
