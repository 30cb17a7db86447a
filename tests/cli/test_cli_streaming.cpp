// A single file of line-local operations is streamed in pieces; --in-place
// reads every file whole first. Both must give the same bytes. The engine's
// piece sizes, read-ahead and the results kept back are tested in process
// (tests/core/test_stream_engine.cpp); these run the tool end to end.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>

#include "cli_test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace stankopis::cli_testing;

const std::vector<std::vector<std::string>> kCommands = {
    {"plus"},
    {"spaces"},
    {"zeros"},
    {"renumber"},
    {"replace", "--find", "x0", "--with", "ж"},
    {"insert", "--tick", "1,3,40", "--before", "ДО", "--after", "ПОСЛЕ"},
    {"zeros,renumber,plus"},
    {"scale", "--divisor", "7"},
    {"sum"},
    {"incremental"},
    // Read ahead to the first mode word behind the operations before it.
    {"plus,absolute"},
    // The second conversion's first mode is learned from the first one's result.
    {"absolute,incremental"},
};

std::vector<std::string> With(std::vector<std::string> command, bool raw,
                              const std::vector<std::string>& more) {
  if (raw) command.push_back("--raw");
  command.insert(command.end(), more.begin(), more.end());
  return command;
}

// Each command on its own, so that each test runs a few processes.
class CliStreaming : public CliTest, public ::testing::WithParamInterface<std::vector<std::string>> {
 protected:
  // Every input streamed to standard output (and the first to -o), against
  // --in-place on copies of all of them.
  void ExpectStreamedAsWhole(const std::vector<std::pair<std::string, std::string>>& inputs,
                             const std::vector<bool>& rawModes) {
    const std::vector<std::string>& command = GetParam();
    for (const bool raw : rawModes) {
      std::vector<std::string> copies;
      for (std::size_t k = 0; k < inputs.size(); ++k)
        copies.push_back(File("whole" + std::to_string(k), inputs[k].second).string());
      std::vector<std::string> inPlace = With(command, raw, {"--in-place"});
      inPlace.insert(inPlace.end(), copies.begin(), copies.end());
      // A conversion refuses some programs, which leaves every file of the
      // run as it was: then each goes on its own.
      std::vector<int> statuses(inputs.size(), Run(inPlace).status);
      if (statuses.front() != 0)
        for (std::size_t k = 0; k < inputs.size(); ++k)
          statuses[k] = Run(With(command, raw, {"--in-place", copies[k]})).status;
      for (std::size_t k = 0; k < inputs.size(); ++k) {
        SCOPED_TRACE(command.front() + (raw ? " --raw" : "") + " on " + inputs[k].first);
        const std::string expected = ReadAll(copies[k]);
        const fs::path input = File("input", inputs[k].second), output = dir_ / "output";
        const Outcome streamed = Run(With(command, raw, {input.string()}));
        EXPECT_EQ(streamed.status, statuses[k]) << streamed.err;
        if (statuses[k] != 0) {
          EXPECT_EQ(expected, inputs[k].second);
          EXPECT_EQ(streamed.out, "");
          continue;
        }
        EXPECT_TRUE(streamed.out == expected);
        if (k > 0) continue;
        EXPECT_EQ(Run(With(command, raw, {"-o", output.string(), input.string()})).status, 0);
        EXPECT_TRUE(ReadAll(output) == expected);
      }
    }
  }
};

INSTANTIATE_TEST_SUITE_P(Commands, CliStreaming, ::testing::ValuesIn(kCommands),
                         [](const ::testing::TestParamInfo<std::vector<std::string>>& info) {
                           std::string name = std::to_string(info.index) + "_";
                           for (const char c : info.param.front()) name += std::isalnum(c) ? c : '_';
                           return name;
                         });

TEST_P(CliStreaming, LineEndsSearchTextsAndDigitRunsAsReadWhole) {
  const std::string run(5'000, '0');
  const std::vector<std::pair<std::string, std::string>> inputs = {
      {"modes", "X1 Y+2\r\nX3 (G90)\r\nG92 X1\r\nG91 X1.50\r\nX.5 G90\r\nX-2 Y1e3\r\nG91"},
      {"empty", ""},
      {"line ends", "N1 X+1\r\n\r\nn2 Y0.500\r\r\nN3\rX00\n\n  N4 x0x0X0 \r"},
      {"NUL bytes", std::string("N\0 1+\0\r\0\n0.0\0x0\r\n\0", 19)},
      {"long digit run", "X." + run + "5 Y" + run + "\r\nN" + run + " x" + run},
      {"cyrillic", "N10 \xe6\xc6 X0\xe6\r\nN20 \xc4\xce\r\n"},
  };
  ExpectStreamedAsWhole(inputs, {true, false});
}

// Blanks before most letters make each piece's result longer than the
// piece, and longer than one write.
std::string GrowingLines(int count) {
  std::string lines;
  for (int k = 0; k < count; ++k) lines += "N" + std::to_string(k) + "X+1.50Y0002Z-3\r\n";
  return lines;
}

TEST_P(CliStreaming, MegabytesReadAheadAndLookedAheadAsReadWhole) {
  // Over a megabyte, so that pieces are read ahead and written on threads,
  // and a conversion starts before the look-ahead has found the first mode
  // word of either kind far in, and starts again when it is the target's.
  const std::string lines = GrowingLines(60'000);
  const std::size_t farIn = lines.find("\r\n", lines.size() - lines.size() / 8) + 2;
  std::string absolute = lines, incremental = lines;
  absolute.insert(farIn, "G90 X7 (G91)\r\n");
  incremental.insert(farIn, "(G90) G91 X7\r\n");
  ExpectStreamedAsWhole({{"G91 far in", incremental}, {"G90 far in", absolute}}, {true});
}

TEST_P(CliStreaming, CorpusStreamedAsWhole) {
  std::vector<std::pair<std::string, std::string>> inputs;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(STANKOPIS_CORPUS_DIR, error)) {
    if (entry.is_regular_file() && entry.path().filename() != "README.md")
      inputs.emplace_back(entry.path().filename().string(), ReadAll(entry.path()));
  }
  if (inputs.empty()) GTEST_SKIP() << "no corpus at " << STANKOPIS_CORPUS_DIR;
  // As files are read for the editor; --raw is the line-local stages alone, above.
  ExpectStreamedAsWhole(inputs, {false});
}

using CliReadWhole = CliTest;

TEST_F(CliReadWhole, AnInputThatIsAlsoTheOutputIsReadWholeFirst) {
  const fs::path file = File("p.nc", "X+1\r\nY+2\r\n");
  // Appending to the file being read would otherwise never reach its end.
  const std::string command =
      std::string("'") + STANKOPIS_CLI + "' plus --raw '" + file.string() + "' >> '" + file.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadAll(file), "X+1\r\nY+2\r\nX1\r\nY2\r\n");
}

}  // namespace
