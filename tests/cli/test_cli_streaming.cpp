// A single file of line-local operations is streamed in pieces; --in-place
// reads every file whole first. Both must give the same bytes, whatever the
// size of the pieces.

#include <gtest/gtest.h>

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
};

std::vector<std::string> With(std::vector<std::string> command, bool raw,
                              const std::vector<std::string>& more) {
  if (raw) command.push_back("--raw");
  command.insert(command.end(), more.begin(), more.end());
  return command;
}

class CliStreaming : public CliTest {
 protected:
  void TearDown() override {
    ::unsetenv("STANKOPIS_CLI_PIECE_BYTES");
    ::unsetenv("STANKOPIS_CLI_HELD_BYTES");
    ::unsetenv("STANKOPIS_CLI_LOOK_AHEAD_BYTES");
    CliTest::TearDown();
  }

  // Every input streamed to standard output and to -o in pieces of each size
  // ("" is the tool's own), against --in-place on copies of all of them.
  void ExpectStreamedAsWhole(const std::vector<std::pair<std::string, std::string>>& inputs,
                             const std::vector<std::string>& pieceSizes, const std::vector<bool>& rawModes,
                             bool alsoToFile,
                             const std::vector<std::vector<std::string>>& commands = kCommands) {
    for (const auto& command : commands) {
      for (const bool raw : rawModes) {
        std::vector<std::string> copies;
        for (std::size_t k = 0; k < inputs.size(); ++k)
          copies.push_back(File("whole" + std::to_string(k), inputs[k].second).string());
        ::unsetenv("STANKOPIS_CLI_PIECE_BYTES");
        std::vector<std::string> inPlace = With(command, raw, {"--in-place"});
        inPlace.insert(inPlace.end(), copies.begin(), copies.end());
        const Outcome whole = Run(inPlace);
        ASSERT_EQ(whole.status, 0) << whole.err;
        for (std::size_t k = 0; k < inputs.size(); ++k) {
          const std::string expected = ReadAll(copies[k]);
          const fs::path input = File("input", inputs[k].second), output = dir_ / "output";
          for (const std::string& size : pieceSizes) {
            SCOPED_TRACE(command.front() + (raw ? " --raw" : "") + " on " + inputs[k].first +
                         " in pieces of " + (size.empty() ? "the tool's own size" : size));
            if (size.empty()) {
              ::unsetenv("STANKOPIS_CLI_PIECE_BYTES");
            } else {
              ::setenv("STANKOPIS_CLI_PIECE_BYTES", size.c_str(), 1);
            }
            const Outcome streamed = Run(With(command, raw, {input.string()}));
            EXPECT_EQ(streamed.status, 0) << streamed.err;
            EXPECT_TRUE(streamed.out == expected);
            if (!alsoToFile) continue;
            EXPECT_EQ(Run(With(command, raw, {"-o", output.string(), input.string()})).status, 0);
            EXPECT_TRUE(ReadAll(output) == expected);
          }
        }
      }
    }
  }
};

TEST_F(CliStreaming, PiecesCutLineEndsSearchTextsAndDigitRuns) {
  // Longer than many pieces; the core tests take runs a million long.
  const std::string run(5'000, '0');
  const std::vector<std::pair<std::string, std::string>> inputs = {
      {"empty", ""},
      {"line ends", "N1 X+1\r\n\r\nn2 Y0.500\r\r\nN3\rX00\n\n  N4 x0x0X0 \r"},
      {"NUL bytes", std::string("N\0 1+\0\r\0\n0.0\0x0\r\n\0", 19)},
      {"long digit run", "X." + run + "5 Y" + run + "\r\nN" + run + " x" + run},
      {"cyrillic", "N10 \xe6\xc6 X0\xe6\r\nN20 \xc4\xce\r\n"},
      {"modes", "X1 Y+2\r\nX3 (G90)\r\nG92 X1\r\nG91 X1.50\r\nX.5 G90\r\nX-2 Y1e3\r\nG91"},
  };
  ExpectStreamedAsWhole(inputs, {"", "1", "7"}, {true, false}, true);
}

// Blanks before most letters make each piece's result longer than the
// piece, and longer than one write.
std::string GrowingLines(int count = 12'000) {
  std::string lines;
  for (int k = 0; k < count; ++k) lines += "N" + std::to_string(k) + "X+1.50Y0002Z-3\r\n";
  return lines;
}

// The lines with a first mode word of either kind far in: a conversion
// starts before the look-ahead has found it, and starts again when it is the
// target's.
std::vector<std::pair<std::string, std::string>> FirstModeFarIn(const std::string& lines) {
  const std::size_t farIn = lines.find("\r\n", lines.size() - lines.size() / 8) + 2;
  std::string absolute = lines, incremental = lines;
  absolute.insert(farIn, "G90 X7 (G91)\r\n");
  incremental.insert(farIn, "(G90) G91 X7\r\n");
  return {{"G90 far in", absolute}, {"G91 far in", incremental}};
}

TEST_F(CliStreaming, ResultsLongerThanTheirPiecesGoOutWhole) {
  // Pieces of 4 KiB are read ahead and their results written on threads,
  // handed off in many blocks.
  std::vector<std::pair<std::string, std::string>> inputs = FirstModeFarIn(GrowingLines());
  inputs.emplace_back("growing", GrowingLines());
  ExpectStreamedAsWhole(inputs, {"", "40000", "4096"}, {true, false}, true);
}

TEST_F(CliStreaming, ResultsHeldUntilTheFirstModeIsFoundGoOutOnce) {
  // Megabytes, so that a conversion gives results before its end, and a
  // look-ahead that reads a byte at a time, so that they come before it
  // finds the G91: they are held to the end, or with a limit of a byte the
  // stream waits for it. Then what was held is written (to absolute), or
  // the stream starts again (to incremental).
  ::setenv("STANKOPIS_CLI_LOOK_AHEAD_BYTES", "1", 1);
  const auto g91FarIn = FirstModeFarIn(GrowingLines(100'000)).back();
  for (const char* held : {"", "1"}) {
    SCOPED_TRACE(std::string("holding ") + (*held ? held : "no limit"));
    if (*held) ::setenv("STANKOPIS_CLI_HELD_BYTES", held, 1);
    ExpectStreamedAsWhole({g91FarIn}, {"4096"}, {true}, false, {{"incremental"}, {"absolute"}});
  }
}

TEST_F(CliStreaming, CorpusStreamedAsWhole) {
  std::vector<std::pair<std::string, std::string>> inputs;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(STANKOPIS_CORPUS_DIR, error)) {
    if (entry.is_regular_file() && entry.path().filename() != "README.md")
      inputs.emplace_back(entry.path().filename().string(), ReadAll(entry.path()));
  }
  if (inputs.empty()) GTEST_SKIP() << "no corpus at " << STANKOPIS_CORPUS_DIR;
  // As files are read for the editor; --raw is the line-local stages alone, above.
  ExpectStreamedAsWhole(inputs, {""}, {false}, false);
}

TEST_F(CliStreaming, AnInputThatIsAlsoTheOutputIsReadWholeFirst) {
  const fs::path file = File("p.nc", "X+1\r\nY+2\r\n");
  // Appending to the file being read would otherwise never reach its end.
  const std::string command =
      std::string("'") + STANKOPIS_CLI + "' plus --raw '" + file.string() + "' >> '" + file.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadAll(file), "X+1\r\nY+2\r\nX1\r\nY2\r\n");
}

}  // namespace
