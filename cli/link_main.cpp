// stankopis-cli-link: the batch tool's link commands and its help, run by
// stankopis-cli with its own arguments, so that only they load Qt Serial Port.

#include <unistd.h>

#include <new>
#include <string>
#include <vector>

#include "cli/batch_run.h"
#include "cli/cli_io.h"
#include "cli/cli_link.h"
#include "cli/cli_options.h"
#include "cli/link_program.h"

namespace {

using namespace stankopis;

int Main(int argc, char** argv) {
  cli::GuardStandardStreams();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (!arguments.empty() && cli::IsLinkCommand(arguments[0]))
    return cli::RunLinkCommand(argc, argv, arguments);
  if (!cli::ParseCommandLine(arguments).invocation.help) {
    cli::Complain({}, "stankopis-cli-link запускается только из stankopis-cli");
    return 2;
  }
  if (const int error = cli::WriteAll(STDOUT_FILENO, cli::HelpText(cli::LinkHelpText()))) {
    cli::Complain("стандартный вывод", cli::StandardOutputError(error) + ", справка не выведена");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // As the tool itself: a Russian message and exit 1, never an uncaught exception.
  try {
    return Main(argc, argv);
  } catch (const std::bad_alloc&) {
    cli::WriteAll(STDERR_FILENO, "stankopis-cli: недостаточно памяти\n");
  } catch (...) {
    cli::WriteAll(STDERR_FILENO, "stankopis-cli: внутренняя ошибка\n");
  }
  return 1;
}
