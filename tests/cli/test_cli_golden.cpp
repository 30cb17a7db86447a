// Each folder of golden/ is one run of the batch tool: "args" (one argument a
// line), "input" (standard input) and "expected" (standard output), each
// worked out by hand.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli_test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace stankopis::cli_testing;

std::vector<std::string> Arguments(const std::string& text) {
  std::vector<std::string> arguments;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) arguments.push_back(line);
  return arguments;
}

TEST(CliGolden, EveryCaseGivesItsExpectedOutput) {
  std::vector<fs::path> cases;
  for (const auto& entry : fs::directory_iterator(STANKOPIS_GOLDEN_DIR))
    if (entry.is_directory()) cases.push_back(entry.path());
  ASSERT_FALSE(cases.empty()) << "no cases in " << STANKOPIS_GOLDEN_DIR;
  for (const fs::path& folder : cases) {
    SCOPED_TRACE(folder.filename().string());
    const Outcome outcome = RunCli(Arguments(ReadAll(folder / "args")), ReadAll(folder / "input"));
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.out, ReadAll(folder / "expected"));
  }
}

}  // namespace
