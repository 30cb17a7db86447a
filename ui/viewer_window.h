#pragma once
// The toolpath viewer "Проектор": replays the block table as a chain of
// segments, animated, stepped or at once. Modeless; the main window shows it.

#include <QWidget>
#include <cstdint>

#include "ui/services.h"

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QScrollBar;
class QToolButton;

namespace stankopis::core {
struct BlockTable;
}

namespace stankopis::ui {

class BlockListModel;
class DrawSurface;

// Controls by objectName: "resetButton", "runToggle", "drawRestButton",
// "stepToggle", "delayScrollBar", "offsetLabel", "offsetXLabel", "offsetYLabel",
// "offsetXBox", "offsetYBox", "blockCaptionLabel", "blockNumberLabel",
// "blockList", "refreshButton", "exitButton", "drawSurface".
class ViewerWindow : public QWidget {
  Q_OBJECT

 public:
  // Layout height of the surface, in twips; the scale fits the path to it.
  static constexpr int kSurfaceHeight = 14385;
  static constexpr int kSurfaceWidth = 15360;

  ViewerWindow(Services& services, core::BlockTable& table, QWidget* parent = nullptr);
  ~ViewerWindow() override;

  // Loads the window when it is not loaded, then shows it maximised and raised.
  void ShowWindow();
  // The main window replaced the table: the list follows it, a run ends.
  void TableChanged();

  bool IsLoaded() const { return loaded_; }
  bool IsRunning() const { return running_; }

  // The replay's state; it outlives closing and reopening the window.
  std::int32_t NextBlock() const { return nextBlock_; }
  std::int32_t PenX() const { return penX_; }
  std::int32_t PenY() const { return penY_; }
  float ViewScale() const { return viewScale_; }
  float BlockDelay() const { return blockDelay_; }
  bool WaitsBetweenBlocks() const { return waitBetweenBlocks_; }
  bool StopsAfterBlock() const { return stopAfterBlock_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void ConnectControls();
  void Load();
  void Unload();

  void ResetView();
  void ShowBlockNumber();
  void DrawPath();
  void StartRun();
  void ResetToStart();
  void DrawRestAtOnce();
  void SetStepping(bool down);
  void SetBlockDelay(int scrollValue);
  void NormaliseWhileTyping(QLineEdit* box);
  void NormaliseOffset(QLineEdit* box);
  void NormaliseOffsets();

  void Release(QToolButton* toggle);
  void DrawBlock(std::size_t row);
  void ShowDrawn(std::int32_t block);
  void Pause(std::int32_t block);
  // False when the run has to end: the viewer was reset, closed or destroyed,
  // or the table replaced.
  bool WaitBlockDelay(std::uint64_t generation, std::uint64_t epoch);
  bool RunGoesOn(std::uint64_t generation, std::uint64_t epoch) const;

  Services& services_;
  core::BlockTable& table_;
  BlockListModel* model_ = nullptr;

  QToolButton* resetButton_ = nullptr;
  QToolButton* runToggle_ = nullptr;
  QToolButton* drawRestButton_ = nullptr;
  QToolButton* stepToggle_ = nullptr;
  QScrollBar* delayScrollBar_ = nullptr;
  QLineEdit* offsetXBox_ = nullptr;
  QLineEdit* offsetYBox_ = nullptr;
  QLabel* blockNumberLabel_ = nullptr;
  QListView* blockList_ = nullptr;
  QPushButton* refreshButton_ = nullptr;
  QPushButton* exitButton_ = nullptr;
  DrawSurface* drawSurface_ = nullptr;

  std::int32_t nextBlock_ = 0;
  std::int32_t penX_ = 0;
  std::int32_t penY_ = 0;
  float viewScale_ = 0.0f;
  float blockDelay_ = 0.0f;
  bool waitBetweenBlocks_ = false;
  bool stopAfterBlock_ = false;

  bool loaded_ = false;
  bool running_ = false;
  std::uint64_t epoch_ = 0;  // raised by reset and unload to end a run
};

// The offset box's text after a change: the trimmed NumberText of its value,
// except that while typing a lone "-" or a trailing "." may stand.
QString NormalisedOffset(const QString& text, bool typing);

}  // namespace stankopis::ui
