#pragma once
// "Сравнить с файлом…": the open program in the source pane held against
// another in the result pane, read-only there, with the differing lines
// marked in both, the panes scrolled together and F7 stepping through the
// differences, until "Закрыть сравнение" or Esc empties the result pane.

#include <QObject>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/compare/line_compare.h"

class QLabel;
class QMainWindow;

namespace stankopis::ui {

class CompareBar;
class OperationHost;
class ProgramDocument;
class ProgramPane;

class CompareController : public QObject {
  Q_OBJECT

 public:
  CompareController(OperationHost& host, ProgramDocument& document, QMainWindow& window,
                    ProgramPane* sourcePane, ProgramPane* resultPane, QLabel* statusLabel);

  // Asks for the file and compares the source pane with it.
  void CompareWithFile();
  // Compares the source pane with a program given as the bytes of a file in
  // the code page (read as a file is: CR LF, LF and CR end lines); title
  // says in the bar what it is ("Сравнение со станком").
  void CompareWithProgramBytes(std::string_view bytes, const QString& title);
  void Close();
  bool IsShown() const { return shown_; }
  // F7 and Shift+F7: both panes to the next (previous) difference after
  // (before) the source pane's caret, wrapping round. False when no
  // comparison is shown.
  bool StepToDifference(bool forward);

 signals:
  void shownChanged(bool shown);

 private:
  void Show(std::string text, const QString& title);
  // Compares again with the items as ticked now.
  void Compare();
  void IgnoreChanged();
  void ScrollBeside(ProgramPane* moved);

  OperationHost& host_;
  ProgramDocument& document_;
  ProgramPane* sourcePane_;
  ProgramPane* resultPane_;
  QLabel* statusLabel_;
  CompareBar* bar_;
  std::string otherText_;  // the right program in the code page, as the result pane holds it
  core::LineComparison comparison_;
  QString dialogFolder_;
  std::ptrdiff_t current_ = -1;  // the difference the last step went to
  // Where this scrolled each pane (source, result) last, until it tells of it.
  std::array<long, 2> placed_{-1, -1};
  bool shown_ = false;
};

}  // namespace stankopis::ui
