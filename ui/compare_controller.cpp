/*
 * Runs a comparison from the choice of the other program to the emptying of the result pane. Both
 * ways in end in Show, which fills the result pane and calls Compare; that reads the source pane
 * afresh, so a changed tick needs only another Compare against the kept otherText_. The resulting
 * comparison_ then serves the marks, the status text, the steps between differences and the joint
 * scrolling. shown_ guards the scrolling, stepping and closing, and placed_ keeps the two panes
 * from answering each other's scrolls without end.
 */
#include "ui/compare_controller.h"

#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QSettings>
#include <algorithm>

#include "core/text/program_reader.h"
#include "files/program_file.h"
#include "ui/compare_bar.h"
#include "ui/operation_host.h"
#include "ui/program_document.h"
#include "ui/program_pane.h"

namespace stankopis::ui {

namespace {

QString SettingKey(const core::CompareItem& item) {
  return QStringLiteral("compare/") +
         QString::fromLatin1(item.name.data(), static_cast<qsizetype>(item.name.size()));
}

// An item with no stored value reads as false, so its differences count until the user ticks it.
core::CompareIgnore ReadIgnore(QSettings& settings) {
  core::CompareIgnore ignore;
  for (const core::CompareItem& item : core::kCompareItems)
    ignore.*item.ignores = settings.value(SettingKey(item), false).toBool();
  return ignore;
}

void WriteIgnore(QSettings& settings, const core::CompareIgnore& ignore) {
  for (const core::CompareItem& item : core::kCompareItems)
    settings.setValue(SettingKey(item), ignore.*item.ignores);
}

// Scintilla counts display lines from 0 here; they equal the text's lines only while nothing is
// wrapped or folded.
long FirstShownLine(const ProgramPane* pane) {
  return pane->SendScintilla(QsciScintilla::SCI_GETFIRSTVISIBLELINE);
}

}  // namespace

CompareController::CompareController(OperationHost& host, ProgramDocument& document, QMainWindow& window,
                                     ProgramPane* sourcePane, ProgramPane* resultPane, QLabel* statusLabel)
    : QObject(&window),
      host_(host),
      document_(document),
      sourcePane_(sourcePane),
      resultPane_(resultPane),
      statusLabel_(statusLabel),
      bar_(new CompareBar(&window)) {
  window.addToolBar(Qt::TopToolBarArea, bar_);
  bar_->hide();
  // The stored ticks are set before the signals are connected, so restoring them neither writes
  // the settings back nor starts a comparison.
  bar_->SetIgnore(ReadIgnore(host_.HostServices().Settings()));
  connect(bar_, &CompareBar::ignoreChanged, this, &CompareController::IgnoreChanged);
  connect(bar_, &CompareBar::closeRequested, this, &CompareController::Close);
  for (ProgramPane* pane : {sourcePane_, resultPane_})
    connect(pane, &QsciScintillaBase::SCN_UPDATEUI, this, [this, pane](int updated) {
      if (updated & QsciScintillaBase::SC_UPDATE_V_SCROLL) ScrollBeside(pane);
    });
}

void CompareController::CompareWithFile() {
  FileDialogState dialog;
  const QString folder = dialogFolder_.isEmpty() ? document_.OpenedFolder() : dialogFolder_;
  dialog.fileName = (folder.isEmpty() ? document_.AppFolder() : folder) + QStringLiteral("*.*");
  dialog.filter = QStringLiteral("*.*|*.*");
  dialog.cancelError = true;
  const files::FailureNumber chosen = host_.HostServices().ShowFileDialog(dialog, FileDialogKind::Open);
  if (chosen == files::FailureNumber::Cancelled) return;
  if (chosen != files::FailureNumber::None) {
    document_.ShowFailure(files::MakeFailure(chosen), MessageIcon::Information);
    return;
  }
  // Cutting the title off the full name leaves the folder with its separator, which the "*.*"
  // added on the next call needs: "C:/nc/part.nc" (13) less "part.nc" (7) gives "C:/nc/". It is
  // kept before the file is read, so a failed read still moves the next dialog there.
  dialogFolder_ = dialog.fileName.left(dialog.fileName.size() - dialog.fileTitle.size());
  files::ReadResult read = files::ReadProgramFile(QFile::encodeName(dialog.fileName).toStdString(),
                                                  host_.HostServices().FileCalls());
  if (read.failure) {
    document_.ShowFailure(read.failure, MessageIcon::Information);
    return;
  }
  Show(std::move(read.program.text), QStringLiteral("Сравнение с ") + dialog.fileTitle);
}

void CompareController::CompareWithProgramBytes(std::string_view bytes, const QString& title) {
  Show(core::ParseProgram(bytes).text, title);
}

// Also replaces a comparison already shown; shownChanged(true) is then not sent again.
void CompareController::Show(std::string text, const QString& title) {
  otherText_ = std::move(text);
  // A read-only Scintilla document refuses changes made by code too, so the lock is lifted around
  // the new text.
  resultPane_->setReadOnly(false);
  resultPane_->Set1251(otherText_);
  resultPane_->setReadOnly(true);
  bar_->SetTitle(title);
  bar_->show();
  // Set before Compare, because ScrollBeside and Close do nothing while shown_ is false: the panes
  // would not be aligned, and an unreadable source would leave the bar and the other text in
  // place.
  const bool wasShown = std::exchange(shown_, true);
  Compare();
  if (!wasShown && shown_) emit shownChanged(true);  // unless the source could not be read
}

void CompareController::Compare() {
  const SourceText source = host_.ReadSource(QStringLiteral("Сравнение не выполнено."));
  if (!source) {
    Close();
    return;
  }
  comparison_ = core::CompareLines(*source, otherText_, bar_->Ignore());
  // The old index belongs to the list just replaced.
  current_ = -1;
  ComparisonMarks marks = MarksOfComparison(comparison_);
  sourcePane_->SetChangedLines(std::move(marks.left.lines), std::move(marks.left.marks));
  resultPane_->SetChangedLines(std::move(marks.right.lines), std::move(marks.right.marks));
  statusLabel_->setText(ComparisonText(comparison_));
  ScrollBeside(sourcePane_);
  // Asked last, so the marks and the count are already set when the message appears.
  if (comparison_.limited)
    host_.HostServices().Message(QString::fromUtf8(core::kCompareLimitMessage), {}, MessageIcon::Information,
                                 MessageButtons::Ok);
}

// The ticks are saved even when no comparison is shown.
void CompareController::IgnoreChanged() {
  WriteIgnore(host_.HostServices().Settings(), bar_->Ignore());
  if (shown_) Compare();
}

void CompareController::Close() {
  // A second call finds shown_ false and returns, so shownChanged(false) is not repeated.
  if (!std::exchange(shown_, false)) return;
  bar_->hide();
  resultPane_->setReadOnly(false);
  resultPane_->SetUtf8({});
  sourcePane_->SetChangedLines({});
  statusLabel_->clear();
  // Swapping with an empty string gives the memory back, where clear() may keep the capacity.
  std::string().swap(otherText_);
  comparison_ = {};
  emit shownChanged(false);
}

bool CompareController::StepToDifference(bool forward) {
  if (!shown_) return false;
  const auto& differences = comparison_.differences;
  // True with nothing moved: a comparison is shown, it just has no differences.
  if (differences.empty()) return true;
  const auto count = static_cast<std::ptrdiff_t>(differences.size());
  const long caret = sourcePane_->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION,
                                                sourcePane_->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS));
  // The line a difference is matched to the caret by. A start past the last left line counts as
  // that line: with leftLines 10, a leftStart of 10 becomes 9. For an empty left program the inner
  // max keeps the upper bound at 0, since std::clamp needs its bounds in order.
  auto shownAt = [&](std::ptrdiff_t i) {
    return std::clamp<std::int64_t>(differences[static_cast<std::size_t>(i)].leftStart, 0,
                                    std::max<std::int64_t>(comparison_.leftLines - 1, 0));
  };
  std::ptrdiff_t index;
  // Going back adds count - 1 instead of taking 1 away, so the remainder is never negative: with 3
  // differences, from 0 back is (0 + 2) % 3 = 2.
  if (current_ >= 0 && current_ < count && shownAt(current_) == caret) {
    // Still where the last step left it: differences at one line are stepped through in turn.
    index = (current_ + (forward ? 1 : count - 1)) % count;
  } else {
    // From wherever the user put the caret: the first difference at or after it, or the last before it.
    const auto at =
        std::lower_bound(differences.begin(), differences.end(), caret,
                         [](const core::LineDifference& d, long line) { return d.leftStart < line; });
    // The search needs the differences ordered by leftStart. With starts 4, 9 and 20, a caret on 9
    // gives index 1: forward goes there, back goes to 0. A caret on 30 gives 3, which wraps to 0
    // forward and becomes 2 going back.
    index = at - differences.begin();
    if (forward && index == count) index = 0;
    if (!forward) index = index == 0 ? count - 1 : index - 1;
  }
  current_ = index;
  const core::LineDifference& d = differences[static_cast<std::size_t>(index)];
  // Each pane goes to its own side of the difference.
  sourcePane_->GoToLine(static_cast<long>(d.leftStart));
  resultPane_->GoToLine(static_cast<long>(d.rightStart));
  // Both positions are noted, so the scroll notices these jumps cause are taken as this code's own
  // and neither pane is pulled off its side of the difference.
  placed_ = {FirstShownLine(sourcePane_), FirstShownLine(resultPane_)};
  sourcePane_->setFocus();
  return true;
}

void CompareController::ScrollBeside(ProgramPane* moved) {
  if (!shown_) return;
  const bool fromLeft = moved == sourcePane_;
  // A pane tells of a scroll when it paints it, so the scroll this made of
  // the other pane comes back later and must not move this one again.
  const long first = FirstShownLine(moved);
  // The note is used up whether it matches or not, so it can silence one notice at most; -1 equals
  // no real first line.
  if (std::exchange(placed_[fromLeft ? 0 : 1], -1) == first) return;
  ProgramPane* other = fromLeft ? resultPane_ : sourcePane_;
  const std::int64_t facing = core::FacingLine(comparison_, first, fromLeft);
  // Already in place: no scroll would follow, and a note left here could swallow a later scroll by
  // the user.
  if (facing == FirstShownLine(other)) return;
  other->SendScintilla(QsciScintilla::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(facing));
  // Read back instead of storing facing, because a pane may stop short near its end: asked for 95
  // but halted at 80, it will report 80.
  placed_[fromLeft ? 1 : 0] = FirstShownLine(other);
}

}  // namespace stankopis::ui
