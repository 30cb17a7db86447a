#include "ui/viewer_window.h"

#include <QAbstractListModel>
#include <QCloseEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <algorithm>

#include "core/code_page.h"
#include "core/coordinate_scan.h"
#include "core/number_text.h"
#include "ui/draw_surface.h"
#include "ui/twips.h"
#include "ui/viewer_pictures.h"

namespace stankopis::ui {

// The list over BlockText, so a million entries cost no more than the rows
// on screen. Rows: the first BlockCount texts, as far as there are texts.
class BlockListModel : public QAbstractListModel {
 public:
  explicit BlockListModel(const core::BlockTable& table, QObject* parent)
      : QAbstractListModel(parent), table_(table) {}

  void Refill(bool empty) {
    beginResetModel();
    rows_ = empty ? 0
                  : static_cast<int>(std::min<std::size_t>(
                        static_cast<std::size_t>(std::max(table_.BlockCount, 0)), table_.BlockText.size()));
    endResetModel();
  }

  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows_; }

  QVariant data(const QModelIndex& index, int role) const override {
    const auto row = static_cast<std::size_t>(index.row());
    if (role != Qt::DisplayRole || !index.isValid() || row >= table_.BlockText.size()) return {};
    return QString::fromUtf8(core::Utf8From1251(table_.BlockText[row]));
  }

 private:
  const core::BlockTable& table_;
  int rows_ = 0;
};

namespace {

constexpr double kWaitSlice = 0.01;  // the delay is read again this often during a wait
const QColor kRed(255, 0, 0);
const QColor kYellow(255, 255, 0);

QFont LabelFont() {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPointSizeF(9.75);
  font.setBold(true);
  return font;
}

QToolButton* PictureButton(QWidget* parent, const char* name, ViewerPicture picture, bool toggle,
                           QRect geometry) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setGeometry(geometry);
  button->setIconSize(QSize(24, 24));
  const QIcon icon = ViewerIcon(picture);
  if (toggle) {
    button->setCheckable(true);
    button->setIcon(icon);
  } else {
    // A command button shows its second picture while held down.
    const QIcon up(icon.pixmap(24, QIcon::Normal, QIcon::Off));
    const QIcon down(icon.pixmap(24, QIcon::Normal, QIcon::On));
    button->setIcon(up);
    QObject::connect(button, &QToolButton::pressed, button, [button, down] { button->setIcon(down); });
    QObject::connect(button, &QToolButton::released, button, [button, up] { button->setIcon(up); });
  }
  return button;
}

}  // namespace

QString NormalisedOffset(const QString& text, bool typing) {
  if (typing) {
    // "-", "-0", "-2." and "10.0" stand while typed, so -0.5 and 10.05 can be
    // typed key by key.
    const bool negative = text.startsWith(QLatin1Char('-'));
    const QString number = negative ? text.mid(1) : text;
    if ((negative && (number.isEmpty() || number == QLatin1String("0"))) ||
        core::IsNumberBeingTyped(number.toStdString()))
      return text;
  }
  const std::string bytes = text.toStdString();
  return QString::fromStdString(core::TrimmedNumberText(core::TextValue(bytes)));
}

ViewerWindow::ViewerWindow(Services& services, core::BlockTable& table, QWidget* parent)
    : QWidget(parent, Qt::Window), services_(services), table_(table) {
  setObjectName(QStringLiteral("viewerWindow"));
  setWindowTitle(QStringLiteral("Проектор"));
  setGeometry(TwipsRect(60, 345, 14805, 11115));
  BuildControls();
  ConnectControls();
}

ViewerWindow::~ViewerWindow() = default;

