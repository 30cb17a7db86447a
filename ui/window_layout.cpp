#include "ui/window_layout.h"

#include <QEvent>
#include <QSettings>
#include <QWidget>

namespace stankopis::ui {

namespace {

const QString kGeometryKey = QStringLiteral("window/geometry");

}  // namespace

int ShareOf(Share share, int change) {
  // Rounded down, so that Half + Rest is the whole change also when it is negative.
  const int half = change >= 0 ? change / 2 : -((1 - change) / 2);
  switch (share) {
    case Share::None:
      return 0;
    case Share::Half:
      return half;
    case Share::Rest:
      return change - half;
    case Share::Whole:
      return change;
  }
  return 0;
}

WindowLayout::WindowLayout(QWidget* area, QSize firstSize)
    : QObject(area), area_(area), firstSize_(firstSize) {
  area->installEventFilter(this);
}

void WindowLayout::Add(QWidget* control, Follow follow) {
  placed_.push_back({control, control->geometry(), follow});
}

void WindowLayout::Apply(QSize areaSize) {
  const int dx = areaSize.width() - firstSize_.width();
  const int dy = areaSize.height() - firstSize_.height();
  for (const Placed& placed : placed_) {
    const QRect& r = placed.first;
    const Follow& f = placed.follow;
    // A size that follows nothing stays as the control has it: a label sized to its new text keeps that size.
    const QSize now = placed.control->size();
    placed.control->setGeometry(
        r.x() + ShareOf(f.left, dx), r.y() + ShareOf(f.top, dy),
        f.width == Share::None ? now.width() : std::max(1, r.width() + ShareOf(f.width, dx)),
        f.height == Share::None ? now.height() : std::max(1, r.height() + ShareOf(f.height, dy)));
  }
}

bool WindowLayout::eventFilter(QObject* watched, QEvent* event) {
  if (watched == area_ && event->type() == QEvent::Resize) Apply(area_->size());
  return QObject::eventFilter(watched, event);
}

void SavePlacement(const QWidget& window, QSettings& settings) {
  settings.setValue(kGeometryKey, window.saveGeometry());
}

bool RestorePlacement(QWidget& window, QSettings& settings) {
  const QByteArray geometry = settings.value(kGeometryKey).toByteArray();
  return !geometry.isEmpty() && window.restoreGeometry(geometry);
}

}  // namespace stankopis::ui
