// stankopis-cli-link: what of the batch tool needs Qt (the link commands, the
// editor's machine profiles and the help that lists the link commands), run
// by stankopis-cli with its own arguments, so that only it loads Qt.

#include "cli/cli_link.h"
#include "cli/cli_profile.h"
#include "cli/tool_run.h"

int main(int argc, char** argv) {
  using namespace stankopis::cli;
  return RunTool(argc, argv, {LoadNamedProfile, LinkHelpText, RunLinkCommand});
}
