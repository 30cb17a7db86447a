#include "ui/viewer_window.h"

#include <QAbstractListModel>
#include <QCloseEvent>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/moves/arc_geometry.h"
#include "core/operations/coordinate_scan.h"
#include "core/text/code_page.h"
#include "core/text/number_text.h"
#include "ui/draw_surface.h"
#include "ui/twips.h"
#include "ui/viewer_pictures.h"

namespace stankopis::ui {

// The list over the program's lines where the source pane holds them, so a
// million entries cost the place of each line and no more than the rows on
// screen. Rows: every line of the program.
class BlockListModel : public QAbstractListModel {
 public:
  explicit BlockListModel(QObject* parent) : QAbstractListModel(parent) {}

  void SetText(std::function<std::string_view()> text) { text_ = std::move(text); }

  void Refill(bool empty, core::ProgressObserver* progress = nullptr) {
    beginResetModel();
    starts_.clear();
    if (!empty && text_) starts_ = core::ListedLineStarts(text_(), progress);
    if (starts_.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
      starts_.resize(static_cast<std::size_t>(std::numeric_limits<int>::max()));
    std::vector<std::size_t>(starts_).swap(starts_);
    endResetModel();
  }

  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(starts_.size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    const auto row = static_cast<std::size_t>(index.row());
    if (role != Qt::DisplayRole || !index.isValid() || row >= starts_.size() || !text_) return {};
    // The pane may have changed since the lines were found: what lies there is shown.
    const std::string_view line = core::ListedLine(text_(), starts_, row);
    return QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
  }

 private:
  std::function<std::string_view()> text_;
  std::vector<std::size_t> starts_;
};

namespace {

constexpr double kWaitSlice = 0.01;  // the delay is read again this often during a wait
constexpr double kPixelsPerArcSegment = 4.0;
constexpr int kMostArcSegments = 256;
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

QPushButton* NamedButton(QWidget* parent, const char* name, const QString& text, const QString& tip,
                         QRect geometry) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QLatin1String(name));
  if (!tip.isEmpty()) button->setToolTip(tip);
  button->setGeometry(geometry);
  return button;
}

}  // namespace

std::optional<QString> NormalisedOffset(const QString& text) {
  const core::TypedNumber number = core::ReadTypedNumber(text.toStdString());
  if (number.status != core::TypedNumber::Status::Number) return std::nullopt;
  return QString::fromStdString(core::TrimmedNumberText(number.value));
}

QColor ViewerWindow::GuideColour(const QColor& colour, const QColor& background) {
  // A third of the colour over the ground: seen, and plainly not yet replayed.
  auto mix = [](int c, int g) { return (c + 2 * g) / 3; };
  return QColor(mix(colour.red(), background.red()), mix(colour.green(), background.green()),
                mix(colour.blue(), background.blue()));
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
  // In the order of the focus chain: the pictures, the offsets, the list,
  // the bottom rows with the surface among them, then the fifth picture.
  BuildRunButtons();
  BuildOffsetBoxes();
  BuildBlockList();
  refreshButton_ =
      NamedButton(this, "refreshButton", QStringLiteral("Обновить"), {}, TwipsRect(180, 14055, 1380, 375));
  exitButton_ =
      NamedButton(this, "exitButton", QStringLiteral("Выход"), {}, TwipsRect(1740, 14055, 1380, 375));
  drawSurface_ = new DrawSurface(kSurfaceWidth, kSurfaceHeight, this);
  guideRed_ = GuideColour(kRed, drawSurface_->Background());
  guideYellow_ = GuideColour(kYellow, drawSurface_->Background());
  drawSurface_->setObjectName(QStringLiteral("drawSurface"));
  drawSurface_->move(TwipsToPixels(3480), TwipsToPixels(90));
  BuildViewButtons();
  // Fifth in the row of pictures, named by its tool tip as the others are.
  nextBlockButton_ = new QToolButton(this);
  nextBlockButton_->setObjectName(QStringLiteral("nextBlockButton"));
  nextBlockButton_->setArrowType(Qt::RightArrow);
  nextBlockButton_->setToolTip(QStringLiteral("Следующий кадр"));
  nextBlockButton_->setGeometry(TwipsRect(2145, 150, 450, 450));
}

void ViewerWindow::BuildRunButtons() {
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
}

