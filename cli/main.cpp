// stankopis-cli: the editor's clean-up operations for many programs at once.
// It loads no Qt: what needs it runs in the link program (cli/link_main.cpp).

#include "cli/tool_run.h"

int main(int argc, char** argv) { return stankopis::cli::RunTool(argc, argv, {}); }
