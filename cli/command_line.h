#pragma once
// Reading a command line: the words that are not options, and each option
// given at most once by its name or alias, as "--name VALUE", "--name=VALUE"
// or a flag. Every command of the batch tool reads its line here, so a fault
// of the line reads the same whatever the command.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace stankopis::cli {

struct OptionSyntax {
  std::string_view name;       // "--find"
  std::string_view valueName;  // "ТЕКСТ" in the help; empty for a flag without value
  std::string_view help;
  bool required = false;
  std::string_view alias = {};  // "-o" for "--output"
};

struct GivenOption {
  const OptionSyntax* option;
  std::string typed;  // the name as given: "-o" or "--output"
  std::string value;  // empty for a flag
};

struct CommandLine {
  std::vector<std::string> words;    // in order; "-" is a word, and all after "--"
  std::vector<GivenOption> options;  // in the order given
  std::string error;                 // Russian usage message; empty when the line is good

  // The option given under that name, or null.
  const GivenOption* Find(std::string_view name) const;
};

// known: every option the command may be given. command, when not empty,
// names it in the message for an unknown option.
CommandLine ReadCommandLine(std::span<const std::string> arguments,
                            std::span<const OptionSyntax* const> known, std::string_view command = {});

// The message for an option known to the tool but not to what was asked.
std::string NotForMessage(std::string_view typed, std::string_view what);

// "«text»"
std::string Quoted(std::string_view text);

}  // namespace stankopis::cli
