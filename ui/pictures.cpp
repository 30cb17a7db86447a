/*
 * Draws the tool button pictures, the window icon and a mouse pointer with QPainter, so no image
 * files are needed. Each function starts from a transparent pixmap and paints in layers, where
 * later strokes cover earlier ones.
 */
#include "ui/pictures.h"

#include <QPainter>
#include <QPainterPath>

namespace stankopis::ui {

namespace {

QPixmap Blank(int size) {
  QPixmap pixmap(size, size);
  // A new QPixmap holds undefined pixels, so it must be filled before anything is painted on it.
  pixmap.fill(Qt::transparent);
  return pixmap;
}

// Centres s in r. The font and pen stay set on the painter afterwards, so a caller must set its
// own pen before drawing lines.
void Text(QPainter& p, const QRect& r, const QString& s, const QColor& c, int px, bool bold = true) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(px);
  font.setBold(bold);
  p.setFont(font);
  p.setPen(c);
  p.drawText(r, Qt::AlignCenter, s);
}

}  // namespace

QPixmap ToolPicture(core::ButtonPicture picture) {
  QPixmap pixmap = Blank(16);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QRect r(0, 0, 16, 16);
  const QColor blue(0, 0, 160), red(200, 0, 0), green(0, 128, 0), dark(40, 40, 40);
  using core::ButtonPicture;
  switch (picture) {
    case ButtonPicture::ZeroStruckOut:
      Text(p, r, QStringLiteral("0"), blue, 14);
      // The stroke comes after the digit so that it lies on top.
      p.setPen(QPen(red, 2));
      p.drawLine(3, 13, 13, 3);
      break;
    case ButtonPicture::Numbering:  // N1 N2
      Text(p, QRect(0, 0, 16, 8), QStringLiteral("N1"), blue, 8);
      Text(p, QRect(0, 8, 16, 8), QStringLiteral("N2"), blue, 8);
      break;
    case ButtonPicture::PlusStruckOut:
      p.setPen(QPen(green, 3));
      p.drawLine(8, 2, 8, 14);
      p.drawLine(2, 8, 14, 8);
      p.setPen(QPen(red, 2));
      p.drawLine(2, 14, 14, 2);
      break;
    case ButtonPicture::WordsPushedApart:
      p.fillRect(1, 5, 5, 6, blue);
      p.fillRect(10, 5, 5, 6, blue);
      p.setPen(QPen(red, 1));
      p.drawLine(7, 3, 7, 13);
      p.drawLine(8, 3, 8, 13);
      break;
    case ButtonPicture::Sigma:
      Text(p, r, QString(QChar(0x03A3)), dark, 15);
      break;
    // The braces give path a scope of its own; without them the later case labels would jump over
    // its initialisation, which C++ forbids.
    case ButtonPicture::ToolPath: {
      QPainterPath path;
      path.moveTo(1, 14);
      path.lineTo(5, 4);
      path.lineTo(10, 11);
      path.lineTo(15, 2);
      p.setPen(QPen(QColor(220, 160, 0), 2));
      p.drawPath(path);
      p.setPen(QPen(red, 1));
      p.drawEllipse(QPointF(5, 4), 2, 2);
      break;
    }
    case ButtonPicture::LinesInserted:
      p.setPen(QPen(dark, 1));
      p.drawLine(2, 3, 14, 3);
      p.drawLine(2, 13, 14, 13);
      p.setPen(QPen(green, 2));
      p.drawLine(2, 8, 14, 8);
      p.drawLine(8, 5, 8, 11);
      break;
    case ButtonPicture::Magnifier:
      p.setPen(QPen(blue, 2));
      p.drawEllipse(QPointF(6, 6), 4, 4);
      p.setPen(QPen(dark, 3));
      // The handle starts at the lens's rim: centre 6 and radius 4 put the rim at about 8.8 on the
      // diagonal.
      p.drawLine(9, 9, 14, 14);
      break;
    case ButtonPicture::Fraction:
      p.setPen(QPen(dark, 1));
      p.drawLine(2, 8, 14, 8);
      Text(p, QRect(0, 0, 16, 8), QStringLiteral("1"), blue, 8);
      Text(p, QRect(0, 8, 16, 8), QStringLiteral("k"), blue, 8);
      break;
    case ButtonPicture::None:
      break;
  }
  return pixmap;
}

QPixmap WindowPicture(int size) {
  QPixmap pixmap = Blank(size);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // Everything below is in 32x32 coordinates, and pen widths scale too: at size 16 the factor is
  // 0.5 and a pen of 2 draws 1 pixel wide. Dividing by 32.0 matters, as whole-number division
  // would give 0.
  p.scale(size / 32.0, size / 32.0);
  p.setBrush(QColor(230, 236, 245));
  p.setPen(QPen(QColor(60, 70, 90), 1.5));
  p.drawRoundedRect(QRectF(2.5, 2.5, 27, 27), 4, 4);
  // A sheet of program lines and a cutter.
  p.setPen(QPen(QColor(0, 0, 160), 2));
  for (int y = 8; y <= 20; y += 4) p.drawLine(6, y, 18, y);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(200, 0, 0));
  p.drawEllipse(QPointF(23, 22), 4, 4);
  p.setBrush(QColor(120, 120, 120));
  p.drawRect(QRectF(21.5, 6, 3, 12));
  return pixmap;
}

QCursor PointerPicture() {
  QPixmap pixmap = Blank(32);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(QColor(255, 255, 160));
  p.drawEllipse(QRectF(4, 4, 24, 24));
  Text(p, QRect(4, 4, 24, 24), QStringLiteral("?"), QColor(0, 0, 160), 18);
  // The hot spot (16, 16) is the centre of the circle, which spans 4 to 28.
  return QCursor(pixmap, 16, 16);
}

}  // namespace stankopis::ui
