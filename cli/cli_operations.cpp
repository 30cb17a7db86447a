/*
 * Ties the batch tool's option texts to the catalogue's operations: which options an operation
 * takes, whether their values can work, and how a chain is run over a text. The option table at
 * the top is the shared key, since the operation table, the checks and the error messages all go
 * through it by input bits. CheckOperationArgs has to pass before RunOperations or PieceStages,
 * because those two convert the texts to Windows-1251 without looking at whether the conversion
 * succeeded. RunOperations holds the whole text in memory, while PieceStages returns one stage per
 * operation, in chain order.
 */
#include "cli/cli_operations.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "cli/cli_divisor.h"
#include "core/operations/scaling.h"
#include "core/text/code_page.h"

namespace stankopis::cli {

namespace {

// One input bit and the option that supplies it. An operation whose input mask has the bit takes
// the option, so one value can serve several operations of a chain. Inputs reads the options by
// literal name, so renaming one in the table needs the same change there.
struct InputOption {
  core::InputKind input;
  OptionSyntax syntax;
};

// In the order the help lists them.
const InputOption kInputOptions[] = {
    {core::kSearchText, {"--find", "ТЕКСТ", "что заменить", true}},
    {core::kReplacementText, {"--with", "ТЕКСТ", "на что заменить (пустой текст удаляет)", true}},
    {core::kTickedLines,
     {"--tick", "N,N,...", "номера отмеченных строк от 1; номера за последней строкой не действуют", true}},
    {core::kBeforeText, {"--before", "ТЕКСТ", "строка перед каждой отмеченной («ДО»)"}},
    {core::kAfterText, {"--after", "ТЕКСТ", "строка после каждой отмеченной («ПОСЛЕ»)"}},
    {core::kDivisorText,
     {"--divisor", "ЧИСЛО", "делитель, как его примет поле «Делитель» (по умолчанию 100; 0 — это 100)"}},
    {core::kInComments,
     {"--in-comments", "", "изменять и текст комментариев, «(...)» и «;...» («Изменять и комментарии»)"}},
    {core::kForce,
     {"--force", "",
      "переписать и программу с циклами, вызовами подпрограмм, параметрами или осями, положение которых "
      "после G28/G30/G53 неизвестно (смысл может измениться)"}},
};

// Built on the first call and left unchanged afterwards, so the pointers from FindOperation and
// the span from Operations stay good until the program exits.
const std::vector<Operation>& Table() {
  static const std::vector<Operation> table = [] {
    std::vector<Operation> operations;
    for (const core::OperationEntry& entry : core::kOperations) {
      Operation operation{&entry, entry.toolName, entry.help, {}};
      for (const InputOption& option : kInputOptions) {
        // The syntax is copied, so its address differs from the one OperationOptions gives for the
        // same option; the two can be matched by name but not by pointer.
        if ((entry.inputs & option.input) != 0) operation.options.push_back(option.syntax);
      }
      operations.push_back(std::move(operation));
    }
    return operations;
  }();
  return table;
}

std::string_view OptionOf(core::InputSet input) {
  for (const InputOption& option : kInputOptions) {
    // Equality, not a bit test: a problem that concerns two inputs at once matches no single
    // option, and CheckOperationArgs then shows its message without an option name.
    if (option.input == input) return option.syntax.name;
  }
  return {};
}

// "1,5,9": 1-based line numbers; nothing on a malformed list.
std::optional<std::vector<std::size_t>> TickList(std::string_view list) {
  std::vector<std::size_t> lines;
  std::size_t begin = 0;
  for (;;) {
    // After the last comma find gives npos, which min turns into the end of the list, so the last
    // number is cut out like the others. For "1,5,9" comma is 1, then 3, then 5, the size, which
    // ends the loop.
    const std::size_t comma = std::min(list.find(',', begin), list.size());
    std::size_t line = 0;
    const char* first = list.data() + begin;
    const char* last = list.data() + comma;
    const auto [end, error] = std::from_chars(first, last, line);
    // from_chars skips no spaces and takes no plus sign, and the end must be reached, so "1, 5"
    // and "5x" fail. So do an empty item (as in "1,,5" or after a trailing comma), zero, and a
    // number too large for size_t.
    if (first == last || error != std::errc() || end != last || line == 0) return std::nullopt;
    lines.push_back(line);
    if (comma == list.size()) return lines;
    begin = comma + 1;
  }
}

// Command-line texts are UTF-8; the operations work on Windows-1251 bytes.
std::string Bytes(const OperationArgs& args, std::string_view option) {
  // The conversion's ok flag is not looked at here; CheckCodePage reports a text that does not
  // fit.
  return core::Utf8To1251(args.Value(option)).bytes;
}

std::string CheckCodePage(const OperationArgs& args, std::string_view option) {
  const core::Conversion1251 conversion = core::Utf8To1251(args.Value(option));
  if (conversion.ok) return {};
  if (!conversion.badBytes.empty())
    return "значение " + std::string(option) + " не текст UTF-8: неверные байты «" +
           core::EscapedUtf8(conversion.badBytes) + "»";
  std::string character;
  {
    // Back to UTF-8 for the message.
    const char32_t c = conversion.badCharacter;
    // The lead byte carries the top bits and each later byte six more. U+00E9 gives C3 here and A9
    // from the shared last step; U+2192 gives E2, 86 and then 92.
    if (c < 0x800) {
      character += static_cast<char>(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
      character += static_cast<char>(0xE0 | (c >> 12));
      character += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    } else {
      character += static_cast<char>(0xF0 | (c >> 18));
      character += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      character += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    character += static_cast<char>(0x80 | (c & 0x3F));
    character = "«" + character + "»";
  }
  return "символ " + character + " в значении " + std::string(option) +
         " нельзя записать в кодировке Windows-1251";
}

// The texts of the options and the ticks, of any source.
core::OperationInputs Inputs(const OperationArgs& args,
                             std::string (*text)(const OperationArgs&, std::string_view)) {
  // The text function decides the encoding: Utf8Text for the check, Bytes for the run. Options
  // that were not given read as empty texts, so the same code serves any operation.
  core::OperationInputs inputs;
  inputs.searchText = text(args, "--find");
  inputs.replacementText = text(args, "--with");
  inputs.beforeText = text(args, "--before");
  inputs.afterText = text(args, "--after");
  // As the divisor box would take it; not given is 0, which divides by 100.
  inputs.divisorText = core::ReadDivisorText(args.Value("--divisor")).text;
  if (args.Has("--in-comments")) inputs.inComments = core::InComments::Change;
  inputs.force = args.Has("--force");
  inputs.dialect = args.Dialect();
  // A missing or malformed list leaves nothing ticked. TickList refuses 0, so line - 1 cannot
  // wrap: "1,5,9" ticks 0, 4 and 8.
  if (const auto tickList = TickList(args.Value("--tick")))
    for (const std::size_t line : *tickList) inputs.ticked.Tick(line - 1);
  return inputs;
}

std::string Utf8Text(const OperationArgs& args, std::string_view option) {
  return std::string(args.Value(option));
}

}  // namespace

std::span<const Operation> Operations() { return Table(); }

const Operation* FindOperation(std::string_view name) {
  for (const auto& operation : Table()) {
    if (operation.name == name) return &operation;
  }
  return nullptr;
}

std::vector<const OptionSyntax*> OperationOptions() {
  std::vector<const OptionSyntax*> options;
  for (const InputOption& option : kInputOptions) options.push_back(&option.syntax);
  return options;
}

std::string CheckOperationArgs(const Operation& operation, const OperationArgs& args) {
  const core::InputSet inputs = operation.entry->inputs;
  // Tested before Inputs is called, because Inputs passes over a malformed list without a message.
  if ((inputs & core::kTickedLines) != 0 && !TickList(args.Value("--tick")))
    return "--tick: нужны номера строк от 1 через запятую, например 1,5,9";
  if ((inputs & core::kDivisorText) != 0 && args.Has("--divisor"))
    if (std::string error = DivisorUsageError(args.Value("--divisor")); !error.empty()) return error;
  if (operation.entry->check != nullptr) {
    // Emptiness is the same in UTF-8 and in the code page, and a text the code
    // page cannot hold is named below.
    const core::InputProblem problem = operation.entry->check(Inputs(args, Utf8Text));
    if (problem) {
      const std::string_view option = OptionOf(problem.inputs);
      return option.empty() ? problem.message : problem.message + " " + std::string(option);
    }
  }
  for (const InputOption& option : kInputOptions) {
    // The ticks and the divisor have had their own tests above, and --in-comments is a flag with
    // no text to convert.
    if ((inputs & option.input) == 0 || option.input == core::kTickedLines ||
        option.input == core::kDivisorText || option.input == core::kInComments)
      continue;
    if (std::string error = CheckCodePage(args, option.syntax.name); !error.empty()) return error;
  }
  return {};
}

std::string RunOperations(std::span<const Operation* const> chain, std::string_view text,
                          const OperationArgs& args, std::vector<std::string>* notices,
                          std::string* refusal) {
  std::string resultPane;
  for (const Operation* operation : chain) {
    // The inputs come from the same arguments each time, so a ticked number means a line of the
    // text this operation reads: for the second operation, a line of the first one's result.
    core::OperationResult result = core::RunOperation(operation->entry->id, text, Inputs(args, Bytes));
    // Taken before the refusal is tested, so the notice of an operation that refuses still reaches
    // the caller.
    if (notices != nullptr && !result.notice.empty()) notices->push_back(std::move(result.notice));
    // With a reason, NoResult ends the chain and drops what earlier operations gave. Without one
    // the pane stays as it was and the chain goes on: the next operation reads the earlier result
    // or, after the first operation, an empty text rather than the source.
    if (result.effect == core::OperationResult::Effect::NoResult && !result.reason.empty()) {
      if (refusal != nullptr) *refusal = std::move(result.reason);
      return {};
    }
    // The old result is let go only after the operation has read it.
    if (result.effect != core::OperationResult::Effect::NoResult) {
      if (result.reportLines.empty()) {
        resultPane = std::move(result.text);
      } else {
        // The message box's report goes first, one line of the file each; the
        // output holds what this operation gives, not what the pane had.
        resultPane = core::JoinLines(result.reportLines, "\r\n");
        resultPane.append("\r\n").append(result.text);
      }
    }
    // "<<<": both panes hold the same text, so the next operation reads it
    // where it stands.
    text = resultPane;
  }
  return resultPane;
}

std::vector<std::unique_ptr<core::TextStage>> PieceStages(std::span<const Operation* const> chain,
                                                          const OperationArgs& args,
                                                          std::span<std::vector<std::string>> notices,
                                                          std::span<std::string> refusals) {
  // Stage k is given the addresses of notices[k] and refusals[k], so a span that is not empty must
  // be as long as the chain, and its elements must stay in place while the stages are in use.
  std::vector<std::unique_ptr<core::TextStage>> stages;
  // The command line's check has made sure the inputs work.
  const core::OperationInputs inputs = Inputs(args, Bytes);
  // An empty text gives an empty one, as after "<<<", renumbering included.
  for (std::size_t k = 0; k < chain.size(); ++k)
    stages.push_back(chain[k]->entry->stage({inputs, notices.empty() ? nullptr : &notices[k],
                                             refusals.empty() ? nullptr : &refusals[k], nullptr}));
  return stages;
}

}  // namespace stankopis::cli
