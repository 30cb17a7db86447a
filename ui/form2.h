#pragma once
// The toolpath viewer "Проектор": replays the block table as a chain of
// segments, animated, stepped or at once. Modeless; the main window shows it.

#include <QWidget>
#include <array>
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

class Form2 : public QWidget {
  Q_OBJECT

 public:
  // Layout height of the surface, in twips; the scale fits the path to it.
  static constexpr int kSurfaceHeight = 14385;
  static constexpr int kSurfaceWidth = 15360;

  Form2(Services& services, core::BlockTable& table, QWidget* parent = nullptr);
  ~Form2() override;

  // Controls, named as their objectName ("Command2_0", "Check1_1", ...).
  std::array<QToolButton*, 4> Command2{};  // 0 reset, 3 draw the rest
  std::array<QToolButton*, 2> Check1{};    // 0 step toggle, 1 run toggle
  QScrollBar* HScroll1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label5 = nullptr;
  std::array<QLineEdit*, 2> Text1{};
  QListView* List1 = nullptr;
  std::array<QPushButton*, 2> Command1{};  // "Обновить", "Выход"
  DrawSurface* Picture1 = nullptr;

  // Variables; they outlive closing and reopening the window.
  std::int32_t NextBlock = 0;
  std::int32_t PenX = 0;
  std::int32_t PenY = 0;
  float ViewScale = 0.0f;
  float BlockDelay = 0.0f;
  bool WaitBetweenBlocks = false;
  bool StopAfterBlock = false;

  // Show: loads the window when it is not loaded, then maximised and raised.
  void ShowWindow();
  bool IsLoaded() const { return loaded_; }
  bool IsRunning() const { return running_; }

  void ResetView();
  void DrawPath();
  void StartRun();
  void ShowBlockNumber();

  // The main window replaced the table: the list follows it, a run ends.
  void TableChanged();

  // Event handlers.
  void ResetClick();
  void DrawRestClick();
  void RefreshClick();
  void ExitClick();
  void StepClick(bool down);
  void HScroll1Change(int value);
  void Text1Change(int index);
  void Text1Done(int index);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void Load();
  void Unload();
  void Release(QToolButton* toggle);
  void DrawBlock(std::size_t row);
  void ShowDrawn(std::int32_t block);
  void Pause(std::int32_t block);
  // False when the run has to end: the viewer was reset, closed or destroyed,
  // or the table replaced.
  bool WaitBlockDelay(std::uint64_t generation, std::uint64_t epoch);
  bool RunGoesOn(std::uint64_t generation, std::uint64_t epoch) const;
  void NormaliseOffsets();

  Services& services_;
  core::BlockTable& table_;
  BlockListModel* model_ = nullptr;
  bool loaded_ = false;
  bool running_ = false;
  std::uint64_t epoch_ = 0;  // raised by reset and unload to end a run
};

// The offset box's text after a change: the trimmed NumberText of its value,
// except that while typing a lone "-" or a trailing "." may stand.
QString NormalisedOffset(const QString& text, bool typing);

}  // namespace stankopis::ui
