#pragma once
// The main window. It owns and lays out the controls; each area's behaviour
// lives in its own file: form1_files.cpp (open, save), form1_cleanup.cpp,
// form1_scan.cpp (sum check, viewer), form1_search.cpp, form1_insertion.cpp,
// form1_scaling.cpp.

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/frm_splash.h"
#include "ui/services.h"
#include "ui/strip_progress.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace stankopis::core {
struct BlockTable;
struct ScanSums;
}  // namespace stankopis::core

namespace stankopis::ui {

class ProgramPane;
class ProgressStripWidget;
class InsertionPanel;
class DivisorPanel;
class Form2;

class Form1 : public QMainWindow {
  Q_OBJECT

 public:
  Form1(Services& services, core::BlockTable& blockTable, QWidget* parent = nullptr);
  ~Form1() override;

  // Controls, named as their objectName.
  QWidget* Frame2 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  std::array<QToolButton*, 9> Command1{};
  QPushButton* Command2 = nullptr;
  QLabel* Picture1 = nullptr;
  ProgramPane* Text2 = nullptr;
  ProgramPane* Text3 = nullptr;
  ProgressStripWidget* StripView = nullptr;  // Shape1 with Shape2 over it
  InsertionPanel* Frame1 = nullptr;
  DivisorPanel* Frame3 = nullptr;
  QMenu* mnu_fil = nullptr;
  std::array<QAction*, 7> mnu_file{};

  // Variables.
  QString OpenedFile;
  QString AppFolder;
  QString OpenedFolder;
  QString OpenedTitle;
  QString SaveTarget;
  bool SaveCancelled = false;
  bool EscPressed = false;
  bool ExitConfirmed = false;
  FileDialogState CommonDialog1;

  // Remembered texts of search and replace (Windows-1251 bytes).
  std::string SearchText;
  std::string ReplacementText;
  // Lines of the source text as split for the insertion panel.
  std::vector<std::string> InsertionLines;

  Services& Svc() { return services_; }
  core::BlockTable& Blocks() { return blockTable_; }
  ProgressStrip& Strip() { return strip_; }
  // Shows the strip's width; paints it at once when the walk asked for it.
  void ShowStrip();

  // The source pane's text as Windows-1251 bytes. When it holds a character
  // the code page cannot hold, shows a message naming it and returns false.
  bool ReadSourceText(std::string& text, const QString& purpose = {});
  void SetSourceText(std::string_view text);
  void SetResultText(std::string_view text);
  void AppendResultText(std::string_view text);

  // Dispatch and the window's own procedures.
  void Dispatch(int index);
  void ToggleToolButtons();
  void WarnNoFile();
  void Apply();
  void ShowAbout();
  void ConfirmExit();
  void MenuClick(int index);
  static QString AboutText();

  // Program files.
  void OpenFile();
  void SaveFile();
  void SaveFileAs();
  bool ShowOpenDialog();  // false when the dialog was cancelled or failed
  void ReadProgramFile();
  void ShowSaveAsDialog();
  void WriteProgramFile();
  static bool IsFileFound(const QString& path);
  void ShowFailure(int number, const QString& description, MessageIcon icon);

  // Operations.
  void RemoveZeros();
  void RenumberBlocks();
  void RemovePlusSigns();
  void InsertSpaces();
  void ScanCoordinates();
  void ShowSumReport();
  void SplitBlockTexts();
  void ShowViewer();
  void SearchAndReplace();
  void PrepareInsertion();
  void InsertLines();
  void Command3Click();  // "Отмена" of the insertion panel; also Esc
  void Command4Click();  // "Выполнить"
  void ShowDivisorPanel();
  void Command5Click(int index);  // "Отмена" / "ОК" of the divisor panel
  void ScaleCoordinates();

  Form2* Viewer() const { return viewer_; }
  FrmSplash* Splash() const { return splash_; }
  const core::ScanSums& Sums() const { return *sums_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void BuildMenu();
  void CreateInsertionPanel();  // form1_insertion.cpp
  void CreateDivisorPanel();    // form1_scaling.cpp
  void KeyDown(int key);
  void KeyUp(int key);

  Services& services_;
  core::BlockTable& blockTable_;
  ProgressStrip strip_;
  int stripRedraws_ = 0;
  std::unique_ptr<core::ScanSums> sums_;
  bool scanUnread_ = false;  // the last scan could not read Text2: no report
  Form2* viewer_ = nullptr;
  QPointer<FrmSplash> splash_;
  friend class FrmSplash;
};

}  // namespace stankopis::ui
