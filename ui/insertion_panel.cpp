/*
 * Lays out the insertion panel and feeds its list from a vector of lines owned by the caller. The
 * model keeps only a pointer to the lines and one tick per line; the view asks it for rows and
 * sends ticks back through setData. Button clicks leave the panel as signals, and whoever receives
 * them reads the ticks and the two texts.
 */
#include "ui/insertion_panel.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <algorithm>

#include "core/text/code_page.h"
#include "ui/twips.h"

namespace stankopis::ui {

// The pointer and the ticks change together inside one reset, so the view never sees rows without
// ticks. Null empties the list and lets the caller change or free the old lines.
void InsertionListModel::SetLines(const std::vector<std::string>* lines) {
  beginResetModel();
  lines_ = lines;
  ticks_.assign(lines ? lines->size() : 0, false);
  endResetModel();
}

// A valid parent means a row is being asked for its children; a flat list has none.
int InsertionListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !lines_ ? 0 : static_cast<int>(lines_->size());
}

QVariant InsertionListModel::data(const QModelIndex& index, int role) const {
  // Guards both vectors at once, as ticks_ has the same size as lines_.
  if (!index.isValid() || !lines_ || static_cast<std::size_t>(index.row()) >= lines_->size()) return {};
  const auto row = static_cast<std::size_t>(index.row());
  if (role == Qt::CheckStateRole) return ticks_[row] ? Qt::Checked : Qt::Unchecked;
  if (role != Qt::DisplayRole) return {};
  QString shown = QString::fromUtf8(core::Utf8From1251((*lines_)[row]));
  // A lone CR or LF, or a NUL, would break the row's single line.
  for (QChar& c : shown)
    if (c.unicode() < 0x20) c = QChar(0x2400 + c.unicode());
  // A CR, 0x0D, is now U+240D, its visible symbol. Only this copy changes; the caller's line keeps
  // its bytes.
  return shown;
}

bool InsertionListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole || !index.isValid() ||
      static_cast<std::size_t>(index.row()) >= ticks_.size())
    return false;
  // The view sends the check state as a number; anything but Checked clears the tick.
  ticks_[static_cast<std::size_t>(index.row())] = value.toInt() == Qt::Checked;
  // Tells the view to repaint the box.
  emit dataChanged(index, index, {Qt::CheckStateRole});
  return true;
}

// ItemIsUserCheckable is what lets a click on the box reach setData.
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
  setObjectName(QStringLiteral("insertionPanel"));
  setAutoFillBackground(true);  // covers the panes it lies over
  setGeometry(TwipsRect(1320, 3225, 7785, 5925));

  lineList_ = new QListView(this);
  lineList_->setObjectName(QStringLiteral("lineList"));
  // Inside the frame, below the title, whatever the font: the first check box
  // must not be clipped.
  const QRect table = TwipsRect(105, 240, 5205, 5235);
  const int top = std::max(table.top(), contentsRect().top() + 1);
  // QRect::bottom() is top + height - 1, hence the + 1. The lower edge stays put when the top
  // moves: a table at 16 with height 300 ends at 315, and a top of 20 gives height 296, again
  // ending at 315.
  lineList_->setGeometry(table.left(), top, table.width(), table.bottom() + 1 - top);
  // Without uniform sizes the view measures every row when the model resets.
  lineList_->setUniformItemSizes(true);
  // The view does not take ownership; the model is a member of the panel.
  lineList_->setModel(&model_);

  PlaceLabel(this, "beforeLabel", QStringLiteral("ДО"), 5385, 405);
  beforeBox_ = MakeBox("beforeBox", 5370, 660, this);
  PlaceLabel(this, "afterLabel", QStringLiteral("ПОСЛЕ"), 5385, 1095);
  afterBox_ = MakeBox("afterBox", 5370, 1350, this);
  auto* runButton = MakeButton(QStringLiteral("Выполнить"), "runButton", 5625, 1905, this);
  auto* cancelButton = MakeButton(QStringLiteral("Отмена"), "cancelButton", 5625, 5325, this);
  // The clicks are passed on as the panel's own signals, so the panel neither runs anything nor
  // hides itself.
  connect(runButton, &QPushButton::clicked, this, &InsertionPanel::RunClicked);
  connect(cancelButton, &QPushButton::clicked, this, &InsertionPanel::CancelClicked);
}

void InsertionPanel::SetLines(const std::vector<std::string>* lines) {
  model_.SetLines(lines);
  // A new set of lines starts from its first row, wherever the old list was scrolled.
  lineList_->scrollToTop();
}

QString InsertionPanel::BeforeText() const { return beforeBox_->text(); }
QString InsertionPanel::AfterText() const { return afterBox_->text(); }

}  // namespace stankopis::ui
