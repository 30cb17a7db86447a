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
  painter.fillRect(rect(), border_);
  const QRect inner = rect().adjusted(borderWidth_, borderWidth_, -borderWidth_, -borderWidth_);
  if (inner.isValid()) painter.fillRect(inner, fill_);
}

ProgressStripWidget::ProgressStripWidget(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("StripView"));
  const QRect area = TwipsRect(0, 0, 4755, 180);
  resize(area.size());
  Shape1 = new ShapeWidget(QColor(192, 192, 255), palette().color(QPalette::WindowText), 1, this);
  Shape1->setObjectName(QStringLiteral("Shape1"));
  Shape1->setGeometry(area);
  Shape2 = new ShapeWidget(QColor(0, 0, 255), QColor(0, 0, 128), 2, this);
  Shape2->setObjectName(QStringLiteral("Shape2"));
  SetBarWidth(ProgressStrip::kInitialWidth);
}

void ProgressStripWidget::SetBarWidth(float twips) {
  barWidth_ = twips;
  const double clamped = std::clamp(static_cast<double>(twips), 0.0, 1e6);
  const int pixels = static_cast<int>(std::lround(clamped * PixelsPerTwip()));
  Shape2->setGeometry(0, 0, pixels, height());
  Shape2->setVisible(pixels > 0);
}

}  // namespace stankopis::ui
