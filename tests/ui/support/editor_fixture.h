#pragma once
// Per-test windows over scripted services, and the checks a test ends with.
// Test classes derive from these next to QObject, so the test functions keep
// using services, table and form directly. Controls are found by their
// objectName, as a user finds them by sight.

#include <QTest>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_faults.h"
#include "core/operations/coordinate_scan.h"
#include "support/find_control.h"
#include "support/scripted_services.h"
#include "ui/changed_lines.h"
#include "ui/main_window.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTemporaryDir;
class QToolButton;

namespace stankopis::ui {
class DivisorPanel;
class InsertionPanel;
class ProgramPane;
class ProgressStripWidget;
class StatisticsWindow;
}  // namespace stankopis::ui

namespace stankopis::ui::testing {

template <typename Window>
struct WindowFixture {
  std::unique_ptr<ScriptedServices> services;
  std::unique_ptr<core::BlockTable> table;
  std::unique_ptr<Window> form;

  template <typename... More>
  void CreateWindow(const More&... more) {
    services = std::make_unique<ScriptedServices>();
    // Reading and saving fail where a test says (files::testing).
    services->fileCalls = &files::testing::Faulty();
    table = std::make_unique<core::BlockTable>();
    form = std::make_unique<Window>(*services, *table, more...);
  }

  // The window goes first, so calls made while it closes are counted too.
  void DestroyAndCheckCalls() {
    form.reset();
    QVERIFY2(services->unexpected.isEmpty(), qPrintable(services->unexpected.join(QLatin1Char('\n'))));
  }
};

// The kind of mark the pane's margin shows beside a line on screen, read from
// the drawn pixels as the user sees them; nothing for a line without one.
std::optional<LineMark> DrawnMark(ProgramPane* pane, long line);
// The lines on screen that the margin shows marked, ascending.
std::vector<long> DrawnMarks(ProgramPane* pane);

// Whole files, for the programs a test opens and the files a save writes.
QByteArray ReadAll(const QString& path);
void WriteAll(const QString& path, const QByteArray& bytes);

struct EditorFixture : WindowFixture<MainWindow> {
  EditorFixture();
  ~EditorFixture();

  // Last in init(): a failed check returns early.
  void ShowEditor(const link::LineWatch& lineWatch = {});
  // In cleanup(): closes the window (answering its exit question), and
  // fails on scripted answers left over and on any modal window that
  // slipped past the services.
  void CloseAndCheck();
  // Esc to the focused control, as a key press reaches it.
  void PressEsc();

  // Opens a program file holding one block, then puts text into the source
  // pane as typed, so the tool buttons work on exactly that text.
  void OpenProgramWith(std::string_view utf8);

  ProgramPane* SourcePane() const;
  ProgramPane* ResultPane() const;
  QToolButton* ToolButton(Tool tool) const;
  QPushButton* ApplyButton() const;
  QLabel* PathLabel() const;
  // The folder the path line shows before a program is opened: the editor's own.
  static QString AppFolder();
  // Whether the title marks the program as changed since it was read or saved.
  bool TitleSaysUnsaved() const;
  // The machine menu's controller and "Сведения о программе" (null until
  // shown), found among the window's children.
  MachineController& Machine() const;
  StatisticsWindow* Statistics() const;
  QLabel* LineCountLabel() const;
  QLabel* Logo() const;
  QWidget* WorkArea() const;
  ProgressStripWidget* Strip() const;
  // How wide the strip's bar is drawn, in pixels; 0 when it is hidden.
  int StripBarPixels() const;
  QAction* Action(const char* name) const;
  QMenu* FileMenu() const;
  InsertionPanel* Insertion() const;
  DivisorPanel* Divisor() const;

  // Texts of the panes in UTF-8 and in the code page.
  QString SourceText() const;
  QString ResultText() const;
  std::string SourceBytes() const;
  std::string ResultBytes() const;
  void SetResultBytes(std::string_view bytes) const;

  std::unique_ptr<QTemporaryDir> scratch;
};

}  // namespace stankopis::ui::testing
