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
#include "ui/viewer_controls.h"

namespace stankopis::ui {

// The list over the program's lines where the source pane holds them, so a
// million entries cost the place of each line and no more than the rows on
// screen. Rows: every line of the program.
class BlockListModel : public QAbstractListModel {
 public:
  explicit BlockListModel(QObject* parent) : QAbstractListModel(parent) {}

  // The function is kept, not its text: Refill and data call it each time, so no view into the
  // pane's text is held between calls.
  void SetText(std::function<std::string_view()> text) { text_ = std::move(text); }

  void Refill(bool empty, core::ProgressObserver* progress = nullptr) {
    beginResetModel();
    starts_.clear();
    if (!empty && text_) starts_ = core::ListedLineStarts(text_(), progress);
    // A list counts its rows in an int.
    if (starts_.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
      starts_.resize(static_cast<std::size_t>(std::numeric_limits<int>::max()));
    endResetModel();
  }

  int rowCount(const QModelIndex& parent) const override {
    // The list is flat: only the invalid root index has rows, an item has none.
    return parent.isValid() ? 0 : static_cast<int>(starts_.size());
  }

  // The list asks for the index of every row each time it lays them out:
  // made here without the model's general checks, which ask for the row and
  // column counts through virtual calls.
  QModelIndex index(int row, int column = 0, const QModelIndex& parent = {}) const override {
    if (row < 0 || column != 0 || parent.isValid() || static_cast<std::size_t>(row) >= starts_.size())
      return {};
    return createIndex(row, column);
  }

  QVariant data(const QModelIndex& index, int role) const override {
    const auto row = static_cast<std::size_t>(index.row());
    if (role != Qt::DisplayRole || !index.isValid() || row >= starts_.size() || !text_) return {};
    // The pane may have changed since the lines were found: what lies there is shown.
    const std::string_view line = core::ListedLine(text_(), starts_, row);
    // fromUtf8 copies the bytes, so the returned text no longer depends on the pane.
    return QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
  }

 private:
  std::function<std::string_view()> text_;
  std::vector<std::size_t> starts_;
};

namespace {

constexpr double kWaitSlice = 0.01;  // the delay is read again this often during a wait
// Arcs are drawn as short chords of about this length; beyond 256 * 4 = 1024 pixels of arc the
// segment limit makes the chords longer instead.
constexpr double kPixelsPerArcSegment = 4.0;
constexpr int kMostArcSegments = 256;
const QColor kRed(255, 0, 0);
const QColor kYellow(255, 255, 0);

}  // namespace

std::optional<QString> NormalisedOffset(const QString& text) {
  const core::TypedNumber number = core::ReadTypedNumber(text.toStdString());
  if (number.status != core::TypedNumber::Status::Number) return std::nullopt;
  return QString::fromStdString(core::TrimmedNumberText(number.value));
}

// Each channel is mixed by itself in whole numbers: 255 over 0 gives 255 / 3 = 85, and a channel
// equal to the ground's stays unchanged.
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
  controls_ = BuildViewerControls(*this, kSurfaceWidth, kSurfaceHeight);
  guideRed_ = GuideColour(kRed, controls_.drawSurface->Background());
  guideYellow_ = GuideColour(kYellow, controls_.drawSurface->Background());
  model_ = new BlockListModel(this);
  controls_.blockList->setModel(model_);
  ConnectControls();
}

ViewerWindow::~ViewerWindow() = default;

void ViewerWindow::ConnectControls() {
  // What is typed stands as typed until the box is left or its number used.
  for (QLineEdit* box : {controls_.offsetXBox, controls_.offsetYBox})
    connect(box, &QLineEdit::editingFinished, this, [this, box] { NormaliseOffset(box); });
  connect(controls_.resetButton, &QToolButton::clicked, this, &ViewerWindow::ResetToStart);
  connect(controls_.drawRestButton, &QToolButton::clicked, this, &ViewerWindow::DrawRestAtOnce);
  // toggled, not clicked: the viewer's own releases raise the handlers too.
  connect(controls_.runToggle, &QToolButton::toggled, this, [this] { StartRun(); });
  // Pressed during a run, up or down, "Пуск" pauses it; the viewer's own
  // releases click nothing.
  connect(controls_.runToggle, &QToolButton::clicked, this, [this] {
    if (running_) pauseAsked_ = true;
  });
  connect(controls_.nextBlockButton, &QToolButton::clicked, this, &ViewerWindow::DrawNextBlock);
  connect(new QShortcut(QKeySequence(Qt::Key_Right), this), &QShortcut::activated, this,
          &ViewerWindow::DrawNextBlock);
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
          [this] { close(); });
  connect(controls_.stepToggle, &QToolButton::toggled, this, &ViewerWindow::SetStepping);
  connect(controls_.refreshButton, &QPushButton::clicked, this, [this] { DrawPath(); });
  connect(controls_.exitButton, &QPushButton::clicked, this, [this] { close(); });
  connect(controls_.delayScrollBar, &QScrollBar::valueChanged, this, &ViewerWindow::SetBlockDelay);
  connect(controls_.blockList, &QListView::doubleClicked, this,
          [this](const QModelIndex& index) { emit LineActivated(index.row()); });
  connect(controls_.drawSurface, &DrawSurface::WheelTurned, this, &ViewerWindow::ZoomAt);
  connect(controls_.drawSurface, &DrawSurface::Dragged, this, &ViewerWindow::Pan);
  connect(controls_.drawSurface, &DrawSurface::Painted, this, [this] {
    if (!pictureToTell_ || guideDue_) return;
    pictureToTell_ = false;
    emit PictureShown();
  });
  connect(controls_.fitButton, &QPushButton::clicked, this, &ViewerWindow::FitView);
  connect(new QShortcut(QKeySequence(Qt::Key_Home), this), &QShortcut::activated, this,
          &ViewerWindow::FitView);
  connect(controls_.arcsToggle, &QToolButton::toggled, this, [this] {
    MeasureExtents();
    ShowExtents();
    Redraw();
  });
  connect(controls_.savePictureButton, &QPushButton::clicked, this, &ViewerWindow::SavePicture);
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
  for (QToolButton* toggle : {controls_.stepToggle, controls_.runToggle}) {
    const QSignalBlocker block(toggle);
    toggle->setChecked(false);
  }
  {
    const QSignalBlocker block(controls_.delayScrollBar);
    controls_.delayScrollBar->setValue(50);
  }
  for (QLineEdit* box : {controls_.offsetXBox, controls_.offsetYBox}) {
    const QSignalBlocker block(box);
    box->setText(QStringLiteral("1000"));
  }
  offsetXText_ = offsetYText_ = QStringLiteral("1000");
  offsetX_ = offsetY_ = 0.0;
  viewMoved_ = false;
  loaded_ = true;
  LayOutViewerControls(controls_, *this, kSurfaceWidth, kSurfaceHeight);
  ResetView();
  ListLines();
}

