#include "ui/divisor_panel.h"

#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <algorithm>

#include "core/scaling.h"
#include "ui/twips.h"

namespace stankopis::ui {

const std::array<const char*, 6> DivisorPanel::kPresetTexts = {".001", ".01", ".1", "10", "100", "1000"};

DivisorPanel::DivisorPanel(QWidget* parent) : QGroupBox(QStringLiteral("Делитель"), parent) {
  setObjectName(QStringLiteral("Frame3"));
  setAutoFillBackground(true);  // covers the panes it lies over
  setGeometry(TwipsRect(2685, 3810, 4965, 2355));
  setAutoFillBackground(true);

  static const std::array<const char*, 6> captions = {"123*1000=123000", "123*100=12300", "123*10=1230",
                                                      "123/10=12.3",     "123/100=1.23",  "123/1000=0.123"};
  static constexpr std::array<int, 6> tops = {270, 615, 960, 1320, 1665, 2010};
  for (int i = 0; i < 6; ++i) {
    auto* option = new QRadioButton(QString::fromLatin1(captions[i]), this);
    option->setObjectName(QStringLiteral("Option1_%1").arg(i));
    option->setGeometry(TwipsRect(165, tops[i], 1665, 240));
    // A click on the chosen preset writes its text again, over what was typed.
    connect(option, &QRadioButton::clicked, this, [this, i] { Option1Click(i); });
    Option1[i] = option;
  }
  Option1[4]->setChecked(true);
  FitOptionCaptions();

  Text4 = new QLineEdit(QStringLiteral("100"), this);
  Text4->setObjectName(QStringLiteral("Text4"));
  Text4->setGeometry(TwipsRect(2235, 240, 2310, 300));
  Text4->installEventFilter(this);
  connect(Text4, &QLineEdit::textChanged, this, [this] { NormaliseText4(true); });

  static const std::array<QString, 2> buttonCaptions = {QStringLiteral("Отмена"), QStringLiteral("ОК")};
  static constexpr std::array<int, 2> buttonTops = {1200, 1815};
  for (int i = 0; i < 2; ++i) {
    auto* button = new QPushButton(buttonCaptions[i], this);
    button->setObjectName(QStringLiteral("Command5_%1").arg(i));
    button->setGeometry(TwipsRect(3180, buttonTops[i], 1485, 435));
    connect(button, &QPushButton::clicked, this, [this, i] {
      NormaliseText4(false);
      emit Command5Clicked(i);
    });
    Command5[i] = button;
  }
}

std::string DivisorPanel::DivisorText() {
  NormaliseText4(false);
  return Text4->text().toStdString();
}

void DivisorPanel::Option1Click(int index) {
  Text4->setText(QString::fromLatin1(kPresetTexts[static_cast<std::size_t>(index)]));
}

void DivisorPanel::FitOptionCaptions() {
  // The twips sizes were laid out for a smaller system font; shrink the
  // captions rather than the layout until the longest one fits.
  const int indicator = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                        style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing) + 2;
  QFont font = Option1[0]->font();
  auto longest = [&] {
    int width = 0;
    for (QRadioButton* option : Option1)
      width = std::max(width, QFontMetrics(font).horizontalAdvance(option->text()));
    return width;
  };
  while (longest() + indicator > Option1[0]->width() && font.pointSizeF() > 6.0)
    font.setPointSizeF(font.pointSizeF() - 0.5);
  for (QRadioButton* option : Option1) option->setFont(font);
}

bool DivisorPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Text4 && event->type() == QEvent::FocusOut) NormaliseText4(false);
  return QGroupBox::eventFilter(watched, event);
}

void DivisorPanel::NormaliseText4(bool typing) {
  const QByteArray text = Text4->text().toUtf8();
  const std::string_view bytes(text.constData(), static_cast<std::size_t>(text.size()));
  const std::string normalised =
      typing ? core::NormaliseTypedDivisorText(bytes) : core::NormaliseDivisorText(bytes);
  const QString replacement = QString::fromStdString(normalised);
  if (replacement == Text4->text()) return;
  // The caret keeps its distance from the end, so typing at the end stays there.
  const int fromEnd = static_cast<int>(Text4->text().size()) - Text4->cursorPosition();
  Text4->setText(replacement);  // raises a change that finds nothing to do
  Text4->setCursorPosition(
      std::clamp(static_cast<int>(replacement.size()) - fromEnd, 0, static_cast<int>(replacement.size())));
}

}  // namespace stankopis::ui
