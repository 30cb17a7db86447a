// The batch tool run as a program, as shops and scripts run it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../common/same_lines.h"
#include "cli_test_support.h"
#include "core/text/program_reader.h"
#include "fault_preload.h"
#include "reference.h"

namespace {

namespace fs = std::filesystem;
using namespace stankopis;
using namespace stankopis::cli_testing;

// Starts the built batch tool as a separate process, once or several times in a test, and checks
// its exit status, its two output streams and the files it leaves behind. Expected program text
// comes either from literals or from the reference functions, which AsTheEditorWould chains and
// then saves through the core's own writer. The tests agree on three statuses: 0 for success, 1
// for a file that cannot be read or written, 2 for a faulty command line. Inputs lie in the
// fixture's fresh folder, so a listing of it shows stray output. Lines counts line feeds, which is
// how an error is held to a single line of message.
std::size_t Lines(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class Cli : public CliTest {
 protected:
  // Names in the folder other than the test's own, to spot leftover temporaries.
  std::vector<std::string> Listing() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    // A directory iterator gives names in no set order; sorting lets callers compare with a
    // literal list, which must itself be in sorted order.
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Pressing the buttons and "<<<" in order, then saving.
std::string AsTheEditorWould(std::string_view fileBytes) {
  // The steps follow the order of "zeros,plus,spaces,renumber", so this serves as the expected
  // text only for runs that name these four operations in that order and leave out --raw.
  std::string text = reference::ParseProgram(fileBytes).text;
  text = reference::RemoveZeros(text);
  text = reference::RemovePlusSigns(text);
  text = reference::InsertSpaces(text);
  text = reference::RenumberBlocks(text);
  return core::ProgramFileBytes(text);
}

// One program holds what reading and the operations have to deal with: blanks at both ends of
// lines, LF and CR LF mixed, an empty line, a comment, plus signs, and zeros on both sides of a
// number.
const std::string kProgram = "  %\nN0010G01X+010.500Y-0.500\n\nN0020 M03 (NAME)  \r\nN0030G00Z+005\n";

TEST_F(Cli, ChainAppliesOperationsInOrderAsTheEditorReadsAndSaves) {
  const fs::path file = File("part.nc", kProgram);
  const Outcome outcome = Run({"zeros,plus,spaces,renumber", file});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, AsTheEditorWould(kProgram));
  // The literal stands beside the computed text so that a mistake shared by the tool and the
  // core's writer still shows. N0010G01X+010.500Y-0.500 becomes N1 G01 X10.5 Y-0.5: the zero
  // before the decimal point stays, as does the one in G01, and the empty line takes no number.
  EXPECT_EQ(outcome.out, "%\r\nN1 G01 X10.5 Y-0.5\r\n\r\nN2 M03 (NAME)\r\nN3 G00 Z5\r\n");
  EXPECT_EQ(outcome.err, "");
  // With --in-comments the result must be the same, since (NAME) has neither a digit nor a plus
  // for the operations to change.
  EXPECT_EQ(Run({"zeros,plus,spaces,renumber", "--in-comments", file}).out,
            "%\r\nN1 G01 X10.5 Y-0.5\r\n\r\nN2 M03 (NAME)\r\nN3 G00 Z5\r\n");

  // Order matters: once the plus is gone, the zeros stand behind the code letter.
  EXPECT_EQ(Run({"zeros,plus", "--raw", "-"}, "G+007").out, "G7");
  // Here plus runs first and makes G007, which zeros then leaves alone; in the other order zeros
  // makes G+7 and plus makes G7.
  EXPECT_EQ(Run({"plus,zeros", "--raw", "-"}, "G+007").out, "G007");
}

TEST_F(Cli, RawTakesAndGivesBytesExactly) {
  std::string bytes;
  // The counter is an int because a char type could not reach 256 to end the loop. The bytes
  // include NUL, which is why the string is built by appending.
  for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
  // The tail gives the operations something to change, then ends in LF, CR CR LF and unfinished
  // blanks, which a run without --raw would not be expected to keep as they are.
  bytes += " N0010 X+007\n\r\r\n  ";
  const fs::path file = File("binary.nc", bytes);
  const struct {
    std::string operation, expected;
  } cases[] = {
      {"zeros", reference::RemoveZeros(bytes)},
      {"renumber", reference::RenumberBlocks(bytes)},
      {"plus", reference::RemovePlusSigns(bytes)},
      {"spaces", reference::InsertSpaces(bytes)},
  };
  for (const auto& c : cases) {
    const Outcome outcome = Run({"--raw", c.operation, file});
    EXPECT_EQ(outcome.status, 0) << c.operation << ": " << outcome.err;
    EXPECT_EQ(outcome.out, c.expected) << c.operation;
    // With no file named the tool reads standard input. The option also moves behind the operation
    // here, so both positions are covered.
    EXPECT_EQ(Run({c.operation, "--raw"}, bytes).out, c.expected) << c.operation << " from standard input";
  }
  // Empty input must stay empty, from standard input and from a file: no line end may be added.
  EXPECT_EQ(Run({"plus", "--raw"}, "").out, "");
  EXPECT_EQ(Run({"plus", "--raw", File("empty.nc", "")}).out, "");
}

TEST_F(Cli, StandardInputAlreadyPartlyReadStartsWhereItStands) {
  File("input.nc", "skipped\nX+1+");
  // RunCli opens its input afresh at offset 0, so a shell is needed here. Its read takes "skipped"
  // and the line feed, 8 bytes, and the tool shares the same open file, so it must begin at offset
  // 8 and not go back to the start.
  const std::string script =
      "cd '" + dir_.string() + "' && (read -r line; '" + STANKOPIS_CLI + "' --raw plus) < input.nc > result";
  ASSERT_EQ(std::system(script.c_str()), 0);
  EXPECT_EQ(ReadAll(dir_ / "result"), "X1");
}

// As the shell's <(printf 'X+1\n') hands it over: a path that is a pipe.
TEST_F(Cli, ProgramReadFromAPipe) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // Four bytes fit in the pipe's buffer, so this write returns with no reader yet. The write end
  // is closed before the tool starts; a copy inherited by the tool would keep the pipe open and
  // its reading would never come to an end.
  ASSERT_EQ(::write(ends[1], "X+1\n", 4), 4);
  ::close(ends[1]);
  // The tool inherits the read end, as a shell's process substitution does.
  const Outcome outcome = Run({"plus", "/dev/fd/" + std::to_string(ends[0])});
  ::close(ends[0]);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  // Without --raw the line feed is saved as CR LF.
  EXPECT_EQ(outcome.out, "X1\r\n");

  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening blocks until the tool opens its end, so the writer has a thread.
  std::thread writer([&] { WriteAll(fifo, "N1 X+2\n"); });
  // The tool must run before the join: the writer thread stays blocked in its open until a reader
  // comes, so joining first would wait for ever.
  const Outcome named = Run({"plus", fifo});
  writer.join();
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.out, "N1 X2\r\n");
}