void ViewerWindow::Unload() {
  // A run waiting inside an event handler sees the epoch change and ends.
  loaded_ = false;
  running_ = false;
  ++epoch_;
  // Empties the list, which stays empty while the window is closed: ListedTextChanged ignores
  // edits until Load sets loaded_ again.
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
    controls_.drawSurface->DropGuide();
  }
  controls_.drawSurface->Clear();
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
  // Cleared first, so that a timer still queued by ListedTextChanged finds its work done and does
  // not list the lines a second time.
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
  return std::min<double>(kSurfaceWidth, controls_.drawSurface->width() / PixelsPerTwip());
}

double ViewerWindow::ShownHeight() const {
  return std::min<double>(kSurfaceHeight, controls_.drawSurface->height() / PixelsPerTwip());
}

void ViewerWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const QSize shown = controls_.drawSurface->size();
  LayOutViewerControls(controls_, *this, kSurfaceWidth, kSurfaceHeight);
  // A view the user has not moved keeps the whole path in what is shown.
  if (!loaded_) return;
  const bool fit = !viewMoved_ && controls_.drawSurface->size() != shown;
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

void ViewerWindow::SetFittedView() {
  const double width = maxX_ - minX_, height = maxY_ - minY_;
  const double shownWidth = ShownWidth(), shownHeight = ShownHeight();
  // Taking no more than a quarter of either side leaves at least half of it for the path, however
  // small the surface gets.
  const double margin = std::min({double(kFitMargin), shownWidth / 4.0, shownHeight / 4.0});
  const double roomX = shownWidth - 2.0 * margin, roomY = shownHeight - 2.0 * margin;
  double scale = shownHeight / 500.0;  // a path without extent: a point
  // The tighter direction decides, so the path keeps its proportions: 100 by 50 in a room of 10000
  // by 8000 gives min(100, 160) = 100. A path that runs along one axis is fitted by that axis
  // alone, which also avoids dividing by zero.
  if (width > 0.0 && height > 0.0)
    scale = std::min(roomX / width, roomY / height);
  else if (width > 0.0)
    scale = roomX / width;
  else if (height > 0.0)
    scale = roomY / height;
  // Extreme extents can push the division to infinity or zero. ZoomAt divides by viewScale_, so it
  // must stay finite and positive.
  if (!std::isfinite(scale) || !(scale > 0.0)) scale = 1.0;
  viewScale_ = scale;
  // Puts the middle of the path in the middle of what is shown: X from 0 to 100 at scale 100 on a
  // width of 12000 gives 6000 - 100 * 50 = 1000. Each bound is halved before adding so that the
  // sum of two huge ones cannot overflow. The sign is turned for Y because SurfacePoint subtracts
  // it.
  originX_ = shownWidth / 2.0 - scale * (minX_ / 2.0 + maxX_ / 2.0);
  originY_ = shownHeight / 2.0 + scale * (minY_ / 2.0 + maxY_ / 2.0);
}

