#pragma once
// The panel "Делитель" (Frame3): six preset divisors, the divisor box Text4
// and the buttons "Отмена" and "ОК".

#include <QGroupBox>
#include <array>
#include <string>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace stankopis::ui {

class DivisorPanel : public QGroupBox {
  Q_OBJECT

 public:
  explicit DivisorPanel(QWidget* parent);

  std::array<QRadioButton*, 6> Option1{};
  QLineEdit* Text4 = nullptr;
  std::array<QPushButton*, 2> Command5{};  // 0: "Отмена", 1: "ОК"

  static const std::array<const char*, 6> kPresetTexts;

  // The box's text normalised in full, as the box holds it between uses.
  std::string DivisorText();
  void Option1Click(int index);

 signals:
  void Command5Clicked(int index);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Typing keeps "2." and "0.50"; leaving the box or reading it does not.
  void NormaliseText4(bool typing);
  void FitOptionCaptions();
};

}  // namespace stankopis::ui