void ViewerWindow::BuildOffsetBoxes() {
  PlaceLabel(this, "offsetLabel", QStringLiteral("Смещение:"), 120, 1050);
  PlaceLabel(this, "offsetXLabel", QStringLiteral("X"), 135, 1395);
  PlaceLabel(this, "offsetYLabel", QStringLiteral("Y"), 1200, 1395);
  offsetXBox_ = new QLineEdit(QStringLiteral("1000"), this);
  offsetXBox_->setObjectName(QStringLiteral("offsetXBox"));
  offsetXBox_->setGeometry(TwipsRect(315, 1320, 855, 330));
  offsetYBox_ = new QLineEdit(QStringLiteral("1000"), this);
  offsetYBox_->setObjectName(QStringLiteral("offsetYBox"));
  offsetYBox_->setGeometry(TwipsRect(1380, 1320, 855, 330));
}

void ViewerWindow::BuildBlockList() {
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
  model_ = new BlockListModel(this);
  blockList_->setModel(model_);
}

void ViewerWindow::BuildViewButtons() {
  arcsToggle_ = new QToolButton(this);
  arcsToggle_->setObjectName(QStringLiteral("arcsToggle"));
  arcsToggle_->setText(QStringLiteral("Дуги"));
  arcsToggle_->setToolTip(QStringLiteral("G02/G03 дугами, а не хордами"));
  arcsToggle_->setCheckable(true);
  arcsToggle_->setChecked(true);
  arcsToggle_->setGeometry(TwipsRect(180, 14520, 900, 375));
  fitButton_ = NamedButton(this, "fitButton", QStringLiteral("Вписать"),
                           QStringLiteral("Весь путь в окне (Home)"), TwipsRect(1140, 14520, 900, 375));
  savePictureButton_ =
      NamedButton(this, "savePictureButton", QStringLiteral("Сохранить"),
                  QStringLiteral("Сохранить рисунок в PNG (Ctrl+S)"), TwipsRect(2100, 14520, 1200, 375));
  extentsLabel_ = PlaceLabel(this, "extentsLabel", QString(), 180, 14985);
}

void ViewerWindow::ConnectControls() {
  // What is typed stands as typed until the box is left or its number used.
  for (QLineEdit* box : {offsetXBox_, offsetYBox_})
    connect(box, &QLineEdit::editingFinished, this, [this, box] { NormaliseOffset(box); });
  connect(resetButton_, &QToolButton::clicked, this, &ViewerWindow::ResetToStart);
  connect(drawRestButton_, &QToolButton::clicked, this, &ViewerWindow::DrawRestAtOnce);
  // toggled, not clicked: the viewer's own releases raise the handlers too.
  connect(runToggle_, &QToolButton::toggled, this, [this] { StartRun(); });
  // Pressed during a run, up or down, "Пуск" pauses it; the viewer's own
  // releases click nothing.
  connect(runToggle_, &QToolButton::clicked, this, [this] {
    if (running_) pauseAsked_ = true;
  });
  connect(nextBlockButton_, &QToolButton::clicked, this, &ViewerWindow::DrawNextBlock);
  connect(new QShortcut(QKeySequence(Qt::Key_Right), this), &QShortcut::activated, this,
          &ViewerWindow::DrawNextBlock);
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
          [this] { close(); });
  connect(stepToggle_, &QToolButton::toggled, this, &ViewerWindow::SetStepping);
  connect(refreshButton_, &QPushButton::clicked, this, [this] { DrawPath(); });
  connect(exitButton_, &QPushButton::clicked, this, [this] { close(); });
  connect(delayScrollBar_, &QScrollBar::valueChanged, this, &ViewerWindow::SetBlockDelay);
  connect(blockList_, &QListView::doubleClicked, this,
          [this](const QModelIndex& index) { emit LineActivated(index.row()); });
  connect(drawSurface_, &DrawSurface::WheelTurned, this, &ViewerWindow::ZoomAt);
  connect(drawSurface_, &DrawSurface::Dragged, this, &ViewerWindow::Pan);
  connect(fitButton_, &QPushButton::clicked, this, &ViewerWindow::FitView);
  connect(new QShortcut(QKeySequence(Qt::Key_Home), this), &QShortcut::activated, this,
          &ViewerWindow::FitView);
  connect(arcsToggle_, &QToolButton::toggled, this, [this] {
    MeasureExtents();
    ShowExtents();
    Redraw();
  });
  connect(savePictureButton_, &QPushButton::clicked, this, &ViewerWindow::SavePicture);
  connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this), &QShortcut::activated, this,
          &ViewerWindow::SavePicture);
}