void ViewerWindow::FitView() {
  MeasureExtents();
  ShowExtents();
  SetFittedView();
  // From here on resizeEvent fits the path again by itself, until the next zoom or drag.
  viewMoved_ = false;
  Redraw();
}

void ViewerWindow::ZoomAt(QPointF twips, double steps) {
  const double factor = std::pow(kZoomStep, steps);
  const double scale = std::clamp(viewScale_ * factor, 1e-9, 1e12);
  // At a limit of the clamp the scale no longer changes, and the view is then left alone without a
  // redraw.
  if (!std::isfinite(factor) || scale == viewScale_) return;
  // Reverses SurfacePoint to find the program point under the pointer, then chooses the origin
  // that keeps it there. With origin 1000, no offset and scale 100, the pointer at 3000 is over x
  // = 20; at scale 200 the origin becomes 3000 - 4000 = -1000, and -1000 + 200 * 20 is 3000 again.
  const double x = (twips.x() - originX_ - offsetX_) / viewScale_;
  const double y = (originY_ + offsetY_ - twips.y()) / viewScale_;
  viewScale_ = scale;
  originX_ = twips.x() - offsetX_ - scale * x;
  originY_ = twips.y() - offsetY_ + scale * y;
  viewMoved_ = true;
  Redraw();
}

void ViewerWindow::Pan(QPointF twips) {
  // The drag is a distance in surface twips, so it is added without the scale.
  originX_ += twips.x();
  originY_ += twips.y();
  viewMoved_ = true;
  Redraw();
}

bool ViewerWindow::DrawsArcs() const { return controls_.arcsToggle->isChecked(); }

