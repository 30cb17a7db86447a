/*
 * Drives line insertion from opening the panel to showing the result. ShowPanel splits the source
 * into lines_ and lends them to the panel's list; Run checks the two typed texts, closes the panel
 * and runs the operation on those same lines. The work area is disabled while the panel is open,
 * and ClosePanel enables it again.
 */
#include "ui/insertion_controller.h"

#include "core/operations/line_insertion.h"
#include "ui/entry_text.h"
#include "ui/insertion_panel.h"
#include "ui/operation_host.h"

namespace stankopis::ui {

// The Qt parent owns the panel. The click handlers hold this controller's address, so it must live
// as long as the panel can be clicked.
InsertionController::InsertionController(OperationHost& host, QWidget* panelParent)
    : host_(host), panel_(new InsertionPanel(panelParent)) {
  panel_->hide();
  QObject::connect(panel_, &InsertionPanel::RunClicked, panel_, [this] { Run(); });
  QObject::connect(panel_, &InsertionPanel::CancelClicked, panel_, [this] { ClosePanel(); });
}

bool InsertionController::IsPanelShown() const { return panel_->isVisible(); }

void InsertionController::ShowPanel() {
  // A source that cannot be read leaves the panel and lines_ untouched.
  const SourceText source = host_.ReadSource();
  if (!source) return;
  // The list must not point at lines that are being replaced.
  panel_->SetLines(nullptr);
  lines_ = core::SplitInsertionLines(*source, &host_.Strip());
  panel_->SetLines(&lines_);
  host_.SetWorkAreaEnabled(false);
  panel_->show();
  panel_->raise();
  host_.ShowStrip();
}

void InsertionController::ClosePanel() {
  host_.SetWorkAreaEnabled(true);
  panel_->hide();
}

void InsertionController::Run() {
  Services& services = host_.HostServices();
  // EntryBytes has already told the user about a bad character, so Run just returns with the panel
  // still open.
  std::optional<std::string> before = EntryBytes(services, panel_->BeforeText());
  if (!before) return;
  std::optional<std::string> after = EntryBytes(services, panel_->AfterText());
  if (!after) return;
  core::OperationInputs inputs;
  inputs.beforeText = std::move(*before);
  inputs.afterText = std::move(*after);
  // The panel stays open for the texts to be filled in.
  if (const core::InputProblem problem = core::CheckLineInsertion(inputs)) {
    services.Message(QString::fromStdString(problem.message), QStringLiteral("Замена"),
                     MessageIcon::Information, MessageButtons::Ok);
    return;
  }
  // Tick i belongs to lines_[i]: both were set by the same SetLines call.
  inputs.ticked = panel_->Ticks();
  inputs.insertionLines = &lines_;
  inputs.dialect = host_.Dialect();
  ClosePanel();
  // The text argument is empty because the lines travel in inputs. Closing the panel has not
  // cleared them.
  host_.ShowResult(core::RunOperation(core::OperationId::InsertLines, {}, inputs, {&host_.Strip()}),
                   ResultKind::Insertion);
  host_.ShowStrip();
}

}  // namespace stankopis::ui
