// stankopis-cli: the editor's clean-up operations for many programs at once.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_operations.h"
#include "cli/cli_options.h"
#include "core/program_reader.h"
#include "files/program_file.h"

namespace {

using namespace stankopis;

constexpr std::string_view kStandardInput = "стандартный ввод";
constexpr std::string_view kStandardOutput = "стандартный вывод";

void Complain(std::string_view subject, std::string_view message) {
  std::string line = "stankopis-cli: ";
  if (!subject.empty()) line.append(subject).append(": ");
  line.append(message).append("\n");
  [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line.data(), line.size());
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool ReadStandardInput(std::string& bytes) {
  struct stat info {};
  std::size_t capacity = 1 << 16;
  if (::fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    capacity = static_cast<std::size_t>(info.st_size) + 1;  // one read, and one to see the end
  }
  bytes.clear();
  std::size_t used = 0;
  while (true) {
    if (bytes.size() - used == 0) bytes.resize(std::max(capacity, bytes.size() * 2));
    const ssize_t got = ::read(STDIN_FILENO, bytes.data() + used, bytes.size() - used);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  bytes.resize(used);
  return true;
}

std::string FailureText(const files::FileFailure& failure) {
  return failure.description + " (ошибка " + std::to_string(failure.number) + ")";
}

// The source pane's text for one input, or false after complaining.
bool ReadInput(const std::string& file, bool raw, std::string& text) {
  if (file == "-") {
    if (!ReadStandardInput(text)) {
      Complain(kStandardInput, "ошибка чтения");
      return false;
    }
    if (!raw) text = core::ParseProgram(text).text;
    return true;
  }
  files::FileFailure failure;
  if (raw) {
    failure = files::ReadFileBytes(file, text);
  } else {
    files::ReadResult read = files::ReadProgramFile(file);
    failure = std::move(read.failure);
    text = std::move(read.program.text);
  }
  if (failure) {
    Complain(file, FailureText(failure));
    return false;
  }
  return true;
}

int Run(const cli::Invocation& invocation) {
  // Everything is read and worked out before anything is written, so a bad
  // input leaves every output as it was.
  std::vector<std::string> results;
  results.reserve(invocation.files.size());
  for (const std::string& file : invocation.files) {
    std::string text;
    if (!ReadInput(file, invocation.raw, text)) return 1;
    text = cli::RunOperations(invocation.chain, std::move(text), invocation.args);
    results.push_back(invocation.raw ? std::move(text) : core::ProgramFileBytes(text));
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
    if (!WriteAll(STDOUT_FILENO, result)) {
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
    return WriteAll(STDOUT_FILENO, cli::HelpText()) ? 0 : 1;
  }
  return Run(parsed.invocation);
}