void ViewerWindow::BuildControls() {
  resetButton_ =
      PictureButton(this, "resetButton", ViewerPicture::Reset, false, TwipsRect(90, 150, 450, 450));
  runToggle_ = PictureButton(this, "runToggle", ViewerPicture::Run, true, TwipsRect(615, 150, 450, 450));
  drawRestButton_ =
      PictureButton(this, "drawRestButton", ViewerPicture::DrawRest, false, TwipsRect(1125, 150, 450, 450));
  stepToggle_ = PictureButton(this, "stepToggle", ViewerPicture::Step, true, TwipsRect(1635, 150, 450, 450));
  resetButton_->setToolTip(QStringLiteral("Сначала"));
  runToggle_->setToolTip(QStringLiteral("Пуск"));
  drawRestButton_->setToolTip(QStringLiteral("До конца"));
  stepToggle_->setToolTip(QStringLiteral("По кадрам"));

  delayScrollBar_ = new QScrollBar(Qt::Horizontal, this);
  delayScrollBar_->setObjectName(QStringLiteral("delayScrollBar"));
  delayScrollBar_->setGeometry(TwipsRect(120, 690, 3090, 285));
  delayScrollBar_->setRange(1, 100);
  delayScrollBar_->setValue(50);

  PlaceLabel(this, "offsetLabel", QStringLiteral("Смещение:"), 120, 1050);
  PlaceLabel(this, "offsetXLabel", QStringLiteral("X"), 135, 1395);
  PlaceLabel(this, "offsetYLabel", QStringLiteral("Y"), 1200, 1395);
  offsetXBox_ = new QLineEdit(QStringLiteral("1000"), this);
  offsetXBox_->setObjectName(QStringLiteral("offsetXBox"));
  offsetXBox_->setGeometry(TwipsRect(315, 1320, 855, 330));
  offsetYBox_ = new QLineEdit(QStringLiteral("1000"), this);
  offsetYBox_->setObjectName(QStringLiteral("offsetYBox"));
  offsetYBox_->setGeometry(TwipsRect(1380, 1320, 855, 330));

  QLabel* blockCaptionLabel = PlaceLabel(this, "blockCaptionLabel", QStringLiteral("Кадр - "), 150, 1965);
  blockCaptionLabel->setFont(LabelFont());
  blockCaptionLabel->adjustSize();
  blockNumberLabel_ = PlaceLabel(this, "blockNumberLabel", QStringLiteral("1"), 1005, 1965);
  blockNumberLabel_->setFont(LabelFont());
  QPalette blue = blockNumberLabel_->palette();
  blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
  blockNumberLabel_->setPalette(blue);
  blockNumberLabel_->adjustSize();

  blockList_ = new QListView(this);
  blockList_->setObjectName(QStringLiteral("blockList"));
  blockList_->setGeometry(TwipsRect(120, 2310, 3255, 11565));
  blockList_->setUniformItemSizes(true);
  blockList_->setSelectionMode(QAbstractItemView::SingleSelection);
  blockList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  model_ = new BlockListModel(table_, this);
  blockList_->setModel(model_);

  refreshButton_ = new QPushButton(QStringLiteral("Обновить"), this);
  refreshButton_->setObjectName(QStringLiteral("refreshButton"));
  refreshButton_->setGeometry(TwipsRect(180, 14055, 1380, 375));
  exitButton_ = new QPushButton(QStringLiteral("Выход"), this);
  exitButton_->setObjectName(QStringLiteral("exitButton"));
  exitButton_->setGeometry(TwipsRect(1740, 14055, 1380, 375));

  drawSurface_ = new DrawSurface(kSurfaceWidth, kSurfaceHeight, this);
  drawSurface_->setObjectName(QStringLiteral("drawSurface"));
  drawSurface_->move(TwipsToPixels(3480), TwipsToPixels(90));
}

void ViewerWindow::ConnectControls() {
  for (QLineEdit* box : {offsetXBox_, offsetYBox_}) {
    connect(box, &QLineEdit::textChanged, this, [this, box] { NormaliseWhileTyping(box); });
    connect(box, &QLineEdit::editingFinished, this, [this, box] { NormaliseOffset(box); });
  }
  connect(resetButton_, &QToolButton::clicked, this, &ViewerWindow::ResetToStart);
  connect(drawRestButton_, &QToolButton::clicked, this, &ViewerWindow::DrawRestAtOnce);
  // toggled, not clicked: the viewer's own releases raise the handlers too.
  connect(runToggle_, &QToolButton::toggled, this, [this] { StartRun(); });
  connect(stepToggle_, &QToolButton::toggled, this, &ViewerWindow::SetStepping);
  connect(refreshButton_, &QPushButton::clicked, this, [this] { DrawPath(); });
  connect(exitButton_, &QPushButton::clicked, this, [this] { close(); });
  connect(delayScrollBar_, &QScrollBar::valueChanged, this, &ViewerWindow::SetBlockDelay);
}

