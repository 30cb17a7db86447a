// A single file is streamed in pieces, to standard output or -o, and so is
// each file of --in-place. All must give the same bytes. The engine's piece
// sizes and read-ahead are tested in process (tests/core/test_stream_engine.cpp);
// these run the tool end to end.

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
    {"plus,absolute"},
    // The second conversion reads the first one's result.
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

TEST_P(CliStreaming, MegabytesReadAheadAsReadWhole) {
  // Over a megabyte, so that pieces are read ahead and written on threads;
  // a mode word of either kind far in.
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

using CliConversionCheck = CliTest;

// A conversion that refuses its program, by a line that may stand at its
// end, writes nothing however the program comes and says what the run of
// the whole text says (two inputs are read whole). The program is over a
// megabyte, so that results would be on their way out before the end.
TEST_F(CliConversionCheck, ARefusedProgramWritesNothingHoweverItComes) {
  std::string lead;
  for (int line = 0; lead.size() < (std::size_t{3} << 19); ++line)
    lead += "N" + std::to_string(line) + " G1 X" + std::to_string(line % 97) + ".5 Y-2\n";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"absolute", "G91\n" + lead + "G28 Z0\nZ-3\n"},
      {"plus,incremental", lead + "#1=2\nX#1\n"},
      {"absolute,incremental", "G91\n" + lead + "G28 Z0\nZ-3\n"},
      {"incremental,plus", lead + "M98 P100"},
  };
  const fs::path other = File("other.nc", "X1\n");
  for (const auto& [chain, program] : cases) {
    SCOPED_TRACE(chain);
    const fs::path source = File("p.nc", program), target = File("out.nc", "old");
    const Outcome whole = Run({chain, source.string(), other.string()});
    ASSERT_EQ(whole.status, 1);
    ASSERT_NE(whole.err.find("программа не переписана"), std::string::npos) << whole.err;
    const Outcome toStdout = Run({chain, source.string()});
    EXPECT_EQ(toStdout.status, 1);
    EXPECT_EQ(toStdout.out, "");
    EXPECT_EQ(toStdout.err, whole.err);
    const Outcome toTarget = Run({chain, "-o", target.string(), source.string()});
    EXPECT_EQ(toTarget.status, 1);
    EXPECT_EQ(toTarget.err, whole.err);
    // Written where standard output stands, as standard output is: nothing either.
    const Outcome byName = Run({chain, "-o", "/dev/stdout", source.string()});
    EXPECT_EQ(byName.status, 1);
    EXPECT_EQ(byName.out, "");
    EXPECT_EQ(byName.err, whole.err);
    const Outcome inPlace = Run({chain, "--in-place", source.string()});
    EXPECT_EQ(inPlace.status, 1);
    EXPECT_EQ(inPlace.err, whole.err);
    EXPECT_TRUE(ReadAll(source) == program);
    const std::string piped = "cat '" + source.string() + "' | '" STANKOPIS_CLI "' " + chain + " -o '" +
                              target.string() + "' 2>'" + (dir_ / "err").string() + "'";
    const int status = std::system(piped.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    std::string named = whole.err;
    named.replace(named.find(source.string()), source.string().size(), "стандартный ввод");
    EXPECT_EQ(ReadAll(dir_ / "err"), named);
    EXPECT_EQ(ReadAll(target), "old");
    // Forced, each way writes the same rewrite.
    const Outcome forced = Run({chain, "--force", source.string()});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(Run({chain, "--force", "-o", target.string(), source.string()}).status, 0);
    EXPECT_TRUE(ReadAll(target) == forced.out);
    EXPECT_TRUE(Run({chain, "--force", "-o", "/dev/stdout", source.string()}).out == forced.out);
  }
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
