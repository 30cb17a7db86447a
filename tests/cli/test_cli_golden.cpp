// Each folder of golden/ is one run of the batch tool: "args" (one argument a
// line), "input" (standard input) and "expected" (standard output), each
// worked out by hand, "status" (the exit code) where it is not 0 and "stderr"
// (the messages, UTF-8) where the tool says something. In args
// and expected, "@case@" stands for the case's folder, so a case can name
// files of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli_test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace stankopis::cli_testing;

std::string WithFolder(std::string text, const fs::path& folder) {
  const std::string mark = "@case@";
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
    text.replace(at, mark.size(), folder.string());
  return text;
}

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
    const Outcome outcome =
        RunCli(Arguments(WithFolder(ReadAll(folder / "args"), folder)), ReadAll(folder / "input"));
    const std::string status = fs::exists(folder / "status") ? ReadAll(folder / "status") : "0";
    EXPECT_EQ(outcome.status, std::stoi(status));
    EXPECT_EQ(outcome.err, fs::exists(folder / "stderr") ? ReadAll(folder / "stderr") : "");
    EXPECT_EQ(outcome.out, WithFolder(ReadAll(folder / "expected"), folder));
  }
}

}  // namespace
