#pragma once
// The viewer's picture box: an image that keeps what was drawn, addressed in
// twips, and repaints itself from it when uncovered.

#include <QColor>
#include <QImage>
#include <QPainter>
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

  // Keeps one painter open over many calls; End shows what was drawn.
  void BeginBatch();
  void EndBatch();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPainter& Painter();
  void Touched();

  QImage image_;
  QColor background_;
  std::optional<QPainter> painter_;
  bool batch_ = false;
  QColor penColour_;
};

}  // namespace stankopis::ui
