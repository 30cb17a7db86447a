/*
 * Reads the command line in two separate passes. The first looks for a help or version request and
 * turns the outcome of printing into an exit status. The second takes one file name and stops at
 * the first argument it cannot accept. Both end the options at "--".
 */
#include "app/startup_options.h"

#include <cstdio>
#include <string_view>

#include "stankopis/version.h"

namespace stankopis::app {

namespace {

constexpr std::string_view kHelp =
    "Использование: stankopis [ПАРАМЕТРЫ] [ФАЙЛ]\n"
    "Станкопис — редактор управляющих программ станков с ЧПУ.\n"
    "ФАЙЛ, если указан, открывается при запуске.\n"
    "\n"
    "Параметры:\n"
    "  -h, --help — показать эту справку\n"
    "  --version — показать версию программы\n"
    "\n"
    "Те же операции для многих файлов сразу: stankopis-cli --help\n";

constexpr std::string_view kVersion = "stankopis (Станкопис), версия " STANKOPIS_VERSION "\n";

int Print(std::string_view text) {
  // A short write gives 1, and so does a failed flush, which catches output that was only
  // buffered.
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  return written && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

std::optional<int> AnswerInfoRequest(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // After "--" everything is a file name, "--help" included.
    if (argument == "--") break;
    if (argument == "--help" || argument == "-h") return Print(kHelp);
    if (argument == "--version") return Print(kVersion);
  }
  return std::nullopt;
}

FileRequest FindFileRequest(int argc, char* argv[]) {
  FileRequest request;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
      continue;
    }
    // A lone "-" has size 1, so it passes as a file name.
    if (!optionsEnded && argument.size() > 1 && argument.front() == '-') {
      request.error = "неизвестный параметр «" + std::string(argument) + "»";
      return request;
    }
    // For "a.nc b.nc" error is set while file still holds "a.nc", so callers check error first.
    if (request.file) {
      request.error = "можно открыть только один файл, лишний аргумент «" + std::string(argument) + "»";
      return request;
    }
    request.file = std::string(argument);
  }
  return request;
}

}  // namespace stankopis::app
