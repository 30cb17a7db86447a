#pragma once
// The viewer's picture box: an image that keeps what was drawn, addressed in
// twips, and repaints itself from it when uncovered.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace stankopis::ui {

class DrawSurface : public QWidget {
  Q_OBJECT

 public:
  // The picture's size in twips; it keeps it whatever the window does, and
  // a smaller widget shows its top left part.
  DrawSurface(int widthTwips, int heightTwips, QWidget* parent = nullptr);

  const QImage& Image() const { return image_; }
  QColor Background() const { return background_; }
  // Pixel of the image that a point in twips falls on.
  static QPoint PixelOf(double xTwips, double yTwips);

  // Back to the ground: the guide when one is kept, else the background.
  void Clear();
  // What is drawn now becomes the ground that Clear goes back to.
  void KeepAsGuide();
  void DropGuide();
  // One pixel wide, whatever their length or position; parts off the image are cut.
  void Line(double x1, double y1, double x2, double y2, const QColor& colour);
  void Point(double x, double y, const QColor& colour);
  void Circle(double x, double y, double radiusTwips, const QColor& colour);

  // Shows what was drawn only at the end of a batch of calls.
  void BeginBatch();
  void EndBatch();

 signals:
  // The wheel turned over a point (twips) by steps of one notch, up positive.
  void WheelTurned(QPointF twips, double steps);
  // A drag with the left button moved by this many twips.
  void Dragged(QPointF twips);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void Touched();
  void Prepare();
  double Scale() const;
  // Bresenham's line between two pixels.
  void Segment(int ax, int ay, int bx, int by, QRgb rgb);
  void Plot(int x, int y, QRgb colour);

  QImage image_;
  QImage guide_;
  QColor background_;
  bool batch_ = false;
  double batchScale_ = 1.0;  // pixels a twip, asked of the screen once a batch
  uchar* bits_ = nullptr;
  qsizetype stride_ = 0;
  QPoint dragFrom_;
};

}  // namespace stankopis::ui
