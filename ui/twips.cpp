/*
 * Converts between twips, 1440 to the inch, and pixels at the primary screen's logical resolution,
 * and places rectangles, input boxes and labels by it.
 */
#include "ui/twips.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace stankopis::ui {

double PixelsPerTwip() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a screen 96 dpi is assumed, which makes 15 twips to the pixel.
  const double dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
  return dpi / 1440.0;
}

int TwipsToPixels(int twips) { return static_cast<int>(std::lround(twips * PixelsPerTwip())); }

QRect TwipsRect(int left, int top, int width, int height) {
  return {TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height)};
}

QPoint InputBoxPosition(const QWidget& window) {
  const QPoint corner = window.frameGeometry().topLeft();
  const double perTwip = PixelsPerTwip();
  // Pixels go back to twips here: at 96 dpi a window at x = 100 gives 1500 + 5000 = 6500.
  return {static_cast<int>(std::lround(corner.x() / perTwip)) + 5000,
          static_cast<int>(std::lround(corner.y() / perTwip))};
}

QLabel* PlaceLabel(QWidget* parent, const char* name, const QString& text, int left, int top) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  label->move(TwipsToPixels(left), TwipsToPixels(top));
  label->adjustSize();
  return label;
}

}  // namespace stankopis::ui
