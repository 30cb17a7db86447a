// Zero removal, renumbering, plus removal and space insertion: each reads the
// source pane, runs its catalogue operation and shows its result.

#include "core/operation_catalogue.h"
#include "ui/form1.h"
#include "ui/operation_result.h"

namespace stankopis::ui {

namespace {

void RunOnSource(Form1& form, core::OperationId id, core::ProgressObserver* progress) {
  std::string text;
  if (!form.ReadSourceText(text)) return;
  ShowOperationResult(form, core::RunOperation(id, text, {}, {progress}));
  if (progress != nullptr) form.ShowStrip();
}

}  // namespace

void Form1::RemoveZeros() { RunOnSource(*this, core::OperationId::RemoveZeros, &strip_); }

void Form1::RenumberBlocks() { RunOnSource(*this, core::OperationId::Renumber, &strip_); }

// The strip does not move for the plus signs.
void Form1::RemovePlusSigns() { RunOnSource(*this, core::OperationId::RemovePlus, nullptr); }

void Form1::InsertSpaces() { RunOnSource(*this, core::OperationId::InsertSpaces, &strip_); }

}  // namespace stankopis::ui
