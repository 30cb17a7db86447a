#include "cli/cli_options.h"

#include <algorithm>

#include "cli/cli_compare.h"
#include "cli/cli_stats.h"
#include "core/link/machine_profile.h"

namespace stankopis::cli {

namespace {

struct GlobalOption {
  std::string_view name;
  std::string_view alias;
  std::string_view valueName;
  std::string_view help;
};

constexpr GlobalOption kGlobalOptions[] = {
    {"--output", "-o", "ВЫХОД", "записать результат в файл ВЫХОД (через временный файл)"},
    {"--in-place", "", "", "записать результат обратно в каждый ФАЙЛ (через временный файл)"},
    {"--raw", "", "", "взять байты входа как текст окна и вывести результат без добавления CR LF"},
    {"--profile", "", "ИМЯ",
     "читать программы, как их читает станок ИМЯ из настроек редактора; без него режим программы "
     "без G90/G91 — G91, центры дуг относительные, масштабируются X Y Z I J K R"},
    {"--default-mode", "", "РЕЖИМ",
     "режим программы без G90/G91: absolute (G90) или incremental (G91), поверх профиля"},
    {"--letters", "", "БУКВЫ", "адреса, которые масштабирует scale, например XYZIJ, поверх профиля"},
    {"--help", "-h", "", "показать эту справку"},
    {"--version", "", "", "показать версию программы"},
};

const GlobalOption* FindGlobal(std::string_view name) {
  for (const auto& option : kGlobalOptions) {
    if (option.name == name || (!option.alias.empty() && option.alias == name)) return &option;
  }
  return nullptr;
}

std::string Quoted(std::string_view text) { return "«" + std::string(text) + "»"; }

std::string ParseChain(std::string_view names, std::vector<const Operation*>& chain) {
  std::size_t begin = 0;
  while (true) {
    const std::size_t comma = std::min(names.find(',', begin), names.size());
    const std::string_view name = names.substr(begin, comma - begin);
    const Operation* operation = FindOperation(name);
    if (operation == nullptr) {
      return name.empty() ? "пустое имя операции в " + Quoted(names) : "неизвестная операция " + Quoted(name);
    }
    chain.push_back(operation);
    if (comma == names.size()) return {};
    begin = comma + 1;
  }
}

bool InChain(const std::vector<const Operation*>& chain, std::string_view optionName) {
  for (const Operation* operation : chain) {
    for (const auto& option : operation->options) {
      if (option.name == optionName) return true;
    }
  }
  return false;
}

std::string CheckOperationOptions(Invocation& invocation,
                                  const std::vector<std::pair<std::string, std::string>>& given) {
  for (const auto& [name, value] : given) {
    if (!InChain(invocation.chain, name)) return "параметр " + name + " не относится к выбранным операциям";
    invocation.args.Set(name, value);
  }
  for (const Operation* operation : invocation.chain) {
    for (const auto& option : operation->options) {
      if (option.required && !invocation.args.Has(option.name)) {
        return "операции " + std::string(operation->name) + " нужен параметр " + std::string(option.name);
      }
    }
    if (std::string error = CheckOperationArgs(*operation, invocation.args); !error.empty()) return error;
  }
  return {};
}

// Empty when the option is not one of the dialect's or its value is good.
std::string TakeDialectOption(std::string_view name, const std::string& value, Invocation& invocation) {
  if (name == "--profile") {
    if (value.empty()) return "пустое имя профиля для --profile";
    invocation.profile = value;
  } else if (name == "--default-mode") {
    invocation.defaultMode = core::DistanceModeNamed(value);
    if (!invocation.defaultMode) return "--default-mode: absolute или incremental";
  } else if (name == "--letters") {
    invocation.scaledLetters = core::ScaledLettersFrom(value);
    if (!invocation.scaledLetters)
      return "--letters: нужны латинские буквы адресов, каждая один раз, кроме G, M, N, O и T "
             "(например XYZIJKR)";
  }
  return {};
}

}  // namespace

ParseResult ParseCommandLine(const std::vector<std::string>& arguments) {
  ParseResult parsed;
  Invocation& invocation = parsed.invocation;
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::string>> operationOptions;
  bool optionsEnded = false;
  bool outputGiven = false;
  // Each option at most once, under its own name (-o and --output are one):
  // a second value would otherwise silently win over the first.
  std::vector<std::string_view> given;

  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (optionsEnded || argument == "-" || !argument.starts_with("-")) {
      positional.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    // "--name=value" or "--name value".
    const std::size_t equals = argument.starts_with("--") ? argument.find('=') : std::string::npos;
    const std::string name = argument.substr(0, equals);
    const GlobalOption* global = FindGlobal(name);
    const OptionSyntax* own = global == nullptr ? FindOperationOption(name) : nullptr;
    if (global == nullptr && own == nullptr) {
      parsed.error = "неизвестный параметр " + Quoted(argument);
      return parsed;
    }
    const std::string_view canonical = global != nullptr ? global->name : own->name;
    if (std::find(given.begin(), given.end(), canonical) != given.end()) {
      parsed.error = "параметр " + name + " указан дважды";
      return parsed;
    }
    given.push_back(canonical);
    const bool takesValue = !(global != nullptr ? global->valueName : own->valueName).empty();
    std::string value;
    if (equals != std::string::npos) {
      if (!takesValue) {
        parsed.error = "параметр " + name + " не принимает значения";
        return parsed;
      }
      value = argument.substr(equals + 1);
    } else if (takesValue) {
      if (i + 1 == arguments.size()) {
        parsed.error = "параметру " + name + " нужно значение";
        return parsed;
      }
      value = arguments[++i];
    }

    if (own != nullptr) {
      operationOptions.emplace_back(name, std::move(value));
    } else if (global->name == "--help") {
      invocation.help = true;
    } else if (global->name == "--version") {
      invocation.version = true;
    } else if (global->name == "--raw") {
      invocation.raw = true;
    } else if (std::string error = TakeDialectOption(global->name, value, invocation); !error.empty()) {
      parsed.error = std::move(error);
      return parsed;
    } else if (global->name == "--in-place") {
      invocation.inPlace = true;
    } else if (global->name == "--output") {
      if (value.empty()) {
        parsed.error = "пустое имя файла для -o";
        return parsed;
      }
      outputGiven = true;
      invocation.output = std::move(value);
    }
  }
  if (invocation.help || invocation.version) return parsed;

  if (positional.empty()) {
    parsed.error = "не указана операция";
    return parsed;
  }
  if (parsed.error = ParseChain(positional.front(), invocation.chain); !parsed.error.empty()) return parsed;
  invocation.files.assign(positional.begin() + 1, positional.end());
  if (invocation.files.empty()) invocation.files.push_back("-");

  if (invocation.inPlace && outputGiven) {
    parsed.error = "--in-place и -o нельзя указывать вместе";
  } else if (invocation.inPlace &&
             std::find(invocation.files.begin(), invocation.files.end(), "-") != invocation.files.end()) {
    parsed.error = "--in-place требует имён файлов, а не стандартного ввода";
  } else {
    parsed.error = CheckOperationOptions(invocation, operationOptions);
  }
  return parsed;
}

std::string HelpText(std::string_view linkHelp) {
  std::string text =
      "Использование: stankopis-cli ОПЕРАЦИЯ[,ОПЕРАЦИЯ...] [ПАРАМЕТРЫ] [ФАЙЛ...]\n"
      "           или stankopis-cli compare [--ignore ПУНКТЫ] ФАЙЛ1 ФАЙЛ2\n"
      "           или stankopis-cli stats [--json] [ПАРАМЕТРЫ] [ФАЙЛ...]\n"
      "Обрабатывает управляющие программы ЧПУ так же, как кнопки Станкописа и «<<<».\n"
      "Несколько операций через запятую выполняются по порядку.\n"
      "ФАЙЛ читается, как при открытии в редакторе; результат записывается, как при\n"
      "сохранении (текст и CR LF). Без ФАЙЛА или с «-» читается стандартный ввод;\n"
      "результаты нескольких файлов выводятся по порядку. Один обычный файл без\n"
      "--in-place, с операциями, которым не нужен весь текст сразу, читается и\n"
      "выводится по частям: если чтение прервётся, начало результата уже выведено\n"
      "(файл -o при этом остаётся прежним).\n"
      "Вход, который не является обычным файлом (канал, устройство), читается\n"
      "не больше 2 ГиБ; длиннее — ошибка. -o в существующее устройство или канал\n"
      "пишет прямо в него; --in-place меняет только обычные файлы, сохраняя\n"
      "владельца, группу и права. Если при --in-place не удалось записать\n"
      "какой-то файл, остальные всё равно записываются, и сообщается, какие записаны.\n"
      "\nОперации:\n";
  // Appended piece by piece: "literal" + std::string trips GCC 12's -Wrestrict.
  for (const auto& operation : Operations()) {
    text.append("  ").append(operation.name).append(" — ").append(operation.help).append("\n");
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
