#pragma once
// Layout sizes are kept in twips (1440 an inch) and turned into pixels by the
// screen's resolution.

#include <QRect>

namespace stankopis::ui {

int TwipsToPixels(int twips);
double PixelsPerTwip();
QRect TwipsRect(int left, int top, int width, int height);

}  // namespace stankopis::ui
