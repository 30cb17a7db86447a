/*
 * Lays out the comparison's controls in one widget on the tool bar and turns the check boxes into
 * a core::CompareIgnore and back. The boxes are made in the order of core::kCompareItems, so a box
 * and its item share an index, and both conversions rest on that. Ticks and the close button go
 * out as signals for the owner to act on; the flags are kept nowhere here but in the boxes.
 */
#include "ui/compare_bar.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "ui/changed_lines.h"

namespace stankopis::ui {

namespace {

// The name becomes the caption's object name, and the swatch gets it with "Swatch" added, as in
// "legendChangedSwatch". Names are decoded as Latin-1, captions as UTF-8.
struct LegendEntry {
  const char* name;
  const char* caption;
  LineMark mark;
};

constexpr LegendEntry kLegend[] = {
    {"legendChanged", "изменена", LineMark::Changed},
    {"legendOnlyLeft", "только слева", LineMark::OnlyLeft},
    {"legendOnlyRight", "только справа", LineMark::OnlyRight},
};

QWidget* LegendItem(const LegendEntry& entry, QWidget* parent) {
  auto* item = new QWidget(parent);
  auto* layout = new QHBoxLayout(item);
  layout->setContentsMargins(4, 0, 4, 0);
  layout->setSpacing(3);
  auto* swatch = new QLabel(item);
  swatch->setObjectName(QString::fromLatin1(entry.name) + QStringLiteral("Swatch"));
  QPixmap colour(12, 12);
  colour.fill(MarkColour(entry.mark));
  swatch->setPixmap(colour);
  auto* caption = new QLabel(QString::fromUtf8(entry.caption), item);
  caption->setObjectName(QString::fromLatin1(entry.name));
  layout->addWidget(swatch);
  layout->addWidget(caption);
  return item;
}

}  // namespace

CompareBar::CompareBar(QWidget* parent) : QToolBar(parent) {
  setObjectName(QStringLiteral("compareBar"));
  setMovable(false);
  setFloatable(false);
  // Two rows, so that the window's narrowest width shows every control.
  auto* rows = new QWidget(this);
  auto* layout = new QGridLayout(rows);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->setVerticalSpacing(2);
  auto* top = new QHBoxLayout;
  auto* bottom = new QHBoxLayout;
  layout->addLayout(top, 0, 0);
  layout->addLayout(bottom, 1, 0);
  title_ = new QLabel(rows);
  title_->setObjectName(QStringLiteral("compareTitle"));
  top->addWidget(title_);
  top->addSpacing(12);
  for (const LegendEntry& entry : kLegend) top->addWidget(LegendItem(entry, rows));
  top->addStretch();
  auto* close = new QPushButton(QStringLiteral("Закрыть сравнение"), rows);
  close->setObjectName(QStringLiteral("closeCompareButton"));
  close->setToolTip(QStringLiteral("Esc"));
  connect(close, &QPushButton::clicked, this, &CompareBar::closeRequested);
  top->addWidget(close);
  bottom->addWidget(new QLabel(QStringLiteral("Не считать различием:"), rows));
  // items_ takes its size from core::kCompareItems, so a new entry there gets its box without a
  // change here. Texts are passed with their lengths and need no closing zero.
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const core::CompareItem& item = core::kCompareItems[i];
    items_[i] = new QCheckBox(
        QString::fromUtf8(item.caption.data(), static_cast<qsizetype>(item.caption.size())), rows);
    items_[i]->setObjectName(QString::fromLatin1(item.name.data(), static_cast<qsizetype>(item.name.size())));
    connect(items_[i], &QCheckBox::toggled, this, &CompareBar::ignoreChanged);
    bottom->addWidget(items_[i]);
  }
  bottom->addStretch();
  addWidget(rows);
}

void CompareBar::SetTitle(const QString& title) { title_->setText(title); }

core::CompareIgnore CompareBar::Ignore() const {
  core::CompareIgnore ignore;
  for (std::size_t i = 0; i < items_.size(); ++i)
    ignore.*core::kCompareItems[i].ignores = items_[i]->isChecked();
  return ignore;
}

void CompareBar::SetIgnore(const core::CompareIgnore& ignore) {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    // Without the blocker each box that changes would emit ignoreChanged, and a listener calling
    // Ignore() would read new values in the first boxes and old ones in the rest.
    const QSignalBlocker quiet(items_[i]);
    items_[i]->setChecked(ignore.*core::kCompareItems[i].ignores);
  }
}

}  // namespace stankopis::ui
