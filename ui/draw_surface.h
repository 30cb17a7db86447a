#pragma once
// The viewer's picture box: an image that keeps what was drawn, addressed in
// twips, and repaints itself from it when uncovered.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QWidget>
#include <optional>

namespace stankopis::ui {

class DrawSurface : public QWidget {
  Q_OBJECT

 public:
  // Size in twips; it keeps it whatever the window does.
  DrawSurface(int widthTwips, int heightTwips, QWidget* parent = nullptr);

  const QImage& Image() const { return image_; }
  QColor Background() const { return background_; }
  // Pixel of the image that a point in twips falls on.
  static QPoint PixelOf(double xTwips, double yTwips);

  void Clear();
  // One pixel wide, whatever their length or position; parts off the image are cut.
  void Line(double x1, double y1, double x2, double y2, const QColor& colour);
  void Point(double x, double y, const QColor& colour);
  void Circle(double x, double y, double radiusTwips, const QColor& colour);

  // Keeps one painter open over many calls; End shows what was drawn. Lines
  // of one colour that join end to start are drawn as one polyline.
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
  QPainter& Painter();
  void Touched();
  void SetPen(const QColor& colour);
  void FlushPolyline();

  QImage image_;
  QColor background_;
  std::optional<QPainter> painter_;
  bool batch_ = false;
  QColor penColour_;
  QPolygon polyline_;  // pending, in penColour_
  QPoint dragFrom_;
};

}  // namespace stankopis::ui
