#pragma once
// The controls stand where the twips table puts them at the window's first
// size; when the area grows or shrinks, each follows by its own rule: the two
// panes share the width and take the height, the controls beside them keep
// their places relative to them, the panels stay centred over them.

#include <QObject>
#include <QRect>
#include <QSize>
#include <vector>

class QSettings;
class QWidget;

namespace stankopis::ui {

// The part of the area's change in width (or height) that a control's edge
// or size follows. Half and Rest split an odd change without losing a pixel.
enum class Share { None, Half, Rest, Whole };

struct Follow {
  Share left = Share::None;
  Share top = Share::None;
  Share width = Share::None;
  Share height = Share::None;
};

int ShareOf(Share share, int change);

class WindowLayout : public QObject {
 public:
  // The area's controls stand as laid out for an area of the given size.
  WindowLayout(QWidget* area, QSize firstSize);

  // Takes the control's present geometry as its place at the first size.
  void Add(QWidget* control, Follow follow);
  void Apply(QSize areaSize);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Placed {
    QWidget* control;
    QRect first;
    Follow follow;
  };
  QWidget* area_;
  QSize firstSize_;
  std::vector<Placed> placed_;
};

// Size, position and maximised state of a window between runs.
void SavePlacement(const QWidget& window, QSettings& settings);
bool RestorePlacement(QWidget& window, QSettings& settings);

}  // namespace stankopis::ui
