/*
 * Collects a text to go before, a text to go after and a set of ticked lines, and runs the line
 * insertion on them. Opening the panel splits the source pane into InsertionLines, which the
 * panel's list then points at, and disables Frame2 until the panel is closed. The operation works
 * on those split lines, not on the pane, so the vector must stay unchanged while the panel is
 * open.
 */
#include <QLineEdit>

#include "core/line_insertion.h"
#include "core/operation_catalogue.h"
#include "ui/entry_text.h"
#include "ui/form1.h"
#include "ui/insertion_panel.h"
#include "ui/operation_result.h"

namespace stankopis::ui {

void Form1::CreateInsertionPanel() {
  Frame1 = new InsertionPanel(centralWidget());
  Frame1->hide();
  connect(Frame1, &InsertionPanel::Command4Clicked, this, &Form1::Command4Click);
  connect(Frame1, &InsertionPanel::Command3Clicked, this, &Form1::Command3Click);
}

void Form1::PrepareInsertion() {
  std::string source;
  if (!ReadSourceText(source)) return;
  // The list must not point at lines that are being replaced.
  Frame1->SetLines(nullptr);
  InsertionLines = core::SplitInsertionLines(source, &strip_);
  Frame1->SetLines(&InsertionLines);
  Frame2->setEnabled(false);
  Frame1->show();
  Frame1->raise();
  ShowStrip();
}

void Form1::Command4Click() { InsertLines(); }

void Form1::Command3Click() {
  Frame2->setEnabled(true);
  Frame1->hide();
}

void Form1::InsertLines() {
  std::optional<std::string> before = EntryBytes(Svc(), Frame1->Text1[0]->text());
  if (!before) return;
  std::optional<std::string> after = EntryBytes(Svc(), Frame1->Text1[1]->text());
  if (!after) return;
  core::OperationInputs inputs;
  inputs.beforeText = std::move(*before);
  inputs.afterText = std::move(*after);
  // The panel stays open for the texts to be filled in.
  if (const core::InputProblem problem = core::CheckLineInsertion(inputs)) {
    Svc().Message(QString::fromStdString(problem.message), QStringLiteral("Замена"), MessageIcon::Information,
                  MessageButtons::Ok);
    return;
  }
  inputs.ticked = Frame1->Model().Ticks();
  inputs.insertionLines = &InsertionLines;
  Frame2->setEnabled(true);
  Frame1->hide();
  // The source argument is empty because the lines go in through insertionLines, a pointer to the
  // form's own vector.
  ShowOperationResult(*this, core::RunOperation(core::OperationId::InsertLines, {}, inputs, {&strip_}));
  ShowStrip();
}

}  // namespace stankopis::ui
