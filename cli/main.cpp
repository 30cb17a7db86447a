// stankopis-cli: the editor's clean-up operations for many programs at once.

#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_io.h"
#include "cli/cli_operations.h"
#include "cli/cli_options.h"
#include "core/program_reader.h"
#include "files/program_file.h"
#include "stankopis/version.h"

namespace {

using namespace stankopis;

constexpr std::string_view kStandardInput = "стандартный ввод";
constexpr std::string_view kStandardOutput = "стандартный вывод";

void Complain(std::string_view subject, std::string_view message) {
  std::string line = "stankopis-cli: ";
  if (!subject.empty()) line.append(subject).append(": ");
  line.append(message).append("\n");
  cli::WriteAll(STDERR_FILENO, line);
}

std::string FailureText(const files::FileFailure& failure) {
  return failure.description + " (ошибка " + std::to_string(failure.number) + ")";
}

// The result of one input, or false after complaining.
bool Transform(const cli::Invocation& invocation, const std::string& file, std::string& result) {
  files::FileFailure failure;
  std::string text;
  if (file == "-") {
    cli::InputBytes input;
    if (!input.ReadStandardInput()) {
      Complain(kStandardInput, "ошибка чтения");
      return false;
    }
    text = invocation.raw
               ? cli::RunOperations(invocation.chain, input.View(), invocation.args)
               : cli::RunOperations(invocation.chain, core::ParseProgram(input.View()).text, invocation.args);
  } else if (invocation.raw) {
    cli::InputBytes input;
    std::string bytes;
    std::string_view source;
    // The ordinary read is the fallback, and names any failure.
    if (input.MapFile(file)) {
      source = input.View();
    } else if (!(failure = files::ReadFileBytes(file, bytes))) {
      source = bytes;
    }
    if (!failure) text = cli::RunOperations(invocation.chain, source, invocation.args);
  } else {
    files::ReadResult read = files::ReadProgramFile(file);
    failure = std::move(read.failure);
    if (!failure) text = cli::RunOperations(invocation.chain, read.program.text, invocation.args);
  }
  if (failure) {
    Complain(file, FailureText(failure));
    return false;
  }
  result = invocation.raw ? std::move(text) : core::ProgramFileBytes(text);
  return true;
}

int Run(const cli::Invocation& invocation) {
  // Everything is read and worked out before anything is written, so a bad
  // input leaves every output as it was.
  std::vector<std::string> results(invocation.files.size());
  for (std::size_t i = 0; i < results.size(); ++i) {
    if (!Transform(invocation, invocation.files[i], results[i])) return 1;
  }

  if (invocation.inPlace) {
    for (std::size_t i = 0; i < results.size(); ++i) {
      if (const auto failure = files::WriteFileBytes(invocation.files[i], results[i])) {
        Complain(invocation.files[i], FailureText(failure));
        return 1;
      }
    }
    return 0;
  }
  if (!invocation.output.empty()) {
    std::string all;
    if (results.size() == 1) {
      all = std::move(results.front());
    } else {
      for (const auto& result : results) all += result;
    }
    if (const auto failure = files::WriteFileBytes(invocation.output, all)) {
      Complain(invocation.output, FailureText(failure));
      return 1;
    }
    return 0;
  }
  for (const auto& result : results) {
    if (!cli::WriteAll(STDOUT_FILENO, result)) {
      Complain(kStandardOutput, "ошибка записи");
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const cli::ParseResult parsed = cli::ParseCommandLine(arguments);
  if (!parsed.error.empty()) {
    Complain({}, parsed.error + " (справка: stankopis-cli --help)");
    return 2;
  }
  if (parsed.invocation.help) {
    return cli::WriteAll(STDOUT_FILENO, cli::HelpText()) ? 0 : 1;
  }
  if (parsed.invocation.version) {
    return cli::WriteAll(STDOUT_FILENO, "stankopis-cli (Станкопис), версия " STANKOPIS_VERSION "\n") ? 0 : 1;
  }
  return Run(parsed.invocation);
}