void ViewerWindow::ShowWindow() {
  if (!loaded_) Load();
  showMaximized();
  raise();
  activateWindow();
}

void ViewerWindow::Load() {
  // Controls return to their initial settings without raising their events.
  for (QToolButton* toggle : {stepToggle_, runToggle_}) {
    const QSignalBlocker block(toggle);
    toggle->setChecked(false);
  }
  {
    const QSignalBlocker block(delayScrollBar_);
    delayScrollBar_->setValue(50);
  }
  for (QLineEdit* box : {offsetXBox_, offsetYBox_}) {
    const QSignalBlocker block(box);
    box->setText(QStringLiteral("1000"));
  }
  drawSurface_->Clear();
  loaded_ = true;
  ResetView();
}

void ViewerWindow::Unload() {
  // A run waiting inside an event handler sees the epoch change and ends.
  loaded_ = false;
  running_ = false;
  ++epoch_;
}

void ViewerWindow::closeEvent(QCloseEvent* event) {
  Unload();
  event->accept();
}

void ViewerWindow::ResetView() {
  const double divisor = 2.0 * static_cast<double>(table_.PeakX) + 500.0;
  viewScale_ = divisor == 0.0 ? 1.0f : core::ToSingle(kSurfaceHeight / divisor);
  penX_ = core::WholeNumber(table_.PeakX);
  penY_ = core::WholeNumber(table_.PeakY);
  nextBlock_ = 1;
  ShowBlockNumber();
  model_->Refill(false);
}

void ViewerWindow::ShowBlockNumber() {
  blockNumberLabel_->setText(QString::fromStdString(core::PlainDecimal(nextBlock_)));
  blockNumberLabel_->adjustSize();
}

void ViewerWindow::TableChanged() { model_->Refill(!loaded_); }

void ViewerWindow::StartRun() {
  if (!runToggle_->isChecked() || running_) return;
  waitBetweenBlocks_ = true;
  DrawPath();
}

void ViewerWindow::Release(QToolButton* toggle) { toggle->setChecked(false); }

void ViewerWindow::NormaliseOffsets() {
  NormaliseOffset(offsetXBox_);
  NormaliseOffset(offsetYBox_);
}

void ViewerWindow::DrawBlock(std::size_t row) {
  const float x = table_.BlockX[row], y = table_.BlockY[row], z = table_.BlockZ[row];
  const double penX = penX_, penY = penY_;
  const float endX = core::ToSingle(penX + static_cast<double>(x) * viewScale_);
  const float endY = core::ToSingle(penY + static_cast<double>(y) * viewScale_);
  if (z != 0.0f) {
    if (x != 0.0f || y != 0.0f) drawSurface_->Line(penX, penY, endX, endY, kRed);
    drawSurface_->Point(penX, penY, kRed);
    drawSurface_->Circle(penX, penY, 10.0, kRed);
  } else {
    drawSurface_->Line(penX, penY, endX, endY, kYellow);
  }
  penX_ = core::WholeNumber(static_cast<double>(x) * viewScale_ + penX);
  penY_ = core::WholeNumber(static_cast<double>(y) * viewScale_ + penY);
}

void ViewerWindow::ShowDrawn(std::int32_t block) {
  blockNumberLabel_->setText(QString::fromStdString(core::PlainDecimal(block)));
  blockNumberLabel_->adjustSize();
  const int row = block - 1;
  if (row >= 0 && row < model_->rowCount({})) {
    const QModelIndex index = model_->index(row);
    blockList_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    blockList_->scrollTo(index);
  } else {
    blockList_->selectionModel()->clearSelection();
  }
}

void ViewerWindow::Pause(std::int32_t block) {
  drawSurface_->EndBatch();
  stopAfterBlock_ = stepToggle_->isChecked();
  nextBlock_ = block + 1;
  ShowDrawn(block);
  running_ = false;
  Release(runToggle_);
}