namespace {

// Whether the angle lies on the arc's sweep.
bool OnSweep(const core::ArcGeometry& g, double angle) {
  constexpr double kTurn = 2.0 * std::numbers::pi;
  // The angle is measured from the arc's start in its direction of travel, which the sign of sweep
  // gives, then brought into one turn. In degrees: start 350, sweep 40 and angle 0 give -350,
  // which becomes 10 and lies within 40.
  double from = g.sweep >= 0.0 ? angle - g.startAngle : g.startAngle - angle;
  from = std::fmod(from, kTurn);
  if (from < 0.0) from += kTurn;
  return from <= std::fabs(g.sweep);
}

}  // namespace

// Adds up the rows' increments as DrawBlock does, but only to find the bounds. They begin at 0, 0,
// where the path starts, so that point is always inside them.
void ViewerWindow::MeasureExtents() {
  // The shortest column limits the rows, and a negative count is taken as 0 before it becomes
  // unsigned.
  const std::size_t rows = std::min<std::size_t>(
      {static_cast<std::size_t>(std::max(table_.blockCount, 0)), table_.blockX.size(), table_.blockY.size()});
  double x = 0.0, y = 0.0;
  minX_ = maxX_ = minY_ = maxY_ = 0.0;
  auto take = [this](double px, double py) {
    // Points that are not finite would spoil the bounds. Once the running position itself is not
    // finite it stays so, and the end points of later rows are left out too.
    if (!std::isfinite(px) || !std::isfinite(py)) return;
    minX_ = std::min(minX_, px);
    maxX_ = std::max(maxX_, px);
    minY_ = std::min(minY_, py);
    maxY_ = std::max(maxY_, py);
  };
  const bool arcs = DrawsArcs();
  // Moves forward only, beside the rows, so blockArcs has to be in rising order of row; an entry
  // out of order would be passed over.
  std::size_t arc = 0;
  const auto& tableArcs = table_.blockArcs;
  for (std::size_t row = 0; row < rows; ++row) {
    const double endX = x + table_.blockX[row], endY = y - table_.blockY[row];
    while (arcs && arc < tableArcs.size() && static_cast<std::size_t>(tableArcs[arc].row) < row) ++arc;
    if (arcs && arc < tableArcs.size() && static_cast<std::size_t>(tableArcs[arc].row) == row) {
      const core::ArcGeometry g = core::ArcOf(x, y, endX, endY, tableArcs[arc]);
      if (g.ok) {
        // Besides its ends, an arc can reach an extreme only at a quarter angle. Half a circle of
        // radius 10 from (10, 0) over the top to (-10, 0) reaches Y 10 at 90 degrees, which
        // neither end shows.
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
  controls_.extentsLabel->setText(QStringLiteral("X: %1 … %2\nY: %3 … %4")
                                      .arg(number(minX_), number(maxX_), number(minY_), number(maxY_)));
  controls_.extentsLabel->adjustSize();
}

void ViewerWindow::ShowBlockNumber() {
  controls_.blockNumberLabel->setText(QString::fromStdString(core::PlainDecimal(nextBlock_)));
  controls_.blockNumberLabel->adjustSize();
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
  if (!controls_.runToggle->isChecked() || running_) return;
  waitBetweenBlocks_ = true;
  DrawPath();
}

// Letting up a button that is down raises its toggled handler before this returns. For stepToggle_
// that is SetStepping, which clears stopAfterBlock_, so a caller that wants another value there
// has to set it afterwards.
void ViewerWindow::Release(QToolButton* toggle) { toggle->setChecked(false); }

void ViewerWindow::NormaliseOffsets() {
  NormaliseOffset(controls_.offsetXBox);
  NormaliseOffset(controls_.offsetYBox);
}

// Finds the arc of a row, or nullptr for a row without one. The cursor stays where the last call
// left it, so rows asked for in order cost hardly a step each; this relies on blockArcs being
// sorted by row. The pointer leads into the table and holds only until its arcs change.
const core::BlockArc* ViewerWindow::ArcOfRow(std::size_t row) {
  const auto& arcs = table_.blockArcs;
  auto rowOf = [&](std::size_t k) { return static_cast<std::size_t>(arcs[k].row); };
  // A binary search replaces the stepping when the table shrank below the cursor, when the row
  // lies behind it, as after a restart, or when the next arc is more than 64 rows short of the
  // row. With arcs at rows 5 and 9 and the cursor on 9, asking for row 5 finds the entry before
  // the cursor at 5 and searches again. The size is tested first, so that no entry past the end is
  // read.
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
  const core::BlockArc* arc = !table_.blockArcs.empty() && DrawsArcs() ? ArcOfRow(row) : nullptr;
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
      controls_.drawSurface->Line(at.x(), at.y(), next.x(), next.y(), colour);
      at = next;
    }
  } else if (z == 0.0f || x != 0.0f || y != 0.0f) {
    controls_.drawSurface->Line(from.x(), from.y(), to.x(), to.y(), colour);
  }
  if (z != 0.0f) {
    controls_.drawSurface->Point(from.x(), from.y(), red);
    controls_.drawSurface->Circle(from.x(), from.y(), 10.0, red);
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
  controls_.drawSurface->DropGuide();
  controls_.drawSurface->Clear();
  controls_.drawSurface->BeginBatch();
  penX_ = penY_ = 0.0;
  for (std::size_t row = 0; row < rows; ++row) DrawBlock(row, /*guide=*/true);
  controls_.drawSurface->EndBatch();
  controls_.drawSurface->KeepAsGuide();
  pictureToTell_ = true;
  penX_ = penX;
  penY_ = penY;
}

void ViewerWindow::Redraw() {
  const std::size_t rows =
      std::min<std::size_t>({static_cast<std::size_t>(std::max(drawnBlocks_, 0)), table_.blockX.size(),
                             table_.blockY.size(), table_.blockZ.size()});
  DrawGuide();
  controls_.drawSurface->Clear();
  penX_ = penY_ = 0.0;
  drawnBlocks_ = 0;
  controls_.drawSurface->BeginBatch();
  for (std::size_t row = 0; row < rows; ++row) DrawBlock(row);
  controls_.drawSurface->EndBatch();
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
  if (!controls_.drawSurface->Image().save(file, "PNG"))
    services_.Message(QStringLiteral("Рисунок не сохранён: ") + file, QStringLiteral("Проектор"),
                      MessageIcon::Warning, MessageButtons::Ok);
}

void ViewerWindow::ShowDrawn(std::int32_t block) {
  controls_.blockNumberLabel->setText(QString::fromStdString(core::PlainDecimal(block)));
  controls_.blockNumberLabel->adjustSize();
  const std::size_t blockRow = static_cast<std::size_t>(std::max(block - 1, 0));
  const std::int64_t line =
      block >= 1 && blockRow < table_.blockLine.size() ? table_.blockLine[blockRow] : -1;
  const int row = line >= 0 && line < model_->rowCount({}) ? static_cast<int>(line) : -1;
  if (row >= 0) {
    const QModelIndex index = model_->index(row);
    controls_.blockList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    controls_.blockList->scrollTo(index);
  } else {
    controls_.blockList->selectionModel()->clearSelection();
  }
}

void ViewerWindow::Pause(std::int32_t block) {
  controls_.drawSurface->EndBatch();
  pauseAsked_ = false;
  stopAfterBlock_ = controls_.stepToggle->isChecked();
  nextBlock_ = block + 1;
  ShowDrawn(block);
  running_ = false;
  Release(controls_.runToggle);
}

// Both numbers are copies taken when the run began. The epoch differs after a close or a reset,
// the generation after a change of the table.
bool ViewerWindow::RunGoesOn(std::uint64_t generation, std::uint64_t epoch) const {
  return loaded_ && epoch_ == epoch && table_.generation == generation;
}

// Waits in short slices with events handled in between, so any handler of the window may have run
// before it returns. The delay is read anew in each round, so moving the scroll bar changes the
// wait already under way. The result is true only if the run may continue.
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
    // Nothing left: this run has ended, and the runs after it wait as after any.
    waitBetweenBlocks_ = true;
    Release(controls_.runToggle);
    return;
  }
  if (nextBlock_ <= 1) {
    nextBlock_ = 1;
    // The boxes move the picture from the fitted place by what they differ from their first 1000.
    const double offsetX = core::TextValue(controls_.offsetXBox->text().toStdString()) - 1000.0;
    const double offsetY = core::TextValue(controls_.offsetYBox->text().toStdString()) - 1000.0;
    const bool moved = offsetX != offsetX_ || offsetY != offsetY_;
    offsetX_ = offsetX;
    offsetY_ = offsetY;
    penX_ = penY_ = 0.0;
    drawnBlocks_ = 0;
    if (moved || guideDue_) DrawGuide();
    controls_.drawSurface->Clear();
  }
  blockDelay_ =
      controls_.stepToggle->isChecked() ? 0.0f : core::ToSingle(controls_.delayScrollBar->value() / 100.0);

  // Nothing reads beyond the rows the table holds, whatever its count says.
  const std::int32_t last = static_cast<std::int32_t>(
      std::min<std::size_t>({static_cast<std::size_t>(table_.blockCount), table_.blockX.size(),
                             table_.blockY.size(), table_.blockZ.size()}));
  const std::uint64_t generation = table_.generation;
  const std::uint64_t epoch = epoch_;
  running_ = true;
  controls_.drawSurface->BeginBatch();
  for (std::int32_t i = nextBlock_; i <= last; ++i) {
    DrawBlock(static_cast<std::size_t>(i - 1));
    if (stopAfterBlock_ || controls_.stepToggle->isChecked() || pauseAsked_) return Pause(i);
    if (waitBetweenBlocks_) {
      // Only what is on screen during a wait has to be up to date.
      controls_.drawSurface->EndBatch();
      ShowDrawn(i);
      if (!WaitBlockDelay(generation, epoch)) {
        // Reset and unload have set the viewer's state themselves.
        if (loaded_ && epoch_ == epoch) return Pause(i);
        running_ = false;
        return;
      }
      controls_.drawSurface->BeginBatch();
    }
    if (stopAfterBlock_ || controls_.stepToggle->isChecked() || pauseAsked_) return Pause(i);
  }
  controls_.drawSurface->EndBatch();
  waitBetweenBlocks_ = true;
  nextBlock_ = table_.blockCount + 1;
  ShowDrawn(table_.blockCount);
  running_ = false;
  Release(controls_.runToggle);
}