TEST_F(Cli, StandardInputAndSeveralFiles) {
  // The first file has no line end, which the checks below rely on to show how inputs are joined.
  const fs::path first = File("a.nc", "N0010 X+1"), second = File("b.nc", "N0020 Y+2\n");
  EXPECT_EQ(Run({"zeros"}, kProgram).out, Run({"zeros", "-"}, kProgram).out);
  EXPECT_EQ(Run({"zeros"}, kProgram).out, Run({"zeros", File("c.nc", kProgram)}).out);

  const Outcome both = Run({"zeros,plus", first, "-", second}, "X+03");
  EXPECT_EQ(both.status, 0) << both.err;
  // The dash takes standard input at its own place between the files. Neither a.nc nor "X+03" ends
  // its line, yet both are closed with CR LF, so that neighbouring programs do not run together.
  EXPECT_EQ(both.out, "N10 X1\r\nX3\r\nN20 Y2\r\n");

  // Renumbering starts again at N1 in each file, as each is opened anew.
  EXPECT_EQ(Run({"renumber", "--raw", first, second}).out, "N1 X+1N1 Y+2\n");
}

TEST_F(Cli, OutputFileAndInPlace) {
  const fs::path source = File("part.nc", kProgram), out = dir_ / "out.nc";
  Outcome outcome = Run({"zeros,plus,spaces,renumber", "-o", out, source});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(ReadAll(out), AsTheEditorWould(kProgram));
  // Writing to another file must leave the source as it was; the in-place run below depends on it
  // still holding kProgram.
  EXPECT_EQ(ReadAll(source), kProgram);

  const fs::path other = File("other.nc", "X+1\n");
  outcome = Run({"zeros,plus,spaces,renumber", "--in-place", source, other});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(ReadAll(source), AsTheEditorWould(kProgram));
  // Renumbering gives no number to a line that had none, so X+1 becomes X1 and not N1 X1.
  EXPECT_EQ(ReadAll(other), "X1\r\n");
  // Neither way of writing may leave a temporary file in the folder.
  EXPECT_EQ(Listing(), (std::vector<std::string>{"other.nc", "out.nc", "part.nc"}));

  outcome = Run({"plus", "--raw", "--output=" + out.string(), "-"}, "+1+");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  // The new content is one byte while the old was a whole program, so a file written over without
  // being cut short would show its old tail.
  EXPECT_EQ(ReadAll(out), "1");
}

