#pragma once
// The panel "Делитель": six preset divisors, the divisor box and the buttons
// "Отмена" and "ОК".

#include <QGroupBox>
#include <array>
#include <optional>
#include <string>

#include "core/operations/scaling.h"

class QLineEdit;
class QRadioButton;

namespace stankopis::ui {

class DivisorPanel : public QGroupBox {
  Q_OBJECT

 public:
  explicit DivisorPanel(QWidget* parent);

  static const std::array<const char*, 6> kPresetTexts;

  // The box's number, normalised in the box too; nothing when the box holds
  // no number.
  core::DivisorReading DivisorText();

 signals:
  void Cancelled();
  void Confirmed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ChoosePreset(int index);
  // The box shows its number in the normal form; a text that is no number
  // stays as typed, for the user to mend.
  void NormaliseDivisorBox();
  // The tick stands on the preset the box holds, or on none.
  void TickPresetOfBox();
  void PlacePresetButtons();

  std::array<QRadioButton*, 6> presetButtons_{};
  QLineEdit* divisorBox_ = nullptr;
  // The box's text lost a "-" since it was last typed or chosen.
  bool signDropped_ = false;
};

}  // namespace stankopis::ui
