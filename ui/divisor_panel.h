#pragma once
// The panel "Делитель": six preset divisors, the divisor box and the buttons
// "Отмена" and "ОК".

#include <QGroupBox>
#include <array>
#include <string>

class QLineEdit;
class QRadioButton;

namespace stankopis::ui {

class DivisorPanel : public QGroupBox {
  Q_OBJECT

 public:
  explicit DivisorPanel(QWidget* parent);

  static const std::array<const char*, 6> kPresetTexts;

  // The box's text normalised in full, as the box holds it between uses.
  std::string DivisorText();

 signals:
  void Cancelled();
  void Confirmed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ChoosePreset(int index);
  // Typing keeps "2." and "0.50"; leaving the box or reading it does not.
  void NormaliseDivisorBox(bool typing);
  void PlacePresetButtons();

  std::array<QRadioButton*, 6> presetButtons_{};
  QLineEdit* divisorBox_ = nullptr;
};

}  // namespace stankopis::ui
