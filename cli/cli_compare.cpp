#include "cli/cli_compare.h"

#include <unistd.h>

#include <string_view>

#include "cli/cli_io.h"
#include "cli/command_line.h"
#include "core/compare/line_compare.h"
#include "core/text/code_page.h"
#include "core/text/program_reader.h"
#include "files/program_file.h"

namespace stankopis::cli {

namespace {

constexpr int kEqual = 0, kDifferent = 1, kTrouble = 2;

std::string ParseIgnoreItems(std::string_view names, core::CompareIgnore& ignore) {
  for (std::size_t begin = 0;;) {
    const std::size_t comma = std::min(names.find(',', begin), names.size());
    const std::string_view name = names.substr(begin, comma - begin);
    bool known = false;
    for (const core::CompareItem& item : core::kCompareItems)
      if (item.toolName == name) ignore.*item.ignores = known = true;
    if (!known) return "неизвестный пункт сравнения «" + std::string(name) + "» в --ignore";
    if (comma == names.size()) return {};
    begin = comma + 1;
  }
}

struct CompareRequest {
  core::CompareIgnore ignore;
  std::vector<std::string> files;
};

constexpr OptionSyntax kIgnoreOption = {"--ignore", "ПУНКТЫ", ""};

std::string ParseCompare(const std::vector<std::string>& arguments, CompareRequest& request) {
  const OptionSyntax* const known[] = {&kIgnoreOption};
  const CommandLine line = ReadCommandLine(arguments, known, kCompareCommand);
  if (!line.error.empty()) return line.error;
  if (const GivenOption* ignore = line.Find(kIgnoreOption.name)) {
    if (std::string error = ParseIgnoreItems(ignore->value, request.ignore); !error.empty()) return error;
  }
  request.files = line.words;
  if (request.files.size() != 2) return "команде compare нужны два файла";
  if (request.files[0] == "-" && request.files[1] == "-")
    return "стандартный ввод можно сравнить только с файлом";
  return {};
}

// The program as the editor opens it, or false after complaining.
bool ReadProgram(const std::string& file, std::string& text) {
  std::string bytes;
  const files::FileFailure failure =
      file == "-" ? files::ReadDescriptor(STDIN_FILENO, bytes) : files::ReadFileBytes(file, bytes);
  if (failure) {
    std::string message;
    if (!failure.reason.empty()) message.append(failure.reason).append(" (");
    message.append(failure.description).append(failure.reason.empty() ? " (ошибка " : ", ошибка ");
    Complain(file == "-" ? "стандартный ввод" : std::string_view(file),
             message.append(std::to_string(failure.Code())).append(")"));
    return false;
  }
  text = core::ParseProgram(bytes).text;
  return true;
}

}  // namespace

int RunCompare(const std::vector<std::string>& arguments) {
  CompareRequest request;
  if (const std::string error = ParseCompare(arguments, request); !error.empty()) {
    Complain({}, error + " (справка: stankopis-cli --help)");
    return kTrouble;
  }
  std::string leftText, rightText;
  if (!ReadProgram(request.files[0], leftText) || !ReadProgram(request.files[1], rightText)) return kTrouble;
  const std::vector<std::string_view> left = core::SplitLines(leftText), right = core::SplitLines(rightText);
  const core::LineComparison comparison = core::CompareLineLists(left, right, request.ignore);
  if (comparison.limited) Complain({}, core::kCompareLimitMessage);
  if (comparison.Equal()) return kEqual;
  const std::string differences =
      core::UnifiedDifferences(comparison, left, right, request.files[0], request.files[1]);
  if (const int error = WriteAll(STDOUT_FILENO, differences)) {
    Complain("стандартный вывод", StandardOutputError(error));
    return kTrouble;
  }
  return kDifferent;
}

std::string CompareHelpText() {
  return "  compare — сравнить две программы, ФАЙЛ1 и ФАЙЛ2, и вывести различия в едином\n"
         "        формате (---/+++, @@ -l,n +l,n @@, по 3 строки вокруг); не соединяется с\n"
         "        другими операциями; код завершения 0: равны, 1: различаются, 2: ошибка\n"
         "      --ignore ПУНКТЫ — не считать различием (через запятую): numbers: номера\n"
         "        кадров, format: запись чисел, blanks: пробелы, case: регистр,\n"
         "        comments: комментарии\n";
}

}  // namespace stankopis::cli