bool ViewerWindow::RunGoesOn(std::uint64_t generation, std::uint64_t epoch) const {
  return loaded_ && epoch_ == epoch && table_.Generation == generation;
}

bool ViewerWindow::WaitBlockDelay(std::uint64_t generation, std::uint64_t epoch) {
  const QPointer<ViewerWindow> self(this);
  const double t0 = services_.Clock();
  for (double now = t0; now < t0 + blockDelay_; now = services_.Clock()) {
    services_.ProcessEventsFor(std::min(kWaitSlice, t0 + blockDelay_ - now));
    if (!self || !RunGoesOn(generation, epoch)) return false;
  }
  return self && RunGoesOn(generation, epoch);
}

void ViewerWindow::DrawPath() {
  if (running_) return;
  NormaliseOffsets();
  if (nextBlock_ > table_.BlockCount) {
    Release(runToggle_);
    return;
  }
  if (nextBlock_ <= 1) {
    nextBlock_ = 1;
    penX_ = core::WholeNumber(static_cast<double>(table_.PeakX) * viewScale_ +
                              core::TextValue(offsetXBox_->text().toStdString()));
    penY_ = core::WholeNumber(static_cast<double>(table_.PeakY) * viewScale_ +
                              core::TextValue(offsetYBox_->text().toStdString()));
    drawSurface_->Clear();
  }
  blockDelay_ = stepToggle_->isChecked() ? 0.0f : core::ToSingle(delayScrollBar_->value() / 100.0);

  // Nothing reads beyond the rows the table holds, whatever its count says.
  const std::int32_t last = static_cast<std::int32_t>(
      std::min<std::size_t>({static_cast<std::size_t>(table_.BlockCount), table_.BlockX.size(),
                             table_.BlockY.size(), table_.BlockZ.size()}));
  const std::uint64_t generation = table_.Generation;
  const std::uint64_t epoch = epoch_;
  running_ = true;
  drawSurface_->BeginBatch();
  for (std::int32_t i = nextBlock_; i <= last; ++i) {
    DrawBlock(static_cast<std::size_t>(i - 1));
    if (stopAfterBlock_ || stepToggle_->isChecked()) return Pause(i);
    if (waitBetweenBlocks_) {
      // Only what is on screen during a wait has to be up to date.
      drawSurface_->EndBatch();
      ShowDrawn(i);
      if (!WaitBlockDelay(generation, epoch)) {
        // Reset and unload have set the viewer's state themselves.
        if (loaded_ && epoch_ == epoch) return Pause(i);
        running_ = false;
        return;
      }
      drawSurface_->BeginBatch();
    }
    if (stopAfterBlock_ || stepToggle_->isChecked()) return Pause(i);
  }
  drawSurface_->EndBatch();
  waitBetweenBlocks_ = true;
  nextBlock_ = table_.BlockCount + 1;
  ShowDrawn(table_.BlockCount);
  running_ = false;
  Release(runToggle_);
}

void ViewerWindow::ResetToStart() {
  ++epoch_;
  running_ = false;
  drawSurface_->Clear();
  Release(runToggle_);
  stopAfterBlock_ = true;
  ResetView();
}

void ViewerWindow::DrawRestAtOnce() {
  waitBetweenBlocks_ = false;
  stopAfterBlock_ = false;
  Release(stepToggle_);
  if (!runToggle_->isChecked()) DrawPath();
}

void ViewerWindow::SetStepping(bool down) { stopAfterBlock_ = down; }

void ViewerWindow::SetBlockDelay(int scrollValue) { blockDelay_ = core::ToSingle(scrollValue / 100.0); }

void ViewerWindow::NormaliseWhileTyping(QLineEdit* box) {
  const QString normal = NormalisedOffset(box->text(), true);
  if (normal != box->text()) box->setText(normal);
}

void ViewerWindow::NormaliseOffset(QLineEdit* box) {
  const QString normal = NormalisedOffset(box->text(), false);
  if (normal != box->text()) box->setText(normal);
}

}  // namespace stankopis::ui
