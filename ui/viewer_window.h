#pragma once
// The toolpath viewer "Проектор": replays the block table as a chain of
// segments, animated, stepped or at once. Modeless; the main window shows it.

#include <QPointF>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "ui/services.h"
#include "ui/viewer_controls.h"

namespace stankopis::core {
struct BlockArc;
struct BlockTable;
class ProgressObserver;
}  // namespace stankopis::core

namespace stankopis::ui {

class BlockListModel;
class DrawSurface;

// Controls by objectName: "resetButton", "runToggle", "drawRestButton",
// "stepToggle", "delayScrollBar", "offsetLabel", "offsetXLabel", "offsetYLabel",
// "offsetXBox", "offsetYBox", "blockCaptionLabel", "blockNumberLabel",
// "blockList", "refreshButton", "exitButton", "drawSurface", "arcsToggle",
// "fitButton", "savePictureButton", "extentsLabel", "nextBlockButton".
//
// On opening, the whole path is drawn dimmed in the fitted view: the replay
// draws over it in its full colours.
//
// The pen moves in program units (Y upward) in double precision; the view
// maps them to the surface's twips only when drawing, so that zooming,
// panning and fitting redraw what has been drawn.
class ViewerWindow : public QWidget {
  Q_OBJECT

 public:
  // Layout size of the surface, in twips; the first view fits the path to it.
  static constexpr int kSurfaceHeight = 14385;
  static constexpr int kSurfaceWidth = 15360;
  static constexpr int kFitMargin = 600;
  // The wheel zooms by this factor a notch.
  static constexpr double kZoomStep = 1.25;

  ViewerWindow(Services& services, core::BlockTable& table, QWidget* parent = nullptr);
  ~ViewerWindow() override;

  // Loads the window when it is not loaded, then shows it maximised and raised.
  void ShowWindow();
  // The main window replaced the table: the list follows it, a run ends.
  void TableChanged();
  // Where the listed lines are read: the source pane's text as it is now.
  void SetListedText(std::function<std::string_view()> text);
  // The lines found anew in that text (while the viewer is loaded).
  void ListLines(core::ProgressObserver* progress = nullptr);
  // The text changed: the list follows it once the events of the change are handled.
  void ListedTextChanged();
  // The program the picture is of: its folder and name start the PNG dialog.
  void SetProgramPath(const QString& path);
  // What the title says of how the path was read (the mode a program
  // without G90/G91 is drawn in, the lines that could not be followed);
  // empty for nothing to say.
  void SetReadingNotice(const QString& notice);

  // How the whole path is shown under the replay.
  static QColor GuideColour(const QColor& colour, const QColor& background);

  bool IsLoaded() const { return loaded_; }

  // Where a point of the program (units, Y upward, from the start point) is
  // drawn, in twips of the surface.
  QPointF SurfacePoint(double x, double y) const {
    return {originX_ + offsetX_ + viewScale_ * x, originY_ + offsetY_ - viewScale_ * y};
  }
  // The view that fits the whole path.
  void FitView();
  void ZoomAt(QPointF twips, double steps);
  void Pan(QPointF twips);

 signals:
  // A list entry was double-clicked: the program line it shows, from 0.
  void LineActivated(std::int64_t line);
  // The whole path, drawn anew (at loading, for a new table or view), has
  // been painted at the window's size.
  void PictureShown();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void ConnectControls();
  void Load();
  void Unload();

  void ResetView();
  bool ResizeComing() const;
  bool DrawsArcs() const;
  void DrawDueGuide();
  void ShowBlockNumber();
  void DrawPath();
  void StartRun();
  void ResetToStart();
  void DrawRestAtOnce();
  void SetStepping(bool down);
  // One block more, whatever the mode; a run under way pauses instead.
  void DrawNextBlock();
  void SetBlockDelay(int scrollValue);
  void NormaliseOffset(QLineEdit* box);
  void NormaliseOffsets();
  // Twips of the surface that are on screen.
  double ShownWidth() const;
  double ShownHeight() const;

  void Release(QToolButton* toggle);
  void DrawBlock(std::size_t row, bool guide = false);
  // The whole path, dimmed, as the ground the replay draws on.
  void DrawGuide();
  // The blocks drawn since the start, again, in the current view.
  void Redraw();
  void MeasureExtents();
  void SetFittedView();
  void ShowExtents();
  void SavePicture();
  const core::BlockArc* ArcOfRow(std::size_t row);
  void ShowDrawn(std::int32_t block);
  void Pause(std::int32_t block);
  // False when the run has to end: the viewer was reset, closed or destroyed,
  // or the table replaced.
  bool WaitBlockDelay(std::uint64_t generation, std::uint64_t epoch);
  bool RunGoesOn(std::uint64_t generation, std::uint64_t epoch) const;

  Services& services_;
  core::BlockTable& table_;
  // The dimmed colours of the guide, mixed once: the ground does not change.
  QColor guideRed_, guideYellow_;
  BlockListModel* model_ = nullptr;

  ViewerControls controls_;

  // The replay's state; it outlives closing and reopening the window.
  std::int32_t nextBlock_ = 0;
  double penX_ = 0.0;
  double penY_ = 0.0;
  double viewScale_ = 0.0;
  // Twips of the start point, before the offset boxes' shift.
  double originX_ = 0.0;
  double originY_ = 0.0;
  // The offset boxes' shift from their first values, read when a run starts
  // from block 1.
  double offsetX_ = 0.0;
  double offsetY_ = 0.0;
  std::int32_t drawnBlocks_ = 0;  // drawn since the start, in order
  std::size_t arcCursor_ = 0;     // into the table's arcs, near the row drawn last
  double minX_ = 0.0, maxX_ = 0.0, minY_ = 0.0, maxY_ = 0.0;
  QString pictureFolder_;
  QString programPath_;
  // The offset boxes' last numbers, put back over a text that is none.
  QString offsetXText_ = QStringLiteral("1000");
  QString offsetYText_ = QStringLiteral("1000");
  float blockDelay_ = 0.0f;
  bool waitBetweenBlocks_ = false;
  bool stopAfterBlock_ = false;

  bool loaded_ = false;
  // The dimmed path is still to be drawn, once the window has its size.
  bool guideDue_ = false;
  // The ground is drawn and its first paint still to be told.
  bool pictureToTell_ = false;
  bool running_ = false;
  bool pauseAsked_ = false;  // "Пуск" pressed again during a run
  bool viewMoved_ = false;   // zoomed or panned: a new size keeps the view
  bool relistAsked_ = false;
  std::uint64_t epoch_ = 0;  // raised by reset and unload to end a run
};

// The offset box's text once it is left: the trimmed NumberText of the
// number typed (a comma read as the point), or nothing when it is no number.
std::optional<QString> NormalisedOffset(const QString& text);

}  // namespace stankopis::ui
