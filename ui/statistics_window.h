#pragma once
// "Сведения о программе": the program's statistics in a window that does not
// block the editor. The window asks for its text afresh at each refresh; the
// main window refreshes it when a program is opened or applied.

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string_view>

#include "core/link/machine_profile.h"
#include "core/moves/program_statistics.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace stankopis::ui {

class ProgramPane;

// The lines of the source pane's selection as CR LF counts them; the whole
// program when nothing is selected. A selection that ends at the start of a
// line leaves that line out.
core::LineRange SelectedLines(ProgramPane& pane);

// The report on a program (Windows-1251) or its lines in range under a profile.
QString StatisticsText(std::string_view program, const core::MachineProfile& profile, core::LineRange range);

class StatisticsWindow : public QWidget {
  Q_OBJECT

 public:
  // The report, or nothing when the program could not be read (the user was told).
  using Reckon = std::function<std::optional<QString>()>;
  explicit StatisticsWindow(Reckon reckon, QWidget* parent = nullptr);

  void Refresh();

 private:
  Reckon reckon_;
  QPlainTextEdit* report_;
  QLabel* help_;
  QPushButton* refresh_;
};

}  // namespace stankopis::ui
