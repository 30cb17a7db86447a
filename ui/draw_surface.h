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
  // What was drawn has been painted on the widget.
  void Painted();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void Touched();
  void Prepare();
  double Scale() const { return batch_ ? batchScale_ : PixelsPerTwipNow(); }
  static double PixelsPerTwipNow();
  // A line whose pixels are all on the picture.
  void WholeLine(int ax, int ay, int bx, int by, QRgb rgb);
  // Bresenham's line between two pixels.
  void Segment(int ax, int ay, int bx, int by, QRgb rgb);
  void Plot(int x, int y, QRgb colour) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    reinterpret_cast<QRgb*>(bits_ + static_cast<std::ptrdiff_t>(y) * stride_)[x] = colour;
  }

  QImage image_;
  QImage guide_;
  QColor background_;
  int width_ = 0, height_ = 0;  // the image's, which never changes
  bool batch_ = false;
  double batchScale_ = 1.0;  // pixels a twip, asked of the screen once a batch
  // Where the image's pixels are written: taken again after anything that
  // may share the image (its pixels are then copied before the next write).
  uchar* bits_ = nullptr;
  qsizetype stride_ = 0;
  // The pixel the last line ended on and its colour, or lastX_ -1 after
  // anything else was drawn.
  int lastX_ = -1, lastY_ = -1;
  QRgb lastColour_ = 0;
  // Where in twips the last line of a batch ended, and its pixel there (as
  // doubles): a path's next line starts there.
  double endTwipsX_ = 0.0, endTwipsY_ = 0.0, endPixelX_ = 0.0, endPixelY_ = 0.0;
  bool endKnown_ = false;
  QPoint dragFrom_;
};

}  // namespace stankopis::ui