void ViewerWindow::ShowWindow() {
  // Laid out and fitted at the size it is shown at, not at a size it never has.
  if (!loaded_ && !isVisible())
    if (const QScreen* shown = screen()) resize(shown->availableGeometry().size());
  if (!loaded_) Load();
  showMaximized();
  raise();
  activateWindow();
  if (guideDue_ && !ResizeComing()) Redraw();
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
  offsetXText_ = offsetYText_ = QStringLiteral("1000");
  offsetX_ = offsetY_ = 0.0;
  viewMoved_ = false;
  loaded_ = true;
  LayOut();
  ResetView();
  ListLines();
}

void ViewerWindow::Unload() {
  // A run waiting inside an event handler sees the epoch change and ends.
  loaded_ = false;
  running_ = false;
  ++epoch_;
  model_->Refill(true);
}

void ViewerWindow::closeEvent(QCloseEvent* event) {
  Unload();
  event->accept();
}

void ViewerWindow::ResetView() {
  MeasureExtents();
  SetFittedView();
  viewMoved_ = false;
  penX_ = penY_ = 0.0;
  drawnBlocks_ = 0;
  nextBlock_ = 1;
  ShowBlockNumber();
  ShowExtents();
  // A window not yet shown has not its final size: its ground waits for it,
  // so that a path of a million blocks is drawn once at the opening.
  if (isVisible()) {
    DrawGuide();
  } else {
    guideDue_ = true;
    drawSurface_->DropGuide();
  }
  drawSurface_->Clear();
}

void ViewerWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // After the events of being shown, the resize to the final size among them.
  if (guideDue_)
    QTimer::singleShot(0, this, [this] {
      if (guideDue_ && !ResizeComing()) Redraw();
    });
}

void ViewerWindow::DrawDueGuide() {
  // Asked to draw before the window has settled: the ground cannot wait.
  if (guideDue_) Redraw();
}

void ViewerWindow::SetListedText(std::function<std::string_view()> text) { model_->SetText(std::move(text)); }

void ViewerWindow::ListLines(core::ProgressObserver* progress) {
  relistAsked_ = false;
  model_->Refill(!loaded_, progress);
}

void ViewerWindow::ListedTextChanged() {
  if (!loaded_ || relistAsked_) return;
  relistAsked_ = true;
  // Once for all the changes of one edit, after them.
  QTimer::singleShot(0, this, [this] {
    if (relistAsked_) ListLines();
  });
}

void ViewerWindow::SetProgramPath(const QString& path) { programPath_ = path; }

double ViewerWindow::ShownWidth() const {
  return std::min<double>(kSurfaceWidth, drawSurface_->width() / PixelsPerTwip());
}

double ViewerWindow::ShownHeight() const {
  return std::min<double>(kSurfaceHeight, drawSurface_->height() / PixelsPerTwip());
}

void ViewerWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const QSize shown = drawSurface_->size();
  LayOut();
  // A view the user has not moved keeps the whole path in what is shown.
  if (!loaded_) return;
  const bool fit = !viewMoved_ && drawSurface_->size() != shown;
  if (fit) SetFittedView();
  // While the window is being shown its sizes pass by: the ground waits for the last.
  if (guideDue_ ? !ResizeComing() : fit) Redraw();
}

bool ViewerWindow::ResizeComing() const {
  // The window system has given the window a size its widget has not yet
  // been told of (a maximised window's, after the size it was shown at).
  const QWindow* window = windowHandle();
  return window && window->geometry().size() != size();
}

