// The control dialect the batch tool's operations read programs in: a
// machine profile of the editor's settings, and the fields given over it.

#include "cli_test_support.h"

namespace stankopis::cli_testing {
namespace {

// Checks how the tool settles the control dialect a program is read in, by running it on small
// files. A test first stores machine profiles through EditorProfiles, then runs an operation with
// --profile, --default-mode or --letters and compares status, output and messages. An option given
// on the command line wins over the same setting of the profile, and with neither a program counts
// as incremental. Bad options end in status 2 with empty output.
class CliDialect : public CliTest {};

TEST_F(CliDialect, BadDialectOptionsAreUsageErrors) {
  // The one profile stored makes "Нет" an unknown name, while the doubled --profile names one that
  // exists, so that only the doubling can be the trouble.
  EditorProfiles("1\\name=Фреза\nsize=1\n");
  const fs::path program = File("part.nc", "X+1\r\n");
  const struct {
    std::vector<std::string> options;
    std::string message;
  } cases[] = {
      {{"--default-mode", "G90"}, "--default-mode: absolute или incremental"},
      {{"--default-mode="}, "--default-mode: absolute или incremental"},
      {{"--letters", "XYG"}, "--letters: нужны латинские буквы"},
      {{"--letters", "XX"}, "--letters: нужны латинские буквы"},
      {{"--letters="}, "--letters: нужны латинские буквы"},
      {{"--profile", "Нет"}, "нет профиля станка «Нет»"},
      {{"--profile="}, "пустое имя профиля для --profile"},
      {{"--profile", "Фреза", "--profile", "Фреза"}, "параметр --profile указан дважды"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"plus"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back(program);
    const Outcome outcome = Run(arguments);
    EXPECT_EQ(outcome.status, 2) << c.message;
    EXPECT_EQ(outcome.out, "") << c.message;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
  }
  EXPECT_EQ(ReadAll(program), "X+1\r\n");
}

// Only acceptance is checked here, not the output. The letters come in lower case with blanks
// between them, and "x y z" passes where "XYG" and "XX" are refused.
TEST_F(CliDialect, EveryOperationTakesAProfileAndItsOverrides) {
  EditorProfiles("1\\name=Фреза\n1\\defaultMode=absolute\n1\\scaledLetters=XYZIJ\nsize=1\n");
  const fs::path program = File("part.nc", "X+1\r\n");
  for (const std::string operation :
       {"plus", "zeros", "renumber", "scale", "sum", "absolute", "incremental"}) {
    const Outcome outcome =
        Run({operation, "--profile", "Фреза", "--default-mode", "incremental", "--letters=x y z", program});
    EXPECT_EQ(outcome.status, 0) << operation << ": " << outcome.err;
  }
}

// A program without G90/G91 is converted from the mode its control reads it
// in: the profile's, or --default-mode's over it.
TEST_F(CliDialect, ConversionReadsAProgramWithoutModeInTheChosenMode) {
  // The second profile leaves defaultMode out, so it must give the same result as a run without
  // options: the program is taken as incremental.
  EditorProfiles("1\\name=Фреза\n1\\defaultMode=absolute\n2\\name=Токарный\nsize=2\n");
  const fs::path square = File("square.nc", "G1 X10 Y0\r\nX10 Y10\r\nX0 Y10\r\n");
  // The points (10,0), (10,10) and (0,10) become steps from the point before, the first one from
  // zero: X10 Y0, then X0 Y10, then X-10 Y0. G91 goes in front because the program names no mode
  // itself.
  const std::string asAbsolute = "G91\r\nG1 X10 Y0\r\nX0 Y10\r\nX-10 Y0\r\n";
  // Already incremental: nothing to rewrite.
  const std::string asIncremental = "G1 X10 Y0\r\nX10 Y10\r\nX0 Y10\r\n";
  const struct {
    std::vector<std::string> options;
    std::string out;
  } cases[] = {
      {{"--profile", "Фреза"}, asAbsolute},
      {{"--profile", "Токарный"}, asIncremental},
      {{"--default-mode", "absolute"}, asAbsolute},
      {{"--profile", "Фреза", "--default-mode", "incremental"}, asIncremental},
      {{"--profile", "Токарный", "--default-mode=absolute"}, asAbsolute},
      {{}, asIncremental},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"incremental"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back(square);
    const Outcome outcome = Run(arguments);
    // A vector without elements has no back(), so the row without options needs a label of its
    // own.
    const std::string shown = c.options.empty() ? "(none)" : c.options.back();
    EXPECT_EQ(outcome.status, 0) << shown << ": " << outcome.err;
    EXPECT_EQ(outcome.out, c.out) << shown;
  }
}

}  // namespace
}  // namespace stankopis::cli_testing
