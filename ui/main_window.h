#pragma once
// The main window. It owns and lays out the controls and wires them; the
// program's state lives in ProgramDocument and each tool area's in its
// controller.

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <map>
#include <memory>

#include "ui/machine_controller.h"
#include "ui/operation_host.h"
#include "ui/program_document.h"
#include "ui/program_opening.h"
#include "ui/services.h"
#include "ui/tool_buttons.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QSettings;
class QToolButton;

namespace stankopis::core {
struct BlockTable;
}

namespace stankopis::ui {

class ViewerWindow;
class StatisticsWindow;
class CompareController;
class ModeWordWatch;
class InsertionController;
class Navigation;
class WindowLayout;
class ProgramPane;
class ProgressStripWidget;
class ResultPaneText;
class SavingNotice;
class ScalingController;
class ScanController;
class SearchReplaceController;
class SourceProgram;

class MainWindow : public QMainWindow, private OperationHost, private MachineHost, private OpeningHost {
  Q_OBJECT

 public:
  // The line watch is how the machine menu's sends watch for a held line.
  MainWindow(Services& services, core::BlockTable& blockTable, const link::LineWatch& lineWatch = {},
             QWidget* parent = nullptr);
  ~MainWindow() override;

  static QString AboutText();

  // Opens a program file named without the dialog; reads it as "Открыть..." does.
  void OpenProgramFile(const QString& path);
  // The same for a path in the file system's bytes, as the command line gives it.
  void OpenProgramFile(const std::string& localPath);

  // The viewer window once it was opened, else null.
  ViewerWindow* Viewer() const;
  // Restores the window's size, position and maximised state from the
  // settings now (on a first start, with none kept, nine tenths of the
  // screen, centred), and keeps them there when the window closes.
  void KeepPlacementIn(QSettings* settings);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildMenu();
  // "Операции": every catalogue operation, as its button or on its own.
  void BuildOperationsMenu();
  void RunMenuOperation(core::OperationId id);
  // "Сведения о программе": shown and refreshed.
  void ShowStatistics();
  void RefreshShownStatistics();
  void BuildControls();
  // Every control follows the client area from its place at the first size.
  void BuildResizeRule(QSize first);
  void FillMostOfTheScreen();

  void RunTool(Tool tool);
  void RunToolOperation(Tool tool);
  // A catalogue operation through its area, or at once on the source.
  void StartOperation(core::OperationId id);
  void ToggleToolButtons();
  void WarnNoFile();
  void ApplyResult();
  void ShowAbout();
  void ConfirmExit();
  bool AskExit();
  // Asks to save unsaved changes first; false when the user stays.
  bool SaveChangesFirst();
  // The exit question, then the save question when there are unsaved
  // changes, and the profiles dialog's when it holds edits.
  bool MayClose();
  void ShowTitle();
  void UpdateApplyButton();
  void OpenProgram();
  // The one way a program comes into the source pane, from a file or from
  // the machine; shownPath goes on the path line.
  void PutProgram(core::ProgramText program, const QString& shownPath);
  void ShowLineCount(std::int64_t lines);
  bool IsPanelShown() const;
  void SaveProgram();
  void SaveProgramAs();
  void WriteProgram();
  void CompareWithFile();
  void EscapePressed();
  void EscapeReleased();
  void FollowTheDialect();

  // OperationHost
  Services& HostServices() override { return services_; }
  QWidget& HostWindow() override { return *this; }
  SourceText ReadSource(const QString& purpose = {}) override;
  std::string_view SourceUtf8() override;
  void SetResult(std::string_view bytes, ResultKind kind = ResultKind::LineKeeping) override;
  void AppendResult(std::string_view bytes) override;
  void ShowResult(core::OperationResult result, ResultKind kind = ResultKind::LineKeeping) override;
  ProgressStrip& Strip() override { return strip_; }
  void ShowStrip() override;
  void SetWorkAreaEnabled(bool enabled) override;
  void SelectSourceLine(std::int64_t line) override;
  core::InComments OperationComments() override;
  core::ControlDialect Dialect() override;
  QString ShowAssumedMode(bool sawDistanceWord) override;

  // MachineHost
  bool IsOperationRunning() const override;
  bool MayReplaceProgram() override;
  bool OpenReceived(std::string_view bytes, const QString& title) override;
  void MarkDifferences(std::string_view received) override;
  SourceText ProgramToSend() override;
  void LockSource(bool locked) override;
  // While a send reads the source pane, whatever would put another text
  // there is refused with a message.
  bool RefusedWhileSending();

  // OpeningHost
  bool MayReplaceSource(bool askToSave) override;
  void PutOpened(core::ProgramText program) override;
  // Empties both panes and ends a comparison, for a program to come.
  void ClearPanes() override;

  Services& services_;
  QAction* inCommentsAction_ = nullptr;  // "Изменять и комментарии"
  ProgramDocument document_;

  QWidget* workArea_ = nullptr;  // panes, tool buttons 0 to 7, "<<<" and the strip
  int operationsRunning_ = 0;    // nested: an operation may process events while it runs
  QLabel* pathLabel_ = nullptr;
  QLabel* lineCountLabel_ = nullptr;
  QLabel* changedLinesLabel_ = nullptr;
  QLabel* logo_ = nullptr;
  std::array<QToolButton*, kToolCount> toolButtons_{};
  QPushButton* applyButton_ = nullptr;
  ProgramPane* sourcePane_ = nullptr;
  ProgramPane* resultPane_ = nullptr;
  ProgressStripWidget* progressStrip_ = nullptr;
  QPointer<SavingNotice> savingNotice_;
  QPointer<StatisticsWindow> statistics_;
  ProgramOpening* opening_ = nullptr;  // the recent files and dropped files

  ProgressStrip strip_;
  std::unique_ptr<SourceProgram> source_;
  ResultPaneText* result_ = nullptr;
  int stripRedraws_ = 0;
  bool escapePressed_ = false;
  bool exitConfirmed_ = false;
  bool sourceLocked_ = false;

  std::unique_ptr<SearchReplaceController> searchReplace_;
  std::unique_ptr<InsertionController> insertion_;
  std::unique_ptr<ScalingController> scaling_;
  std::unique_ptr<ScanController> scan_;
  MachineController* machine_ = nullptr;
  ModeWordWatch* modeWords_ = nullptr;
  // The user let the source's changes go for a program to come, and has not edited since.
  bool changesLetGo_ = false;
  // What starts an operation that asks for inputs first or shows more than
  // a result: its controller.
  std::map<core::OperationId, std::function<void()>> operationAreas_;
  CompareController* compare_ = nullptr;
  WindowLayout* layout_ = nullptr;
  Navigation* navigation_ = nullptr;
  QSettings* placement_ = nullptr;
};

}  // namespace stankopis::ui