void ViewerWindow::LayOut() {
  // The table's places hold while the window is tall enough; below that the
  // bottom rows move up with the window's edge, the list gives up its height
  // and the surface is cut at the edge, so that every control stays on screen.
  constexpr int kMargin = 4;
  const int designBottom =
      std::max(TwipsToPixels(14985) + extentsLabel_->height(), TwipsToPixels(14520 + 375));
  const int shift = std::max(0, designBottom + kMargin - height());
  const int listTop = TwipsToPixels(2310);
  const int rowHeight = blockList_->fontMetrics().height() + 2;
  const int listHeight = std::max(3 * rowHeight, TwipsToPixels(11565) - shift);
  const int up = TwipsToPixels(11565) - listHeight;
  blockList_->setGeometry(TwipsToPixels(120), listTop, TwipsToPixels(3255), listHeight);
  const struct {
    QWidget* widget;
    int left, top, width, height;
  } bottom[] = {
      {refreshButton_, 180, 14055, 1380, 375},      {exitButton_, 1740, 14055, 1380, 375},
      {arcsToggle_, 180, 14520, 900, 375},          {fitButton_, 1140, 14520, 900, 375},
      {savePictureButton_, 2100, 14520, 1200, 375},
  };
  for (const auto& b : bottom) {
    QRect place = TwipsRect(b.left, b.top, b.width, b.height);
    place.translate(0, -up);
    b.widget->setGeometry(place);
  }
  extentsLabel_->move(TwipsToPixels(180), TwipsToPixels(14985) - up);
  const QPoint corner(TwipsToPixels(3480), TwipsToPixels(90));
  drawSurface_->setGeometry(corner.x(), corner.y(),
                            std::clamp(width() - corner.x() - kMargin, 1, TwipsToPixels(kSurfaceWidth)),
                            std::clamp(height() - corner.y() - kMargin, 1, TwipsToPixels(kSurfaceHeight)));
}

void ViewerWindow::SetFittedView() {
  const double width = maxX_ - minX_, height = maxY_ - minY_;
  const double shownWidth = ShownWidth(), shownHeight = ShownHeight();
  const double margin = std::min({double(kFitMargin), shownWidth / 4.0, shownHeight / 4.0});
  const double roomX = shownWidth - 2.0 * margin, roomY = shownHeight - 2.0 * margin;
  double scale = shownHeight / 500.0;  // a path without extent: a point
  if (width > 0.0 && height > 0.0)
    scale = std::min(roomX / width, roomY / height);
  else if (width > 0.0)
    scale = roomX / width;
  else if (height > 0.0)
    scale = roomY / height;
  if (!std::isfinite(scale) || !(scale > 0.0)) scale = 1.0;
  viewScale_ = scale;
  originX_ = shownWidth / 2.0 - scale * (minX_ / 2.0 + maxX_ / 2.0);
  originY_ = shownHeight / 2.0 + scale * (minY_ / 2.0 + maxY_ / 2.0);
}

void ViewerWindow::FitView() {
  MeasureExtents();
  ShowExtents();
  SetFittedView();
  viewMoved_ = false;
  Redraw();
}

QPointF ViewerWindow::SurfacePoint(double x, double y) const {
  return {originX_ + offsetX_ + viewScale_ * x, originY_ + offsetY_ - viewScale_ * y};
}

void ViewerWindow::ZoomAt(QPointF twips, double steps) {
  const double factor = std::pow(kZoomStep, steps);
  const double scale = std::clamp(viewScale_ * factor, 1e-9, 1e12);
  if (!std::isfinite(factor) || scale == viewScale_) return;
  const double x = (twips.x() - originX_ - offsetX_) / viewScale_;
  const double y = (originY_ + offsetY_ - twips.y()) / viewScale_;
  viewScale_ = scale;
  originX_ = twips.x() - offsetX_ - scale * x;
  originY_ = twips.y() - offsetY_ + scale * y;
  viewMoved_ = true;
  Redraw();
}

void ViewerWindow::Pan(QPointF twips) {
  originX_ += twips.x();
  originY_ += twips.y();
  viewMoved_ = true;
  Redraw();
}

bool ViewerWindow::DrawsArcs() const { return arcsToggle_->isChecked(); }

namespace {

// Whether the angle lies on the arc's sweep.
bool OnSweep(const core::ArcGeometry& g, double angle) {
  constexpr double kTurn = 2.0 * std::numbers::pi;
  double from = g.sweep >= 0.0 ? angle - g.startAngle : g.startAngle - angle;
  from = std::fmod(from, kTurn);
  if (from < 0.0) from += kTurn;
  return from <= std::fabs(g.sweep);
}

}  // namespace

