// stankopis-cli: the editor's clean-up operations for many programs at once.

#include <unistd.h>

#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "cli/batch_run.h"
#include "cli/cli_compare.h"
#include "cli/cli_io.h"
#include "cli/cli_link.h"
#include "cli/cli_options.h"
#include "cli/cli_stats.h"
#include "cli/cli_profile.h"
#include "stankopis/version.h"

namespace {

using namespace stankopis;

int Main(int argc, char** argv) {
  cli::GuardStandardStreams();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (!arguments.empty() && cli::IsLinkCommand(arguments[0]))
    return cli::RunLinkCommand(argc, argv, arguments);
  if (!arguments.empty() && arguments.front() == cli::kCompareCommand)
    return cli::RunCompare({arguments.begin() + 1, arguments.end()});
  if (!arguments.empty() && arguments.front() == cli::kStatsCommand)
    return cli::RunStats({arguments.begin() + 1, arguments.end()});
  cli::ParseResult parsed = cli::ParseCommandLine(arguments);
  if (parsed.error.empty() && !parsed.invocation.help && !parsed.invocation.version)
    parsed.error = cli::ChooseDialect(parsed.invocation);
  if (!parsed.error.empty()) {
    cli::Complain({}, parsed.error + " (справка: stankopis-cli --help)");
    return 2;
  }
  if (parsed.invocation.help) {
    if (const int error = cli::WriteAll(STDOUT_FILENO, cli::HelpText())) {
      cli::Complain("стандартный вывод", cli::StandardOutputError(error) + ", справка не выведена");
      return 1;
    }
    return 0;
  }
  if (parsed.invocation.version) {
    if (const int error =
            cli::WriteAll(STDOUT_FILENO, "stankopis-cli (Станкопис), версия " STANKOPIS_VERSION "\n")) {
      cli::Complain("стандартный вывод", cli::StandardOutputError(error) + ", версия не выведена");
      return 1;
    }
    return 0;
  }
  return cli::RunBatch(parsed.invocation);
}

}  // namespace

int main(int argc, char** argv) {
  // Every failure ends in a Russian message and exit 1, never in an uncaught exception.
  try {
    return Main(argc, argv);
  } catch (const std::bad_alloc&) {
    cli::WriteAll(STDERR_FILENO, "stankopis-cli: недостаточно памяти\n");
  } catch (const std::system_error& failure) {
    // Work runs on the calling thread where a thread is refused; this is what is left.
    const bool refused = failure.code() == std::errc::resource_unavailable_try_again;
    cli::WriteAll(STDERR_FILENO, refused ? "stankopis-cli: не удалось запустить поток\n"
                                         : "stankopis-cli: внутренняя ошибка\n");
  } catch (...) {
    cli::WriteAll(STDERR_FILENO, "stankopis-cli: внутренняя ошибка\n");
  }
  return 1;
}
