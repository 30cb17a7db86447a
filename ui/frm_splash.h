#pragma once
// The short "saving" notice. It closes itself a second after it was loaded,
// as soon as events are processed again.

#include <QTimer>
#include <QWidget>

class QLabel;

namespace stankopis::ui {

class FrmSplash : public QWidget {
  Q_OBJECT

 public:
  explicit FrmSplash(QWidget* owner);
  QLabel* lblCompanyProduct = nullptr;
  QLabel* imgLogo = nullptr;
  QTimer* Timer1 = nullptr;
};

}  // namespace stankopis::ui
