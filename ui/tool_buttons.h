#pragma once
// The main window's tool buttons: the table of their names, captions, tool
// tips and places in twips, and the buttons made from it.

#include <QString>
#include <array>
#include <cstddef>
#include <functional>
#include <optional>

#include "core/operations/operation_catalogue.h"

class QToolButton;
class QWidget;

namespace stankopis::ui {

// The tool buttons in the order of their numbers.
enum class Tool {
  RemoveZeros,
  Renumber,
  RemovePlus,
  InsertSpaces,
  SumCheck,
  Viewer,
  Insertion,
  SearchReplace,
  Scaling,
};
inline constexpr std::size_t kToolCount = 9;
using ToolButtons = std::array<QToolButton*, kToolCount>;

// The objectName of a tool's button.
QString ToolButtonName(Tool tool);
// The catalogue operation a tool's button runs; none for the viewer's.
std::optional<core::OperationId> OperationOfTool(Tool tool);
// The tool whose button runs the operation, if a button does.
std::optional<Tool> ToolOfOperation(core::OperationId id);

// The buttons where the table puts them, in workArea but for the scaling
// button, which closes its own panel and so stands on central outside it;
// a click calls run with the button's tool.
ToolButtons MakeToolButtons(QWidget* workArea, QWidget* central, const std::function<void(Tool)>& run);
// Flips the enabled state of the buttons an operation disables while it runs.
void ToggleToolButtons(const ToolButtons& buttons);

}  // namespace stankopis::ui
