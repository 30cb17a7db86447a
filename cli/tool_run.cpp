/*
 * Routes a command line by its first word to the link commands, the comparison or the statistics,
 * and parses any other line as a batch of operations. What needs a function absent from side goes
 * to the link program, which takes this process's place, so that choice is made before anything is
 * written to standard output. Exceptions that escape a command end in RunTool as a message and
 * exit 1.
 */
#include "cli/tool_run.h"

#include <unistd.h>

#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "cli/batch_run.h"
#include "cli/cli_compare.h"
#include "cli/cli_io.h"
#include "cli/cli_options.h"
#include "cli/cli_profile.h"
#include "cli/cli_stats.h"
#include "cli/link_program.h"
#include "stankopis/version.h"

namespace stankopis::cli {

namespace {

// Returns only when the link program could not be started: exit 1.
int HandToLinkProgram(char** argv) {
  Complain({}, RunLinkProgram(argv));
  return 1;
}

// When side has no linkHelp, the link program is tried first; if it starts, it writes the whole
// help itself and nothing below runs.
int WriteHelp(char** argv, const LinkSide& side) {
  // Without the link program the help says why its commands cannot run.
  const std::string linkHelp =
      side.linkHelp ? side.linkHelp()
                    : "\nСвязь со станком (send, receive, ports) недоступна: " + RunLinkProgram(argv) + "\n";
  if (const int error = WriteAll(STDOUT_FILENO, HelpText(linkHelp))) {
    Complain("стандартный вывод", StandardOutputError(error) + ", справка не выведена");
    return 1;
  }
  return 0;
}

int WriteVersion() {
  if (const int error =
          WriteAll(STDOUT_FILENO, "stankopis-cli (Станкопис), версия " STANKOPIS_VERSION "\n")) {
    Complain("стандартный вывод", StandardOutputError(error) + ", версия не выведена");
    return 1;
  }
  return 0;
}

int Run(int argc, char** argv, const LinkSide& side) {
  GuardStandardStreams();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (!arguments.empty() && IsLinkCommand(arguments[0]))
    return side.runLinkCommand ? side.runLinkCommand(argc, argv, arguments) : HandToLinkProgram(argv);
  if (!arguments.empty() && arguments.front() == kCompareCommand)
    return RunCompare({arguments.begin() + 1, arguments.end()});
  if (!arguments.empty() && arguments.front() == kStatsCommand) {
    const std::vector<std::string> options(arguments.begin() + 1, arguments.end());
    // Asked only when there is no loader; a run without a profile stays in this process.
    if (!side.loadProfile && StatsNamesProfile(options)) return HandToLinkProgram(argv);
    return RunStats(options, side.loadProfile);
  }
  ParseResult parsed = ParseCommandLine(arguments);
  // A faulty line, --help and --version need no dialect, so a profile named beside them is not
  // loaded.
  const bool working = parsed.error.empty() && !parsed.invocation.help && !parsed.invocation.version;
  // The editor's settings are read through Qt, which only the link program loads.
  if (working && !parsed.invocation.profile.empty() && !side.loadProfile) return HandToLinkProgram(argv);
  // The message joins the parser's errors, so an unknown profile also ends in exit 2. A null
  // loader gets this far only when no profile is named.
  if (working) parsed.error = ChooseDialect(parsed.invocation, side.loadProfile);
  if (!parsed.error.empty()) {
    Complain({}, parsed.error + " (справка: stankopis-cli --help)");
    return 2;
  }
  // Help wins when --version is given too.
  if (parsed.invocation.help) return WriteHelp(argv, side);
  if (parsed.invocation.version) return WriteVersion();
  return RunBatch(parsed.invocation);
}

}  // namespace

int RunTool(int argc, char** argv, const LinkSide& side) {
  try {
    return Run(argc, argv, side);
  } catch (const std::bad_alloc&) {
    WriteAll(STDERR_FILENO, "stankopis-cli: недостаточно памяти\n");
  } catch (const std::system_error& failure) {
    // Work runs on the calling thread where a thread is refused; this is what is left.
    const bool refused = failure.code() == std::errc::resource_unavailable_try_again;
    WriteAll(STDERR_FILENO,
             refused ? "stankopis-cli: не удалось запустить поток\n" : "stankopis-cli: внутренняя ошибка\n");
  } catch (...) {
    WriteAll(STDERR_FILENO, "stankopis-cli: внутренняя ошибка\n");
  }
  // Reached only from the handlers above, each of which has written its message.
  return 1;
}

}  // namespace stankopis::cli
