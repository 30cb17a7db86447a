/*
 * Sorts the arguments in one pass into words and options known to the caller, stopping at the
 * first fault with its message in error. Each option taken points at the caller's OptionSyntax,
 * which must therefore outlive the result. Whether a required option is missing, and what a value
 * means, is left to the caller.
 */
#include "cli/command_line.h"

#include <algorithm>

namespace stankopis::cli {

namespace {

const OptionSyntax* FindKnown(std::span<const OptionSyntax* const> known, std::string_view name) {
  for (const OptionSyntax* option : known) {
    if (option->name == name || (!option->alias.empty() && option->alias == name)) return option;
  }
  return nullptr;
}

// One option at arguments[i], moving i past its value; the message when it cannot be taken.
std::string TakeOption(std::span<const std::string> arguments, std::size_t& i,
                       std::span<const OptionSyntax* const> known, std::string_view command,
                       CommandLine& line) {
  const std::string& argument = arguments[i];
  // Only long options split, at the first "=": "--find=a=b" gives "--find" and "a=b", while "-o=x"
  // is looked up whole. Without a split, substr up to npos takes the entire argument.
  const std::size_t equals = argument.starts_with("--") ? argument.find('=') : std::string::npos;
  const std::string name = argument.substr(0, equals);
  const OptionSyntax* option = FindKnown(known, name);
  if (option == nullptr) {
    std::string message = "неизвестный параметр " + Quoted(argument);
    if (!command.empty()) message.append(" команды ").append(command);
    return message;
  }
  // A second value would otherwise silently win over the first.
  if (line.Find(option->name) != nullptr) return "параметр " + name + " указан дважды";
  std::string value;
  if (equals != std::string::npos) {
    if (option->valueName.empty()) return "параметр " + name + " не принимает значения";
    value = argument.substr(equals + 1);
  } else if (!option->valueName.empty()) {
    if (i + 1 == arguments.size()) return "параметру " + name + " нужно значение";
    // Taken whatever it looks like, so a value may begin with a dash; the caller's loop then goes
    // on after it.
    value = arguments[++i];
  }
  line.options.push_back({option, name, std::move(value)});
  return {};
}

}  // namespace

const GivenOption* CommandLine::Find(std::string_view name) const {
  // Compares the table's name, not the typed one, so "-o" is found as "--output".
  const auto found = std::find_if(options.begin(), options.end(),
                                  [name](const GivenOption& given) { return given.option->name == name; });
  return found == options.end() ? nullptr : &*found;
}

CommandLine ReadCommandLine(std::span<const std::string> arguments,
                            std::span<const OptionSyntax* const> known, std::string_view command) {
  CommandLine line;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A lone "-" has to be told apart first, as it begins with a dash too.
    if (optionsEnded || argument == "-" || !argument.starts_with("-")) {
      line.words.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (line.error = TakeOption(arguments, i, known, command, line); !line.error.empty()) {
      return line;
    }
  }
  return line;
}

std::string NotForMessage(std::string_view typed, std::string_view what) {
  return "параметр " + std::string(typed) + " не относится к " + std::string(what);
}

std::string Quoted(std::string_view text) { return "«" + std::string(text) + "»"; }

}  // namespace stankopis::cli