void ViewerWindow::MeasureExtents() {
  const std::size_t rows = std::min<std::size_t>(
      {static_cast<std::size_t>(std::max(table_.blockCount, 0)), table_.blockX.size(), table_.blockY.size()});
  double x = 0.0, y = 0.0;
  minX_ = maxX_ = minY_ = maxY_ = 0.0;
  auto take = [this](double px, double py) {
    if (!std::isfinite(px) || !std::isfinite(py)) return;
    minX_ = std::min(minX_, px);
    maxX_ = std::max(maxX_, px);
    minY_ = std::min(minY_, py);
    maxY_ = std::max(maxY_, py);
  };
  const bool arcs = DrawsArcs();
  std::size_t arc = 0;
  const auto& tableArcs = table_.blockArcs;
  for (std::size_t row = 0; row < rows; ++row) {
    const double endX = x + table_.blockX[row], endY = y - table_.blockY[row];
    while (arcs && arc < tableArcs.size() && static_cast<std::size_t>(tableArcs[arc].row) < row) ++arc;
    if (arcs && arc < tableArcs.size() && static_cast<std::size_t>(tableArcs[arc].row) == row) {
      const core::ArcGeometry g = core::ArcOf(x, y, endX, endY, tableArcs[arc]);
      if (g.ok) {
        for (int quarter = 0; quarter < 4; ++quarter) {
          const double angle = quarter * std::numbers::pi / 2.0;
          if (OnSweep(g, angle))
            take(g.centreX + g.radius * std::cos(angle), g.centreY + g.radius * std::sin(angle));
        }
      }
    }
    take(endX, endY);
    x = endX;
    y = endY;
  }
}

void ViewerWindow::ShowExtents() {
  auto number = [](double v) {
    return QString::fromStdString(core::TrimmedNumberText(core::RoundDecimals(v, 4)));
  };
  extentsLabel_->setText(QStringLiteral("X: %1 … %2\nY: %3 … %4")
                             .arg(number(minX_), number(maxX_), number(minY_), number(maxY_)));
  extentsLabel_->adjustSize();
}

void ViewerWindow::ShowBlockNumber() {
  blockNumberLabel_->setText(QString::fromStdString(core::PlainDecimal(nextBlock_)));
  blockNumberLabel_->adjustSize();
}

void ViewerWindow::SetReadingNotice(const QString& notice) {
  setWindowTitle(notice.isEmpty() ? QStringLiteral("Проектор") : QStringLiteral("Проектор — ") + notice);
}

void ViewerWindow::TableChanged() {
  // A viewer not loaded measures the table when it is loaded.
  if (!loaded_) return;
  MeasureExtents();
  ShowExtents();
  // The ground under the replay shows the new path (Redraw draws it first);
  // what was replayed stays.
  if (!running_) Redraw();
}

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

const core::BlockArc* ViewerWindow::ArcOfRow(std::size_t row) {
  const auto& arcs = table_.blockArcs;
  auto rowOf = [&](std::size_t k) { return static_cast<std::size_t>(arcs[k].row); };
  if (arcCursor_ > arcs.size() || (arcCursor_ > 0 && rowOf(arcCursor_ - 1) >= row) ||
      (arcCursor_ < arcs.size() && rowOf(arcCursor_) + 64 < row)) {
    arcCursor_ = static_cast<std::size_t>(std::lower_bound(arcs.begin(), arcs.end(), row,
                                                           [](const core::BlockArc& arc, std::size_t r) {
                                                             return static_cast<std::size_t>(arc.row) < r;
                                                           }) -
                                          arcs.begin());
  }
  while (arcCursor_ < arcs.size() && rowOf(arcCursor_) < row) ++arcCursor_;
  return arcCursor_ < arcs.size() && rowOf(arcCursor_) == row ? &arcs[arcCursor_] : nullptr;
}