TEST_F(Cli, FileErrorsNameTheFileAndWriteNothing) {
  // The missing file has a Cyrillic name, so the message must also carry a path beyond ASCII
  // unharmed.
  const fs::path good = File("good.nc", "X+1\n"), out = File("out.nc", "old"), missing = dir_ / "нет.nc";
  fs::create_directory(dir_ / "folder");
  const struct {
    std::vector<std::string> arguments;
    std::string named;
  } cases[] = {
      {{"plus", missing}, missing},
      {{"plus", "--raw", missing}, missing},
      {{"plus", good, missing}, missing},
      {{"plus", "-o", out, good, missing}, missing},
      {{"plus", "--in-place", good, missing}, missing},
      {{"plus", dir_ / "folder"}, dir_ / "folder"},
      {{"plus", "-o", dir_ / "no" / "such.nc", good}, dir_ / "no" / "such.nc"},
      {{"plus", "-o", dir_ / "folder", good}, dir_ / "folder"},
      // After "--" every word is a file, one that looks like an option too.
      {{"plus", "--", "--raw"}, "--raw"},
  };
  // The cases share one folder, and its contents are checked after each run, so a case that wrote
  // something would be caught at once.
  for (const auto& c : cases) {
    const Outcome outcome = Run(c.arguments);
    EXPECT_EQ(outcome.status, 1) << c.named;
    // This holds for a good file followed by a missing one too: nothing may reach standard output
    // until the later input has been found readable.
    EXPECT_EQ(outcome.out, "") << c.named;
    EXPECT_EQ(Lines(outcome.err), 1u) << outcome.err;
    EXPECT_NE(outcome.err.find(c.named), std::string::npos) << outcome.err;
    // In the --in-place case the good file comes first and must still be unchanged, so a failure
    // on a later file has to be known before the first is rewritten.
    EXPECT_EQ(ReadAll(good), "X+1\n");
    EXPECT_EQ(ReadAll(out), "old");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"folder", "good.nc", "out.nc"}));
  }
  EXPECT_NE(Run({"plus", missing}).err.find("Файл не найден"), std::string::npos);
}

TEST_F(Cli, UnreadableFile) {
  const fs::path locked = File("locked.nc", "X+1");
  fs::permissions(locked, fs::perms::none);
  // Root reads any file: its open is then made to fail as the system would.
  std::optional<FaultsInTool> faults;
  // The fault is set through the environment, which the tool takes over when it starts, so the
  // object is declared outside this branch to live through the run. The path must match the one
  // given to the tool exactly.
  if (::geteuid() == 0)
    faults.emplace(FaultList{{"STANKOPIS_FAULT_OPEN", std::to_string(EACCES) + ":" + locked.string()}});
  const Outcome outcome = Run({"plus", locked});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find(locked.string()), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find("Отказано в доступе (ошибка 70)"), std::string::npos) << outcome.err;
}

