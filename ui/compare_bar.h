#pragma once
// The bar over the panes while two programs are compared: what the right
// pane holds, the legend of the marks, the items not to count as
// differences, and "Закрыть сравнение".

#include <QToolBar>
#include <array>

#include "core/compare/line_compare.h"

class QCheckBox;
class QLabel;

namespace stankopis::ui {

class CompareBar : public QToolBar {
  Q_OBJECT

 public:
  explicit CompareBar(QWidget* parent = nullptr);

  // What the right pane holds: "Сравнение с part.nc", "Сравнение со станком".
  void SetTitle(const QString& title);
  core::CompareIgnore Ignore() const;
  // Ticks the boxes without telling anyone.
  void SetIgnore(const core::CompareIgnore& ignore);

 signals:
  void ignoreChanged();
  void closeRequested();

 private:
  QLabel* title_ = nullptr;
  std::array<QCheckBox*, std::size(core::kCompareItems)> items_{};
};

}  // namespace stankopis::ui