void ViewerWindow::DrawBlock(std::size_t row, bool guide) {
  const float x = table_.blockX[row], y = table_.blockY[row], z = table_.blockZ[row];
  // blockY holds the Y increment times -1.
  const double endX = penX_ + static_cast<double>(x), endY = penY_ - static_cast<double>(y);
  const QColor& red = guide ? guideRed_ : kRed;
  const QColor& colour = z != 0.0f ? red : guide ? guideYellow_ : kYellow;
  const QPointF from = SurfacePoint(penX_, penY_);
  const QPointF to = SurfacePoint(endX, endY);
  const core::BlockArc* arc = DrawsArcs() ? ArcOfRow(row) : nullptr;
  if (arc != nullptr) {
    // An arc that spans less than two pixels looks the same as its chord.
    const double span = std::max({std::fabs(static_cast<double>(x)), std::fabs(static_cast<double>(y)),
                                  2.0 * std::fabs(arc->i), 2.0 * std::fabs(arc->j), 2.0 * std::fabs(arc->r)});
    if (span * viewScale_ * PixelsPerTwip() < 2.0) arc = nullptr;
  }
  const core::ArcGeometry g = arc ? core::ArcOf(penX_, penY_, endX, endY, *arc) : core::ArcGeometry{};
  if (g.ok) {
    const double lengthPixels = std::fabs(g.sweep) * g.radius * viewScale_ * PixelsPerTwip();
    const int segments = static_cast<int>(
        std::clamp(std::ceil(lengthPixels / kPixelsPerArcSegment), 1.0, double(kMostArcSegments)));
    // The radius turned step by step: one sine and cosine an arc, not a segment.
    const double step = g.sweep / segments;
    const double turnCos = std::cos(step), turnSin = std::sin(step);
    double rx = g.radius * std::cos(g.startAngle), ry = g.radius * std::sin(g.startAngle);
    QPointF at = from;
    for (int k = 1; k <= segments; ++k) {
      const double nx = rx * turnCos - ry * turnSin;
      ry = rx * turnSin + ry * turnCos;
      rx = nx;
      const QPointF next = k == segments ? to : SurfacePoint(g.centreX + rx, g.centreY + ry);
      drawSurface_->Line(at.x(), at.y(), next.x(), next.y(), colour);
      at = next;
    }
  } else if (z == 0.0f || x != 0.0f || y != 0.0f) {
    drawSurface_->Line(from.x(), from.y(), to.x(), to.y(), colour);
  }
  if (z != 0.0f) {
    drawSurface_->Point(from.x(), from.y(), red);
    drawSurface_->Circle(from.x(), from.y(), 10.0, red);
  }
  penX_ = endX;
  penY_ = endY;
  if (!guide) ++drawnBlocks_;
}

void ViewerWindow::DrawGuide() {
  guideDue_ = false;
  const std::size_t rows =
      std::min<std::size_t>({static_cast<std::size_t>(std::max(table_.blockCount, 0)), table_.blockX.size(),
                             table_.blockY.size(), table_.blockZ.size()});
  const double penX = penX_, penY = penY_;
  drawSurface_->DropGuide();
  drawSurface_->Clear();
  drawSurface_->BeginBatch();
  penX_ = penY_ = 0.0;
  for (std::size_t row = 0; row < rows; ++row) DrawBlock(row, /*guide=*/true);
  drawSurface_->EndBatch();
  drawSurface_->KeepAsGuide();
  penX_ = penX;
  penY_ = penY;
}

void ViewerWindow::Redraw() {
  const std::size_t rows =
      std::min<std::size_t>({static_cast<std::size_t>(std::max(drawnBlocks_, 0)), table_.blockX.size(),
                             table_.blockY.size(), table_.blockZ.size()});
  DrawGuide();
  drawSurface_->Clear();
  penX_ = penY_ = 0.0;
  drawnBlocks_ = 0;
  drawSurface_->BeginBatch();
  for (std::size_t row = 0; row < rows; ++row) DrawBlock(row);
  drawSurface_->EndBatch();
}

void ViewerWindow::SavePicture() {
  DrawDueGuide();
  FileDialogState dialog;
  // Beside the program, named after it, until the user picks another folder.
  const QFileInfo program(programPath_);
  const QString name = (programPath_.isEmpty() ? QStringLiteral("рисунок") : program.completeBaseName()) +
                       QStringLiteral(".png");
  const QString folder = !pictureFolder_.isEmpty() ? pictureFolder_
                         : programPath_.isEmpty()  ? QString()
                                                   : program.absolutePath();
  dialog.fileName = folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
  dialog.filter = QStringLiteral("Рисунки PNG (*.png)|*.png");
  dialog.cancelError = true;
  if (services_.ShowFileDialog(dialog, FileDialogKind::Save) != files::FailureNumber::None) return;
  QString file = dialog.fileName;
  if (!file.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) file += QLatin1String(".png");
  pictureFolder_ = file.left(file.lastIndexOf(QLatin1Char('/')));
  if (!drawSurface_->Image().save(file, "PNG"))
    services_.Message(QStringLiteral("Рисунок не сохранён: ") + file, QStringLiteral("Проектор"),
                      MessageIcon::Warning, MessageButtons::Ok);
}

