#pragma once
// The short "saving" notice. It closes itself a second after it was shown,
// as soon as events are processed again.

#include <QWidget>

namespace stankopis::ui {

class SavingNotice : public QWidget {
  Q_OBJECT

 public:
  explicit SavingNotice(QWidget* owner);
};

}  // namespace stankopis::ui
