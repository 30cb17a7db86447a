#include "cli/cli_operations.h"

#include "cli/cli_edit_ops.h"
#include "cli/cli_sum_op.h"
#include "core/plus_spaces.h"
#include "core/progress_strip.h"
#include "core/renumbering.h"
#include "core/zero_removal.h"

namespace stankopis::cli {

namespace {

// No one watches the strip here.
template <std::string (*Walk)(std::string_view, core::ProgressStrip&)>
std::optional<std::string> WithoutStrip(std::string_view text, const OperationArgs&) {
  core::ProgressStrip strip;
  return Walk(text, strip);
}

std::optional<std::string> Renumber(std::string_view text, const OperationArgs& args) {
  // The window keeps the result pane's text for an empty source.
  if (text.empty()) return std::nullopt;
  return WithoutStrip<core::RenumberBlocks>(text, args);
}

std::optional<std::string> PlusSigns(std::string_view text, const OperationArgs&) {
  return core::RemovePlusSigns(text);
}

const std::vector<Operation>& Table() {
  static const std::vector<Operation> table = {
      {"zeros", "убрать лишние/незначащие нули («Убираем нули»)", {}, WithoutStrip<core::RemoveZeros>},
      {"renumber", "сформировать новую нумерацию кадров N1, N2, ... («Нумерация»)", {}, Renumber},
      {"plus", "очистить от плюсов («Убираем +»)", {}, PlusSigns},
      {"spaces", "вставить пробелы перед адресами («Пробелы»)", {}, WithoutStrip<core::InsertSpaces>},
      ReplaceOperation(),
      InsertOperation(),
      ScaleOperation(),
      SumOperation(),
  };
  return table;
}

}  // namespace

std::span<const Operation> Operations() { return Table(); }

const Operation* FindOperation(std::string_view name) {
  for (const auto& operation : Table()) {
    if (operation.name == name) return &operation;
  }
  return nullptr;
}

const OptionSpec* FindOperationOption(std::string_view name) {
  for (const auto& operation : Table()) {
    for (const auto& option : operation.options) {
      if (option.name == name) return &option;
    }
  }
  return nullptr;
}

std::string RunOperations(std::span<const Operation* const> chain, std::string_view text,
                          const OperationArgs& args) {
  std::string resultPane;
  for (const Operation* operation : chain) {
    // The old result is let go only after the operation has read it.
    if (auto result = operation->run(text, args)) resultPane = std::move(*result);
    // "<<<": both panes hold the same text, so the next operation reads it
    // where it stands.
    text = resultPane;
  }
  return resultPane;
}

}  // namespace stankopis::cli
