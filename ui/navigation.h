#pragma once
// Undoing, finding text, going to a line and stepping through the changed
// lines: the menu "Правка" and its keys, over whichever pane has the focus.

#include <QObject>
#include <QPointer>
#include <array>
#include <functional>

class QMainWindow;
class QMenu;

namespace stankopis::ui {

class FindBar;
class ProgramPane;
class Services;

class Navigation : public QObject {
  Q_OBJECT

 public:
  // Create it after the window's key preview is installed: its find bars
  // must see Esc first.
  Navigation(QMainWindow& window, Services& services, ProgramPane* sourcePane, ProgramPane* resultPane);

  void OpenFindBar();
  void FindNext(bool forward);
  void GoToLine();
  void GoToChangedLine(bool forward);
  // Undo (back) or redo in the pane.
  void Undo(bool back);
  // Asked first by F7 and Shift+F7; it returns true when it took the step
  // (a comparison steps through its differences in both panes).
  void SetChangedLineStep(std::function<bool(bool forward)> step) { changedLineStep_ = std::move(step); }

 private:
  ProgramPane* FocusedPane() const;
  FindBar* BarOf(ProgramPane* pane);

  QMainWindow& window_;
  Services& services_;
  std::array<ProgramPane*, 2> panes_;
  std::array<FindBar*, 2> bars_{};
  QPointer<ProgramPane> lastFocused_;
  QString lastText_;
  std::function<bool(bool forward)> changedLineStep_;
};

}  // namespace stankopis::ui
