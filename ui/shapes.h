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

// The progress strip: a fixed background with the bar drawn over it.
class ProgressStripWidget : public QWidget {
 public:
  explicit ProgressStripWidget(QWidget* parent);
  // Width of the bar in twips.
  void SetBarWidth(float twips);
  // Paints at once, without waiting for the event loop.
  void PaintNow();

 private:
  ShapeWidget* background_ = nullptr;
  ShapeWidget* bar_ = nullptr;
};

}  // namespace stankopis::ui
