#pragma once
// The operations of the batch tool: the entries of core/operations/operation_catalogue.h
// with the options their inputs take on the command line.

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "core/operations/number_stages.h"
#include "core/operations/operation_catalogue.h"
#include "core/operations/text_stages.h"

namespace stankopis::cli {

// The values of the operations' own options as given on the command line.
class OperationArgs {
 public:
  bool Has(std::string_view name) const { return values_.find(name) != values_.end(); }
  // "" when the option was not given; a flag's value is "".
  std::string_view Value(std::string_view name) const {
    const auto found = values_.find(name);
    return found == values_.end() ? std::string_view() : std::string_view(found->second);
  }
  void Set(std::string_view name, std::string value) { values_[std::string(name)] = std::move(value); }
  // How the programs are read: the chosen machine profile's dialect.
  const core::ControlDialect& Dialect() const { return dialect_; }
  void SetDialect(core::ControlDialect dialect) { dialect_ = std::move(dialect); }

 private:
  std::map<std::string, std::string, std::less<>> values_;
  core::ControlDialect dialect_;
};

struct Operation {
  const core::OperationEntry* entry;
  std::string_view name;  // entry->toolName
  std::string_view help;  // entry->help
  std::vector<OptionSyntax> options;
};

std::span<const Operation> Operations();
const Operation* FindOperation(std::string_view name);
// Every option of any operation, for telling "belongs to another operation"
// from "unknown".
std::vector<const OptionSyntax*> OperationOptions();

// A Russian usage message when the option values cannot work; empty when they can.
std::string CheckOperationArgs(const Operation& operation, const OperationArgs& args);

// Each operation as its button followed by "<<<": from the source pane to the
// result pane (empty at the start) and back.
// The operations' notices (UTF-8) are added to notices when it is given. An
// operation that refuses its text ends the chain with nothing; why goes to
// refusal.
std::string RunOperations(std::span<const Operation* const> chain, std::string_view text,
                          const OperationArgs& args, std::vector<std::string>* notices = nullptr,
                          std::string* refusal = nullptr);

// The chain as stages that take the source in pieces, giving what
// RunOperations gives. When given (as long as the chain), operation k's
// notices go to notices[k] and a conversion's refusal to refusals[k], whose
// result is then not to be used.
std::vector<std::unique_ptr<core::TextStage>> PieceStages(std::span<const Operation* const> chain,
                                                          const OperationArgs& args,
                                                          std::span<std::vector<std::string>> notices = {},
                                                          std::span<std::string> refusals = {});

}  // namespace stankopis::cli
