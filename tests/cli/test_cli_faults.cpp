// The batch tool when the system refuses or stops it: its system calls made
// to fail or wait from outside (preload/fault_preload.cpp), or its output a pipe.

#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cli_test_support.h"
#include "fault_preload.h"

namespace {

namespace fs = std::filesystem;
using namespace stankopis::cli_testing;

class CliFaults : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    char pattern[] = "/tmp/stankopis-streams-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    streams_ = pattern;
  }
  void TearDown() override {
    std::error_code error;
    fs::remove_all(streams_, error);
    CliTest::TearDown();
  }

  // Starts the tool with standard output on fd (a file of its own when -1)
  // and standard error to a file; every other open descriptor is inherited.
  pid_t Start(const std::vector<std::string>& arguments, int outFd = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (outFd >= 0)
      posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    else
      posix_spawn_file_actions_addopen(&actions, 1, (streams_ / "stdout").c_str(), O_WRONLY | O_CREAT, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (streams_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<std::string> all = {STANKOPIS_CLI};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, STANKOPIS_CLI, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }
  std::string Err() const { return ReadAll(streams_ / "stderr"); }

  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path streams_;
};

// The cause is named, not only the failure number it shares with others.
TEST_F(CliFaults, ResourceFailuresNameTheirCause) {
  const fs::path program = File("p.nc", "X+1\n"), out = File("out.nc", "old");
  const struct {
    int error;
    std::vector<std::string> arguments;
    fs::path refused, named;  // the folder when the temporary file is refused
    std::string message;
  } cases[] = {
      {EMFILE,
       {"plus", program},
       program,
       program,
       "слишком много открытых файлов (Ошибка доступа к пути/файлу, ошибка 75)"},
      {ENFILE,
       {"plus", "-o", out, program},
       dir_,
       out,
       "слишком много открытых файлов (Ошибка доступа к пути/файлу, ошибка 75)"},
      {ENOMEM, {"plus", program}, program, program, "Недостаточно памяти (ошибка 7)"},
      {EACCES,
       {"plus", "--in-place", program},
       dir_,
       program,
       "Отказано в доступе (ошибка 70), файл оставлен как был"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::strerror(c.error));
    const FaultsInTool faults({{"STANKOPIS_FAULT_OPEN", std::to_string(c.error) + ":" + c.refused.string()}});
    const Outcome outcome = Run(c.arguments);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "stankopis-cli: " + c.named.string() + ": " + c.message + "\n");
    EXPECT_EQ(ReadAll(program), "X+1\n");
    EXPECT_EQ(ReadAll(out), "old");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"out.nc", "p.nc"}));
  }
}

// /dev/stdout into a pipe is a link to "pipe:[N]", which no path reaches:
// it is opened by the name given, as cp and tee do.
TEST_F(CliFaults, OutputToStandardOutputByNameIntoAPipe) {
  const fs::path program = File("p.nc", "X+1\n");
  for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const pid_t pid = Start({"plus", "-o", name, program}, ends[1]);
    ::close(ends[1]);
    ASSERT_GT(pid, 0);
    std::string out;
    char buffer[4096];
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;)
      out.append(buffer, static_cast<std::size_t>(got));
    ::close(ends[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name << ": " << Err();
    EXPECT_EQ(out, "X1\r\n") << name;
    EXPECT_EQ(Listing(), std::vector<std::string>{"p.nc"}) << name;
  }
}

// A run ended by a signal while it writes its result leaves the old file and
// nothing beside it, and ends by that signal. The temporary file has no name
// where the file system allows, so even SIGKILL leaves none; where it has
// one, it is removed on the signals that can be caught.
TEST_F(CliFaults, SignalDuringWriteLeavesNothing) {
  const std::string old = "X+1\n";
  const struct {
    bool inPlace;
    int signal;
    bool named;
  } cases[] = {
      {false, SIGKILL, false}, {true, SIGKILL, false}, {false, SIGTERM, false},
      {false, SIGINT, true},   {false, SIGTERM, true}, {false, SIGHUP, true},
      {true, SIGINT, true},    {true, SIGTERM, true},  {true, SIGHUP, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.inPlace ? "--in-place " : "-o ") + ::strsignal(c.signal) +
                 (c.named ? " named" : " unnamed"));
    const fs::path program = File("p.nc", old), out = File("out.nc", "old");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    FaultList list = {{"STANKOPIS_FAULT_STOP_WRITE_FD", std::to_string(ready[1])}};
    if (c.named) list.emplace_back("STANKOPIS_FAULT_NO_UNNAMED", "1");
    pid_t pid = -1;
    {
      const FaultsInTool faults(list);
      pid = c.inPlace ? Start({"plus", "--in-place", program}) : Start({"plus", "-o", out, program});
    }
    ::close(ready[1]);
    ASSERT_GT(pid, 0);
    char told = 0;
    const ssize_t got = ::read(ready[0], &told, 1);
    ::close(ready[0]);
    EXPECT_EQ(got, 1) << "the tool never wrote: " << Err();
    ::kill(pid, c.signal);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "status " << status << ": " << Err();
    EXPECT_EQ(ReadAll(program), old);
    EXPECT_EQ(ReadAll(out), "old");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"out.nc", "p.nc"}));
  }
}

// Memory running out on any thread of a streamed mode conversion (the
// reading, the writing and the look-ahead threads all allocate) ends the run
// with the named message and the target as it was, never in an abort. Every
// allocation of 64 KiB and more fails from the n-th on; which thread meets
// the first failure is left to the scheduler, so each limit runs twice.
TEST_F(CliFaults, MemoryRunningOutInAStreamedConversion) {
  std::string program;
  // Over 16 pieces of 64 KiB, so that the first mode is learned beside the stream.
  for (int line = 0; program.size() < (std::size_t{3} << 19); ++line)
    program += "G90 G01 X" + std::to_string(line % 997) + ".5 Y-" + std::to_string(line % 89) + " Z3\n";
  const fs::path source = File("big.nc", program), target = File("out.nc", "old");
  for (const std::string chain : {"incremental", "absolute", "plus,incremental,absolute"}) {
    const Outcome whole = Run({chain, source});
    ASSERT_EQ(whole.status, 0) << whole.err;
    for (const int from : {1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 16, 24, 32, 64}) {
      for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(chain + ", failing from allocation " + std::to_string(from));
        Outcome outcome;
        {
          const FaultsInTool faults({{"STANKOPIS_FAULT_NEW_FROM", std::to_string(from)}});
          outcome = Run({chain, "-o", target, source});
        }
        if (outcome.status == 0) {
          // The limit lay past the run's last large allocation.
          EXPECT_EQ(ReadAll(target), whole.out);
          WriteAll(target, "old");
        } else {
          ASSERT_EQ(outcome.status, 1) << outcome.err;
          EXPECT_EQ(outcome.err, "stankopis-cli: недостаточно памяти\n");
          EXPECT_EQ(ReadAll(target), "old");
        }
        EXPECT_EQ(Listing(), (std::vector<std::string>{"big.nc", "out.nc"}));
      }
    }
  }
}

}  // namespace
