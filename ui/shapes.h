#pragma once

#include <QColor>
#include <QWidget>

namespace stankopis::ui {

// A filled rectangle with a border, as the strip's two shapes are.
class ShapeWidget : public QWidget {
 public:
  ShapeWidget(QColor fill, QColor border, int borderWidth, QWidget* parent);
  QColor Fill() const { return fill_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor fill_;
  QColor border_;
  int borderWidth_;
};

// Shape1, the strip's fixed background, with Shape2, the bar, drawn over it.
class ProgressStripWidget : public QWidget {
 public:
  explicit ProgressStripWidget(QWidget* parent);
  // Width of the bar in twips.
  void SetBarWidth(float twips);
  float BarWidth() const { return barWidth_; }
  ShapeWidget* Shape1 = nullptr;
  ShapeWidget* Shape2 = nullptr;

 private:
  float barWidth_ = 0.0f;
};

}  // namespace stankopis::ui
