// Zero removal, renumbering, plus removal and space insertion: each reads the
// source pane, runs its walk and sets the result pane.

#include "core/plus_spaces.h"
#include "core/renumbering.h"
#include "core/zero_removal.h"
#include "ui/form1.h"

namespace stankopis::ui {

void Form1::RemoveZeros() {
  std::string text;
  if (!ReadSourceText(text)) return;
  if (text.empty()) {
    SetResultText({});
    return;
  }
  SetResultText(core::RemoveZeros(text, strip_));
  ShowStrip();
}

void Form1::RenumberBlocks() {
  std::string text;
  if (!ReadSourceText(text) || text.empty()) return;
  SetResultText(core::RenumberBlocks(text, strip_));
  ShowStrip();
}

void Form1::RemovePlusSigns() {
  std::string text;
  if (!ReadSourceText(text)) return;
  SetResultText(core::RemovePlusSigns(text));
}

void Form1::InsertSpaces() {
  std::string text;
  if (!ReadSourceText(text)) return;
  if (text.empty()) {
    SetResultText({});
    return;
  }
  SetResultText(core::InsertSpaces(text, strip_));
  ShowStrip();
}

}  // namespace stankopis::ui
