// stankopis-cli: the editor's clean-up operations for many programs at once.

#include <unistd.h>

#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_io.h"
#include "cli/cli_operations.h"
#include "cli/cli_options.h"
#include "core/code_page.h"
#include "core/program_reader.h"
#include "files/program_file.h"
#include "stankopis/version.h"

namespace {

using namespace stankopis;

constexpr std::string_view kStandardInput = "стандартный ввод";
constexpr std::string_view kStandardOutput = "стандартный вывод";

// Names and texts from the command line may be any bytes; messages carry them escaped.
void Complain(std::string_view subject, std::string_view message) {
  std::string line = "stankopis-cli: ";
  if (!subject.empty()) line.append(core::EscapedUtf8(subject)).append(": ");
  line.append(core::EscapedUtf8(message)).append("\n");
  cli::WriteAll(STDERR_FILENO, line);
}

std::string FailureText(const files::FileFailure& failure) {
  std::string text;
  if (!failure.reason.empty()) text.append(failure.reason).append(" (");
  text.append(failure.description).append(failure.reason.empty() ? " (ошибка " : ", ошибка ");
  return text.append(std::to_string(failure.Code())).append(")");
}

// The result of one input, or false after complaining.
bool Transform(const cli::Invocation& invocation, const std::string& file, std::string& result) {
  std::string bytes;
  const bool standardInput = file == "-";
  const files::FileFailure failure =
      standardInput ? files::ReadDescriptor(STDIN_FILENO, bytes) : files::ReadFileBytes(file, bytes);
  if (failure) {
    Complain(standardInput ? kStandardInput : std::string_view(file), FailureText(failure));
    return false;
  }
  std::vector<std::string> notices;
  if (invocation.raw) {
    result = cli::RunOperations(invocation.chain, bytes, invocation.args, &notices);
  } else {
    const std::string text = core::ParseProgram(bytes).text;
    std::string().swap(bytes);
    result = core::ProgramFileBytes(cli::RunOperations(invocation.chain, text, invocation.args, &notices));
  }
  for (const std::string& notice : notices)
    Complain(standardInput ? kStandardInput : std::string_view(file), notice);
  return true;
}

// Every file is worked out before any is written, so a bad input leaves all
// of them as they were. A failed write does not stop the others; each failure
// is named, and then which files were rewritten.
int WriteInPlace(const cli::Invocation& invocation, const std::vector<std::string>& results) {
  std::vector<std::string_view> written;
  bool failed = false;
  for (std::size_t i = 0; i < results.size(); ++i) {
    if (const auto failure = files::WriteFileBytes(invocation.files[i], results[i])) {
      Complain(invocation.files[i], FailureText(failure) + ", файл оставлен как был");
      failed = true;
    } else {
      written.push_back(invocation.files[i]);
    }
  }
  if (!failed) return 0;
  if (results.size() == 1) return 1;
  std::string summary = written.empty() ? "не записан ни один файл" : "записаны:";
  for (const std::string_view name : written) summary.append(" ").append(name);
  Complain({}, summary);
  return 1;
}

int Run(const cli::Invocation& invocation) {
  // Checked before reading: reading a FIFO that is then refused could wait forever.
  if (invocation.inPlace) {
    for (const std::string& file : invocation.files) {
      if (const auto failure = files::ReplaceFailure(file)) {
        Complain(file, FailureText(failure));
        return 1;
      }
    }
  }
  std::vector<std::string> results(invocation.files.size());
  for (std::size_t i = 0; i < results.size(); ++i) {
    if (!Transform(invocation, invocation.files[i], results[i])) return 1;
  }

  if (invocation.inPlace) return WriteInPlace(invocation, results);
  if (!invocation.output.empty()) {
    std::string all;
    if (results.size() == 1) {
      all = std::move(results.front());
    } else {
      for (const auto& result : results) all += result;
    }
    if (const auto failure = files::WriteFileBytes(invocation.output, all, files::SpecialTarget::WriteInto)) {
      Complain(invocation.output, FailureText(failure));
      return 1;
    }
    return 0;
  }
  for (const auto& result : results) {
    if (const int error = cli::WriteAll(STDOUT_FILENO, result)) {
      Complain(kStandardOutput, cli::StandardOutputError(error));
      return 1;
    }
  }
  return 0;
}

int Main(int argc, char** argv) {
  cli::GuardStandardStreams();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const cli::ParseResult parsed = cli::ParseCommandLine(arguments);
  if (!parsed.error.empty()) {
    Complain({}, parsed.error + " (справка: stankopis-cli --help)");
    return 2;
  }
  if (parsed.invocation.help) {
    if (const int error = cli::WriteAll(STDOUT_FILENO, cli::HelpText())) {
      Complain(kStandardOutput, cli::StandardOutputError(error) + ", справка не выведена");
      return 1;
    }
    return 0;
  }
  if (parsed.invocation.version) {
    if (const int error =
            cli::WriteAll(STDOUT_FILENO, "stankopis-cli (Станкопис), версия " STANKOPIS_VERSION "\n")) {
      Complain(kStandardOutput, cli::StandardOutputError(error) + ", версия не выведена");
      return 1;
    }
    return 0;
  }
  return Run(parsed.invocation);
}

}  // namespace

int main(int argc, char** argv) {
  // Every failure ends in a Russian message and exit 1, never in an uncaught exception.
  try {
    return Main(argc, argv);
  } catch (const std::bad_alloc&) {
    cli::WriteAll(STDERR_FILENO, "stankopis-cli: недостаточно памяти\n");
  } catch (...) {
    cli::WriteAll(STDERR_FILENO, "stankopis-cli: внутренняя ошибка\n");
  }
  return 1;
}
