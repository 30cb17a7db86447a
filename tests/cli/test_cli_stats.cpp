// "stats": what it refuses on the command line (exit 2), a file it cannot
// read among others (exit 1, the others still reported), and the options
// over the profile's values; the reports themselves are in golden/.

#include <gtest/gtest.h>

#include "cli_test_support.h"

namespace {

using namespace stankopis::cli_testing;

class CliStats : public CliTest {};

TEST_F(CliStats, AWrongCommandLineEndsInExitTwo) {
  // A readable program, so that a case which names it can fail on its option alone.
  const std::string a = File("a.nc", "G1 X1 F10\r\n").string();
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  // The lower limits differ: --rapid starts at 1, while --accel takes 0, which
  // OptionsStandOverTheDefaults uses. Each message is a part of stderr, looked up with find.
  const Case cases[] = {
      {{"stats", "--rapid", "0", a}, "значение --rapid должно быть числом от 1 до 1000000, а не «0»"},
      {{"stats", "--accel=-1", a}, "значение --accel должно быть числом от 0 до 100000, а не «-1»"},
      {{"stats", "--tool-change", "5s", a}, "значение --tool-change должно быть числом"},
      {{"stats", "--default-mode", "g90", a}, "--default-mode: absolute или incremental, а не «g90»"},
      {{"stats", "--rapid"}, "параметру --rapid нужно значение"},
      {{"stats", "--raw", a}, "неизвестный параметр «--raw» команды stats"},
  };
  for (const Case& c : cases) {
    // Names the case by its second argument, so a case needs at least two.
    SCOPED_TRACE(c.arguments[1]);
    const Outcome outcome = Run(c.arguments);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
  }
}

TEST_F(CliStats, AFileThatCannotBeReadLeavesTheOthersReported) {
  const std::string a = File("a.nc", "G91 G0 X10\r\n").string(), missing = (dir_ / "missing.nc").string();
  // The missing file comes first, so the good one is reported after a failure and not before it.
  // The option after the files shows that the order is free.
  const Outcome outcome = Run({"stats", "--json", missing, a, "--default-mode", "absolute"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("missing.nc: "), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.out.find("missing"), std::string::npos);
  EXPECT_NE(outcome.out.find("\"rapid_length\": 10,"), std::string::npos) << outcome.out;
}

TEST_F(CliStats, OptionsStandOverTheDefaults) {
  // Read as increments the rapids are 10+10=20 long; as absolute the second X10 does not move,
  // which leaves 10. At --rapid 1200 a length of 20 takes 20/1200 of a minute, 1 s. The single M6
  // makes the tool change time equal to the option's value.
  const std::string a = File("a.nc", "G0 X10\r\nX10\r\nT1 M6\r\n").string();
  struct Case {
    std::vector<std::string> options;
    // Ends with the comma after the number, so that 20 does not match 200, nor 1 match 1.5.
    const char* figure;
  };
  // The two cases without options look at different figures. An acceleration of 0 gives the same
  // null as leaving --accel out.
  const Case cases[] = {
      {{}, "\"rapid_length\": 20, "},  // read as G91 without a profile
      {{"--default-mode", "absolute"}, "\"rapid_length\": 10, "},
      {{"--rapid", "1200"}, "\"rapid_s\": 1, "},
      {{"--tool-change", "0.5"}, "\"tool_change_s\": 0.5, "},
      {{}, "\"time_accel_s\": null, "},
      {{"--accel", "0"}, "\"time_accel_s\": null, "},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments{"stats", "--json"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back(a);
    const Outcome outcome = Run(arguments);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(outcome.out.find(c.figure), std::string::npos) << c.figure << "\n" << outcome.out;
  }
}

}  // namespace
