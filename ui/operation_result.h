#pragma once
// A catalogue operation's result put where the window shows it.

#include "core/operation_catalogue.h"

namespace stankopis::ui {

// Window: anything with SetResultText and AppendResultText (Windows-1251).
// A refused run leaves the result pane alone; the window has already said why
// where the operation asked for its inputs.
template <typename Window>
void ShowOperationResult(Window& window, const core::OperationResult& result) {
  switch (result.effect) {
    case core::OperationResult::Effect::ReplaceResult:
      window.SetResultText(result.text);
      break;
    case core::OperationResult::Effect::AppendToResult:
      window.AppendResultText(result.text);
      break;
    case core::OperationResult::Effect::NoResult:
      break;
  }
}

}  // namespace stankopis::ui