void ViewerWindow::ResetToStart() {
  ++epoch_;
  running_ = false;
  controls_.drawSurface->Clear();
  Release(controls_.runToggle);
  stopAfterBlock_ = true;
  ResetView();
}

void ViewerWindow::DrawRestAtOnce() {
  waitBetweenBlocks_ = false;
  stopAfterBlock_ = false;
  Release(controls_.stepToggle);
  if (!controls_.runToggle->isChecked()) DrawPath();
}

void ViewerWindow::SetStepping(bool down) { stopAfterBlock_ = down; }

// During a run this acts as a pause. Otherwise it borrows stopAfterBlock_ for one call of
// DrawPath, which then draws a single block and leaves through Pause.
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

// The bar's 1 to 100 become delays of 0.01 to 1; a run that is waiting takes the new value at its
// next slice.
void ViewerWindow::SetBlockDelay(int scrollValue) { blockDelay_ = core::ToSingle(scrollValue / 100.0); }

void ViewerWindow::NormaliseOffset(QLineEdit* box) {
  QString& last = box == controls_.offsetXBox ? offsetXText_ : offsetYText_;
  // A text that is no number gives way to the box's last number.
  const QString normal = NormalisedOffset(box->text()).value_or(last);
  last = normal;
  if (normal != box->text()) box->setText(normal);
}

}  // namespace stankopis::ui
