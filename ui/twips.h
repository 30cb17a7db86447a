#pragma once
// Layout sizes are kept in twips (1440 an inch) and turned into pixels by the
// screen's resolution.

#include <QRect>
#include <QString>

class QLabel;
class QWidget;

namespace stankopis::ui {

int TwipsToPixels(int twips);
double PixelsPerTwip();
QRect TwipsRect(int left, int top, int width, int height);

// Where the window's input boxes stand, in twips on the screen: 5000 twips
// right of the window's left edge, at its top edge.
QPoint InputBoxPosition(const QWidget& window);

// A label at a position in twips, sized to its text.
QLabel* PlaceLabel(QWidget* parent, const char* name, const QString& text, int left, int top);

}  // namespace stankopis::ui
