// The troubles of "compare" end in exit 2 with a Russian message and nothing
// on standard output; the differences themselves are in golden/.

#include <gtest/gtest.h>

#include "cli_test_support.h"

namespace {

using namespace stankopis::cli_testing;

// Runs a table of wrong command lines and unreadable inputs through the inherited Run and looks in
// standard error for the text beside each row. The valid a.nc is made first, so a row fails for
// its own reason and not for want of a file.
class CliCompare : public CliTest {};

TEST_F(CliCompare, TroubleEndsInExitTwoWithAMessage) {
  const std::string a = File("a.nc", "G1 X1\r\n").string(), missing = (dir_ / "missing.nc").string();
  struct Case {
    std::vector<std::string> arguments;
    // A part of the message is enough; the last two rows look only for the file's name or the
    // program's prefix, not the cause.
    const char* message;
  };
  const Case cases[] = {
      {{"compare", a}, "команде compare нужны два файла"},
      {{"compare", a, a, a}, "команде compare нужны два файла"},
      {{"compare", "-", "-"}, "стандартный ввод можно сравнить только с файлом"},
      {{"compare", "--ignore", "format,spaces", a, a}, "неизвестный пункт сравнения «spaces» в --ignore"},
      {{"compare", "--ignore=", a, a}, "неизвестный пункт сравнения «» в --ignore"},
      {{"compare", "--ignore"}, "параметру --ignore нужно значение"},
      {{"compare", "--raw", a, a}, "неизвестный параметр «--raw» команды compare"},
      {{"compare", a, missing}, "missing.nc: "},
      {{"compare", dir_.string(), a}, "stankopis-cli: "},
  };
  for (const Case& c : cases) {
    // back() needs at least one argument, which holds as each row begins with "compare".
    SCOPED_TRACE(c.arguments.back());
    const Outcome outcome = Run(c.arguments);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
  }
}

}  // namespace
