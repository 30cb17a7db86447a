/*
 * Turns the argument list into an Invocation or a usage message, and puts together the help text.
 * ReadCommandLine first sorts the arguments into options and words; the global options, the words
 * and the operations' options are then taken in that order. The order matters: the words are
 * checked against --in-place and -o, and an operation's option can be judged only once the chain
 * is known. Each step returns an empty string on success, and the first message ends the parsing.
 */
#include "cli/cli_options.h"

#include <algorithm>

#include "cli/cli_compare.h"
#include "cli/cli_stats.h"
#include "core/link/machine_profile.h"

namespace stankopis::cli {

namespace {

// The address of an entry is its identity: IsGlobal looks for it to tell these options from the
// operations' own. The code that takes the values goes by the literal names, so a new entry also
// needs a branch in TakeGlobalOptions or TakeDialectOption.
constexpr OptionSyntax kGlobalOptions[] = {
    {"--output", "ВЫХОД", "записать результат в файл ВЫХОД (через временный файл)", false, "-o"},
    {"--in-place", "", "записать результат обратно в каждый ФАЙЛ (через временный файл)"},
    {"--raw", "", "взять байты входа как текст окна и вывести результат без добавления CR LF"},
    {"--profile", "ИМЯ",
     "читать программы, как их читает станок ИМЯ из настроек редактора; без него режим программы "
     "без G90/G91 — G91, центры дуг относительные, масштабируются X Y Z I J K R"},
    {"--default-mode", "РЕЖИМ",
     "режим программы без G90/G91: absolute (G90) или incremental (G91), поверх профиля"},
    {"--letters", "БУКВЫ", "адреса, которые масштабирует scale, например XYZIJ, поверх профиля"},
    {"--help", "", "показать эту справку", false, "-h"},
    {"--version", "", "показать версию программы"},
};

// The global options and every operation's: which of the latter the chain
// takes is known only once it is read.
std::vector<const OptionSyntax*> KnownOptions() {
  std::vector<const OptionSyntax*> known;
  // By reference, so that the pointer is to the table's entry and not to a loop copy; IsGlobal
  // depends on it.
  for (const OptionSyntax& option : kGlobalOptions) known.push_back(&option);
  for (const OptionSyntax* option : OperationOptions()) known.push_back(option);
  return known;
}

// Adds the operations to chain in the order they are written, a repeated name as often as it
// stands. On a message chain keeps the names read before the bad one, so it is not to be used
// then.
std::string ParseChain(std::string_view names, std::vector<const Operation*>& chain) {
  std::size_t begin = 0;
  while (true) {
    const std::size_t comma = std::min(names.find(',', begin), names.size());
    const std::string_view name = names.substr(begin, comma - begin);
    const Operation* operation = FindOperation(name);
    if (operation == nullptr) {
      // An empty name has nothing to quote, so the whole list is shown instead. "scale," gets here
      // on its second turn: begin is 6, the size of the list, and the name is empty.
      return name.empty() ? "пустое имя операции в " + Quoted(names) : "неизвестная операция " + Quoted(name);
    }
    chain.push_back(operation);
    if (comma == names.size()) return {};
    begin = comma + 1;
  }
}

// Compares names because the operations hold copies of the option entries, whose addresses differ
// from those in a GivenOption.
bool InChain(const std::vector<const Operation*>& chain, std::string_view optionName) {
  for (const Operation* operation : chain) {
    for (const auto& option : operation->options) {
      if (option.name == optionName) return true;
    }
  }
  return false;
}

bool IsGlobal(const GivenOption& given) {
  return std::any_of(std::begin(kGlobalOptions), std::end(kGlobalOptions),
                     [&given](const OptionSyntax& option) { return &option == given.option; });
}

// Empty when the option is not one of the dialect's or its value is good.
std::string TakeDialectOption(std::string_view name, const std::string& value, Invocation& invocation) {
  if (name == "--profile") {
    // Only emptiness is tested here; the name is stored without looking the profile up.
    if (value.empty()) return "пустое имя профиля для --profile";
    invocation.profile = value;
  } else if (name == "--default-mode") {
    invocation.defaultMode = core::DistanceModeNamed(value);
    // The result of the lookup is stored first and then tested, so an unknown word leaves the
    // field empty and is reported.
    if (!invocation.defaultMode) return "--default-mode: absolute или incremental";
  } else if (name == "--letters") {
    invocation.scaledLetters = core::ScaledLettersFrom(value);
    if (!invocation.scaledLetters)
      return "--letters: нужны латинские буквы адресов, каждая один раз, кроме G, M, N, O и T "
             "(например XYZIJKR)";
  }
  return {};
}

// The global options into invocation; the message when one cannot be taken.
std::string TakeGlobalOptions(const CommandLine& line, Invocation& invocation) {
  for (const GivenOption& given : line.options) {
    // The operations' options wait for TakeOperationOptions, since the chain has not been read
    // yet.
    if (!IsGlobal(given)) continue;
    const std::string_view name = given.option->name;
    if (name == "--help") invocation.help = true;
    if (name == "--version") invocation.version = true;
    if (name == "--raw") invocation.raw = true;
    if (name == "--in-place") invocation.inPlace = true;
    // Called for each global option; names that are not the dialect's come back with an empty
    // message. A bad value is reported even when --help is also given.
    if (std::string error = TakeDialectOption(name, given.value, invocation); !error.empty()) return error;
    if (name == "--output") {
      // An empty output means "no -o" to TakeWords, so an empty name has to be refused here or it
      // would pass for an option not given.
      if (given.value.empty()) return "пустое имя файла для -o";
      invocation.output = given.value;
    }
  }
  return {};
}

// The chain and the files from the words; where the result goes checked against them.
std::string TakeWords(const CommandLine& line, Invocation& invocation) {
  // The first word is the chain and the rest are files, so a file name given alone is read as an
  // operation and reported as unknown.
  if (line.words.empty()) return "не указана операция";
  if (std::string error = ParseChain(line.words.front(), invocation.chain); !error.empty()) return error;
  invocation.files.assign(line.words.begin() + 1, line.words.end());
  // Done before the --in-place tests, so that --in-place without files meets the "-" and is
  // refused just like an explicit one.
  if (invocation.files.empty()) invocation.files.push_back("-");
  if (invocation.inPlace && !invocation.output.empty()) return "--in-place и -o нельзя указывать вместе";
  if (invocation.inPlace &&
      std::find(invocation.files.begin(), invocation.files.end(), "-") != invocation.files.end())
    return "--in-place требует имён файлов, а не стандартного ввода";
  return {};
}

std::string TakeOperationOptions(const CommandLine& line, Invocation& invocation) {
  for (const GivenOption& given : line.options) {
    if (IsGlobal(given)) continue;
    // The option is known but no operation in the chain takes it. The message repeats it as the
    // user typed it.
    if (!InChain(invocation.chain, given.option->name))
      return NotForMessage(given.typed, "выбранным операциям");
    // Stored under the table's name, whatever spelling was typed, because OperationArgs is
    // searched by that name.
    invocation.args.Set(given.option->name, given.value);
  }
  // A second pass, after all the values are stored, since one operation's check may need several
  // of them.
  for (const Operation* operation : invocation.chain) {
    for (const auto& option : operation->options) {
      // Presence is enough: an empty --with passes, as it stands for deletion. Testing this before
      // CheckOperationArgs means a missing --tick is reported as missing and not as a malformed
      // list.
      if (option.required && !invocation.args.Has(option.name)) {
        return "операции " + std::string(operation->name) + " нужен параметр " + std::string(option.name);
      }
    }
    if (std::string error = CheckOperationArgs(*operation, invocation.args); !error.empty()) return error;
  }
  return {};
}

}  // namespace

// The caller has to look at error first, since invocation may be half filled when it is set. The
// profile, mode and letters are only recorded in invocation; no dialect is set in its args here.
ParseResult ParseCommandLine(const std::vector<std::string>& arguments) {
  ParseResult parsed;
  Invocation& invocation = parsed.invocation;
  const CommandLine line = ReadCommandLine(arguments, KnownOptions());
  parsed.error = line.error;
  if (parsed.error.empty()) parsed.error = TakeGlobalOptions(line, invocation);
  // Help and version need no operation, so they return before TakeWords could complain of a
  // missing one; chain and files are then empty.
  if (!parsed.error.empty() || invocation.help || invocation.version) return parsed;
  parsed.error = TakeWords(line, invocation);
  if (parsed.error.empty()) parsed.error = TakeOperationOptions(line, invocation);
  return parsed;
}

// The link commands' help comes in as a parameter, while the texts for compare and stats are
// fetched here. An empty linkHelp simply adds nothing.
std::string HelpText(std::string_view linkHelp) {
  std::string text =
      "Использование: stankopis-cli ОПЕРАЦИЯ[,ОПЕРАЦИЯ...] [ПАРАМЕТРЫ] [ФАЙЛ...]\n"
      "           или stankopis-cli compare [--ignore ПУНКТЫ] ФАЙЛ1 ФАЙЛ2\n"
      "           или stankopis-cli stats [--json] [ПАРАМЕТРЫ] [ФАЙЛ...]\n"
      "Обрабатывает управляющие программы ЧПУ так же, как кнопки Станкописа и «<<<».\n"
      "Несколько операций через запятую выполняются по порядку.\n"
      "ФАЙЛ читается, как при открытии в редакторе; результат записывается, как при\n"
      "сохранении (текст и CR LF). Без ФАЙЛА или с «-» читается стандартный ввод;\n"
      "результаты нескольких файлов выводятся по порядку. Один файл или стандартный\n"
      "ввод, а при --in-place каждый файл, с операциями, которым не нужен весь текст\n"
      "сразу, читается и выводится по частям: если чтение прервётся, начало\n"
      "результата уже выведено (файл -o и файлы --in-place остаются прежними).\n"
      "Вход, который не является обычным файлом (канал, устройство), читается\n"
      "не больше 2 ГиБ; длиннее — ошибка. -o в существующее устройство или канал\n"
      "пишет прямо в него, а -o /dev/stdout (/dev/fd/N) — в этот дескриптор с того\n"
      "места, где он стоит; --in-place меняет только обычные файлы, сохраняя\n"
      "владельца, группу и права. Если при --in-place не удалось записать\n"
      "какой-то файл, остальные всё равно записываются, и сообщается, какие записаны.\n"
      "\nОперации:\n";
  // Appended piece by piece: "literal" + std::string trips GCC 12's -Wrestrict.
  for (const auto& operation : Operations()) {
    text.append("  ").append(operation.name).append(" — ").append(operation.help).append("\n");
    // An option is listed again under each operation that takes it, with the mark for required
    // ones, so each entry can be read alone.
    for (const auto& option : operation.options) {
      text.append("      ").append(option.name);
      if (!option.valueName.empty()) text.append(" ").append(option.valueName);
      text.append(" — ").append(option.help).append(option.required ? " (обязателен)\n" : "\n");
    }
  }
  text.append(CompareHelpText());
  text.append(StatsHelpText());
  text.append("\nПараметры:\n");
  for (const auto& option : kGlobalOptions) {
    text.append("  ");
    // The short form goes first, as in "-o, --output ВЫХОД"; options without one start with the
    // long name.
    if (!option.alias.empty()) text.append(option.alias).append(", ");
    text.append(option.name);
    if (!option.valueName.empty()) text.append(" ").append(option.valueName);
    text.append(" — ").append(option.help).append("\n");
  }
  text += linkHelp;
  text += "\nКоды завершения: 0 — успешно, 1 — ошибка чтения или записи, 2 — ошибка в командной строке.\n";
  return text;
}

}  // namespace stankopis::cli