TEST_F(Cli, UsageErrorsExitWithTwo) {
  const fs::path good = File("good.nc", "X+1\n");
  // Besides unknown words, these cover an empty name in the operation list, a value given to a
  // switch, a value left out, and --in-place with no file, with standard input or together with
  // -o.
  const std::vector<std::string> cases[] = {
      {},
      {"bogus", good},
      {"zeros,bogus", good},
      {"zeros,", good},
      {",zeros", good},
      {"zeros", "--bogus", good},
      {"zeros", "-x", good},
      {"zeros", "--raw=yes", good},
      {"zeros", good, "-o"},
      {"zeros", "-o", "a", "-o", "b", good},
      {"zeros", "--in-place"},
      {"zeros", "--in-place", "-"},
      {"zeros", "--in-place", "-o", "x", good},
      {"--raw"},
  };
  for (const auto& arguments : cases) {
    const Outcome outcome = Run(arguments);
    // front() on an empty vector is undefined, and the first case has no arguments.
    const std::string shown = arguments.empty() ? "(none)" : arguments.front();
    EXPECT_EQ(outcome.status, 2) << shown;
    EXPECT_EQ(outcome.out, "") << shown;
    EXPECT_EQ(Lines(outcome.err), 1u) << outcome.err;
  }
  EXPECT_NE(Run({"bogus"}).err.find("bogus"), std::string::npos);
  EXPECT_EQ(ReadAll(good), "X+1\n");
}