void ViewerWindow::ShowDrawn(std::int32_t block) {
  blockNumberLabel_->setText(QString::fromStdString(core::PlainDecimal(block)));
  blockNumberLabel_->adjustSize();
  const std::size_t blockRow = static_cast<std::size_t>(std::max(block - 1, 0));
  const std::int64_t line =
      block >= 1 && blockRow < table_.blockLine.size() ? table_.blockLine[blockRow] : -1;
  const int row = line >= 0 && line < model_->rowCount({}) ? static_cast<int>(line) : -1;
  if (row >= 0) {
    const QModelIndex index = model_->index(row);
    blockList_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    blockList_->scrollTo(index);
  } else {
    blockList_->selectionModel()->clearSelection();
  }
}

void ViewerWindow::Pause(std::int32_t block) {
  drawSurface_->EndBatch();
  pauseAsked_ = false;
  stopAfterBlock_ = stepToggle_->isChecked();
  nextBlock_ = block + 1;
  ShowDrawn(block);
  running_ = false;
  Release(runToggle_);
}

bool ViewerWindow::RunGoesOn(std::uint64_t generation, std::uint64_t epoch) const {
  return loaded_ && epoch_ == epoch && table_.generation == generation;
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
  pauseAsked_ = false;
  NormaliseOffsets();
  if (nextBlock_ > table_.blockCount) {
    Release(runToggle_);
    return;
  }
  if (nextBlock_ <= 1) {
    nextBlock_ = 1;
    // The boxes move the picture from the fitted place by what they differ from their first 1000.
    const double offsetX = core::TextValue(offsetXBox_->text().toStdString()) - 1000.0;
    const double offsetY = core::TextValue(offsetYBox_->text().toStdString()) - 1000.0;
    const bool moved = offsetX != offsetX_ || offsetY != offsetY_;
    offsetX_ = offsetX;
    offsetY_ = offsetY;
    penX_ = penY_ = 0.0;
    drawnBlocks_ = 0;
    if (moved || guideDue_) DrawGuide();
    drawSurface_->Clear();
  }
  blockDelay_ = stepToggle_->isChecked() ? 0.0f : core::ToSingle(delayScrollBar_->value() / 100.0);

  // Nothing reads beyond the rows the table holds, whatever its count says.
  const std::int32_t last = static_cast<std::int32_t>(
      std::min<std::size_t>({static_cast<std::size_t>(table_.blockCount), table_.blockX.size(),
                             table_.blockY.size(), table_.blockZ.size()}));
  const std::uint64_t generation = table_.generation;
  const std::uint64_t epoch = epoch_;
  running_ = true;
  drawSurface_->BeginBatch();
  for (std::int32_t i = nextBlock_; i <= last; ++i) {
    DrawBlock(static_cast<std::size_t>(i - 1));
    if (stopAfterBlock_ || stepToggle_->isChecked() || pauseAsked_) return Pause(i);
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
    if (stopAfterBlock_ || stepToggle_->isChecked() || pauseAsked_) return Pause(i);
  }
  drawSurface_->EndBatch();
  waitBetweenBlocks_ = true;
  nextBlock_ = table_.blockCount + 1;
  ShowDrawn(table_.blockCount);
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

void ViewerWindow::DrawNextBlock() {
  if (!loaded_) return;
  if (running_) {
    pauseAsked_ = true;
    return;
  }
  const bool stop = stopAfterBlock_;
  const std::int32_t next = nextBlock_;
  stopAfterBlock_ = true;
  DrawPath();
  // Nothing was drawn: the viewer is as it was.
  if (nextBlock_ == next) stopAfterBlock_ = stop;
}

void ViewerWindow::SetBlockDelay(int scrollValue) { blockDelay_ = core::ToSingle(scrollValue / 100.0); }

void ViewerWindow::NormaliseOffset(QLineEdit* box) {
  QString& last = box == offsetXBox_ ? offsetXText_ : offsetYText_;
  // A text that is no number gives way to the box's last number.
  const QString normal = NormalisedOffset(box->text()).value_or(last);
  last = normal;
  if (normal != box->text()) box->setText(normal);
}

}  // namespace stankopis::ui
