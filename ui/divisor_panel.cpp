#include "ui/divisor_panel.h"

#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <algorithm>

#include "ui/twips.h"

namespace stankopis::ui {

const std::array<const char*, 6> DivisorPanel::kPresetTexts = {".001", ".01", ".1", "10", "100", "1000"};

DivisorPanel::DivisorPanel(QWidget* parent) : QGroupBox(QStringLiteral("Делитель"), parent) {
  setObjectName(QStringLiteral("divisorPanel"));
  setAutoFillBackground(true);  // covers the panes it lies over
  setGeometry(TwipsRect(2685, 3810, 4965, 2355));

  static const std::array<const char*, 6> captions = {"123*1000=123000", "123*100=12300", "123*10=1230",
                                                      "123/10=12.3",     "123/100=1.23",  "123/1000=0.123"};
  static constexpr std::array<int, 6> tops = {270, 615, 960, 1320, 1665, 2010};
  for (std::size_t i = 0; i < presetButtons_.size(); ++i) {
    auto* option = new QRadioButton(QString::fromLatin1(captions[i]), this);
    option->setObjectName(QStringLiteral("presetButton_%1").arg(i));
    option->setGeometry(TwipsRect(165, tops[i], 1665, 240));
    // A click on the chosen preset writes its text again, over what was typed.
    connect(option, &QRadioButton::clicked, this, [this, i] { ChoosePreset(static_cast<int>(i)); });
    presetButtons_[i] = option;
  }
  presetButtons_[4]->setChecked(true);

  divisorBox_ = new QLineEdit(QStringLiteral("100"), this);
  divisorBox_->setObjectName(QStringLiteral("divisorBox"));
  divisorBox_->setGeometry(TwipsRect(2235, 240, 2310, 300));
  divisorBox_->installEventFilter(this);
  // What is typed stands as typed ("2.", "2,5") until the box is left.
  connect(divisorBox_, &QLineEdit::textEdited, this, [this] {
    signDropped_ = false;
    TickPresetOfBox();
  });

  auto* cancelButton = new QPushButton(QStringLiteral("Отмена"), this);
  cancelButton->setObjectName(QStringLiteral("cancelButton"));
  cancelButton->setGeometry(TwipsRect(3180, 1200, 1485, 435));
  connect(cancelButton, &QPushButton::clicked, this, [this] {
    NormaliseDivisorBox();
    emit Cancelled();
  });
  auto* okButton = new QPushButton(QStringLiteral("ОК"), this);
  okButton->setObjectName(QStringLiteral("okButton"));
  okButton->setGeometry(TwipsRect(3180, 1815, 1485, 435));
  connect(okButton, &QPushButton::clicked, this, [this] { emit Confirmed(); });
  PlacePresetButtons();
}

core::DivisorReading DivisorPanel::DivisorText() {
  NormaliseDivisorBox();
  core::DivisorReading reading = core::ReadDivisorText(divisorBox_->text().toStdString());
  reading.signDropped = reading.signDropped || signDropped_;
  return reading;
}

void DivisorPanel::TickPresetOfBox() {
  const core::DivisorReading number = core::ReadDivisorText(divisorBox_->text().toStdString());
  for (std::size_t i = 0; i < presetButtons_.size(); ++i) {
    QRadioButton* option = presetButtons_[i];
    const bool preset =
        number.status == core::DivisorReading::Status::Number && number.text == kPresetTexts[i];
    if (option->isChecked() == preset) continue;
    // One of a group cannot be unticked while the group keeps one ticked.
    option->setAutoExclusive(false);
    option->setChecked(preset);
    option->setAutoExclusive(true);
  }
}

void DivisorPanel::ChoosePreset(int index) {
  signDropped_ = false;
  divisorBox_->setText(QString::fromLatin1(kPresetTexts[static_cast<std::size_t>(index)]));
}

void DivisorPanel::PlacePresetButtons() {
  // The twips table was laid out for a smaller system font: the options get
  // the room their captions need at the normal size, inside the frame, and
  // the panel grows about its centre when six of them do not fit.
  int width = 0, height = 0;
  for (QRadioButton* option : presetButtons_) {
    width = std::max(width, option->sizeHint().width());
    height = std::max(height, option->sizeHint().height());
  }
  const int count = static_cast<int>(presetButtons_.size());
  const int left = TwipsToPixels(165);
  // The box gives up its left part to the captions; its right edge stays.
  const QRect box = divisorBox_->geometry();
  const int boxLeft = std::max(box.left(), left + width + 6);
  divisorBox_->setGeometry(boxLeft, box.top(), box.right() + 1 - boxLeft, box.height());
  const int room = contentsRect().height() - 2;
  if (room < count * height) {
    const int grow = count * height - room;
    setGeometry(x(), y() - grow / 2, this->width(), this->height() + grow);
  }
  const QRect inside = contentsRect().adjusted(0, 1, 0, -1);
  const int step = (inside.height() - height) / (count - 1);
  for (int i = 0; i < count; ++i)
    presetButtons_[static_cast<std::size_t>(i)]->setGeometry(left, inside.top() + i * step, width, height);
}

bool DivisorPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == divisorBox_ && event->type() == QEvent::FocusOut) NormaliseDivisorBox();
  return QGroupBox::eventFilter(watched, event);
}

void DivisorPanel::NormaliseDivisorBox() {
  const QString typed = divisorBox_->text();
  // An emptied box stays empty until it is used: it then reads as 0.
  if (typed.trimmed().isEmpty()) return;
  const core::DivisorReading number = core::ReadDivisorText(typed.toStdString());
  // A text that is no number stays as typed, for "ОК" to name.
  if (number.status != core::DivisorReading::Status::Number) return;
  // The box shows the divisor without its sign; "ОК" still says it was dropped.
  signDropped_ = signDropped_ || number.signDropped;
  const QString replacement = QString::fromStdString(number.text);
  if (replacement != divisorBox_->text()) divisorBox_->setText(replacement);
  TickPresetOfBox();
}

}  // namespace stankopis::ui
