#include "ui/insertion_panel.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

#include "core/code_page.h"
#include "ui/twips.h"

namespace stankopis::ui {

void InsertionListModel::SetLines(const std::vector<std::string>* lines) {
  beginResetModel();
  lines_ = lines;
  ticks_.assign(lines ? lines->size() : 0, false);
  endResetModel();
}

void InsertionListModel::SetTicked(int row, bool ticked) {
  setData(index(row), ticked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

int InsertionListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !lines_ ? 0 : static_cast<int>(lines_->size());
}

QVariant InsertionListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !lines_ || static_cast<std::size_t>(index.row()) >= lines_->size()) return {};
  const auto row = static_cast<std::size_t>(index.row());
  if (role == Qt::CheckStateRole) return ticks_[row] ? Qt::Checked : Qt::Unchecked;
  if (role != Qt::DisplayRole) return {};
  QString shown = QString::fromUtf8(core::Utf8From1251((*lines_)[row]));
  // A lone CR or LF, or a NUL, would break the row's single line.
  for (QChar& c : shown)
    if (c.unicode() < 0x20) c = QChar(0x2400 + c.unicode());
  return shown;
}

bool InsertionListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole || !index.isValid() ||
      static_cast<std::size_t>(index.row()) >= ticks_.size())
    return false;
  ticks_[static_cast<std::size_t>(index.row())] = value.toInt() == Qt::Checked;
  emit dataChanged(index, index, {Qt::CheckStateRole});
  return true;
}

Qt::ItemFlags InsertionListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
}

namespace {

QLineEdit* MakeBox(const char* name, int left, int top, QWidget* parent) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setGeometry(TwipsRect(left, top, 2355, 330));
  return box;
}

QPushButton* MakeButton(const QString& text, const char* name, int left, int top, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(TwipsRect(left, top, 1695, 435));
  return button;
}

}  // namespace

InsertionPanel::InsertionPanel(QWidget* parent) : QGroupBox(QStringLiteral("Вставка строк"), parent) {
  setObjectName(QStringLiteral("Frame1"));
  setAutoFillBackground(true);  // covers the panes it lies over
  setGeometry(TwipsRect(1320, 3225, 7785, 5925));
  setAutoFillBackground(true);

  List1 = new QListView(this);
  List1->setObjectName(QStringLiteral("List1"));
  List1->setGeometry(TwipsRect(105, 240, 5205, 5235));
  // Without uniform sizes the view measures every row when the model resets.
  List1->setUniformItemSizes(true);
  List1->setModel(&model_);

  Label4 = PlaceLabel(this, "Label4", QStringLiteral("ДО"), 5385, 405);
  Text1[0] = MakeBox("Text1_0", 5370, 660, this);
  Label5 = PlaceLabel(this, "Label5", QStringLiteral("ПОСЛЕ"), 5385, 1095);
  Text1[1] = MakeBox("Text1_1", 5370, 1350, this);
  Command4 = MakeButton(QStringLiteral("Выполнить"), "Command4", 5625, 1905, this);
  Command3 = MakeButton(QStringLiteral("Отмена"), "Command3", 5625, 5325, this);
  connect(Command4, &QPushButton::clicked, this, &InsertionPanel::Command4Clicked);
  connect(Command3, &QPushButton::clicked, this, &InsertionPanel::Command3Clicked);
}

void InsertionPanel::SetLines(const std::vector<std::string>* lines) {
  model_.SetLines(lines);
  List1->scrollToTop();
}

}  // namespace stankopis::ui