// A second value must not silently win over the first: every option given
// twice is refused alike, under the name it was given the second time.
TEST_F(Cli, RepeatedOptionsAreRefused) {
  const fs::path good = File("good.nc", "X+1\n");
  // An option counts as repeated even with an equal value, in the --name=value form, or under its
  // other spelling: -o then --output is refused as --output. Asking for help or the version twice
  // is refused as well, not answered.
  const struct {
    std::vector<std::string> arguments;
    std::string named;
  } cases[] = {
      {{"scale", "--divisor", "2", "--divisor", "10"}, "--divisor"},
      {{"scale", "--divisor=2", "--divisor", "2"}, "--divisor"},
      {{"replace", "--find", "X", "--with", "Y", "--find", "Z"}, "--find"},
      {{"replace", "--find", "X", "--with", "Y", "--with", "Y"}, "--with"},
      {{"insert", "--tick", "1", "--before", "A", "--before", "B"}, "--before"},
      {{"insert", "--tick", "1", "--tick", "2"}, "--tick"},
      {{"zeros", "-o", "a.nc", "-o", "b.nc"}, "-o"},
      {{"zeros", "-o", "a.nc", "--output", "a.nc"}, "--output"},
      {{"zeros", "--raw", "--raw"}, "--raw"},
      {{"zeros", "--in-place", "--in-place"}, "--in-place"},
      {{"zeros", "--help", "-h"}, "-h"},
      {{"zeros", "--version", "--version"}, "--version"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    // The file goes last, so the options before it are complete and the repetition is the only
    // fault in the line.
    arguments.push_back(good);
    const Outcome outcome = Run(arguments);
    EXPECT_EQ(outcome.status, 2) << c.named;
    EXPECT_EQ(outcome.out, "") << c.named;
    EXPECT_NE(outcome.err.find("параметр " + c.named + " указан дважды"), std::string::npos) << outcome.err;
  }
  EXPECT_EQ(ReadAll(good), "X+1\n");
  // No a.nc or b.nc may appear: the line is refused before an output file is made.
  EXPECT_EQ(Listing(), std::vector<std::string>{"good.nc"});
}

// The operations, compare and the link commands read their lines by one
// rule: the same fault is said in the same words, and an option the command
// does not take is refused by name rather than passed over.
TEST_F(Cli, EveryCommandSaysALineFaultAlike) {
  const std::string a = File("a.nc", "X1\n").string();
  // The port name p need not exist, since these lines must be refused for their wording before a
  // port matters.
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"plus", a, "-o"}, "параметру -o нужно значение"},
      {{"compare", a, a, "--ignore"}, "параметру --ignore нужно значение"},
      {{"send", a, "--port"}, "параметру --port нужно значение"},
      {{"receive", "--timeout"}, "параметру --timeout нужно значение"},
      {{"compare", "--ignore", "case", "--ignore", "blanks", a, a}, "параметр --ignore указан дважды"},
      {{"send", "--port", "p", "--baud", "9600", "--baud", "4800", a}, "параметр --baud указан дважды"},
      {{"plus", "--raw=1", a}, "параметр --raw не принимает значения"},
      {{"send", "--port", "p", "--force=yes", a}, "параметр --force не принимает значения"},
      {{"plus", "--nope", a}, "неизвестный параметр «--nope»"},
      // "=VALUE" belongs to a long name only.
      {{"plus", "-o=x", a}, "неизвестный параметр «-o=x»"},
      {{"compare", "--nope", a, a}, "неизвестный параметр «--nope» команды compare"},
      {{"receive", "--nope=1"}, "неизвестный параметр «--nope=1» команды receive"},
      {{"plus", "--find", "X", a}, "параметр --find не относится к выбранным операциям"},
      {{"ports", "--port", "x"}, "параметр --port не относится к команде ports"},
      {{"ports", "--baud=9600"}, "параметр --baud не относится к команде ports"},
      {{"receive", "--port", "p", "--force"}, "параметр --force не относится к команде receive"},
      {{"receive", "--port", "p", "--from-line", "N5"},
       "параметр --from-line не относится к команде receive"},
      {{"send", "--port", "p", "-o", "x", a}, "параметр -o не относится к команде send"},
      {{"stats", "--json=1", a}, "параметр --json не принимает значения"},
      {{"stats", "--rapid", "100", "--rapid=200", a}, "параметр --rapid указан дважды"},
      {{"stats", "--nope", a}, "неизвестный параметр «--nope» команды stats"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = Run(c.arguments);
    EXPECT_EQ(outcome.status, 2) << c.message;
    EXPECT_EQ(outcome.out, "");
    // The whole error stream is compared, so the program's name, the hint at --help and the single
    // line end are held to as well as the message.
    EXPECT_EQ(outcome.err, "stankopis-cli: " + c.message + " (справка: stankopis-cli --help)\n");
  }
}

TEST_F(Cli, HelpListsTheOperations) {
  const Outcome outcome = Run({"--help"});
  EXPECT_EQ(outcome.status, 0);
  for (const char* name : {"zeros", "renumber", "plus", "spaces", "--raw", "--in-place", "-o"}) {
    EXPECT_NE(outcome.out.find(name), std::string::npos) << name;
  }
  // Help wins over an operation given beside it and prints the same text, with no program read.
  EXPECT_EQ(Run({"zeros", "-h"}).out, outcome.out);
}

TEST_F(Cli, CorpusThroughTheToolAsThroughTheEditor) {
  const fs::path folder = STANKOPIS_CORPUS_DIR;
  // Without the corpus folder the test is reported as skipped, so a checkout lacking it does not
  // fail.
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no corpus at " << folder;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file() || entry.path().filename() == "README.md") continue;
    const Outcome outcome = Run({"zeros,plus,spaces,renumber", entry.path()});
    // A failed run ends the test here, as its output would mean nothing; a mere difference in text
    // below is noted and the remaining files are still tried.
    ASSERT_EQ(outcome.status, 0) << entry.path() << ": " << outcome.err;
    EXPECT_TRUE(testing_common::SameLines(AsTheEditorWould(ReadAll(entry.path())), outcome.out))
        << entry.path();
  }
}

}  // namespace
