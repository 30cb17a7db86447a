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

  static constexpr int kClosed = -2;
  // Starts the tool with standard output on fd (a file of its own when -1, closed when kClosed)
  // and standard error to a file; every other open descriptor is inherited.
  pid_t Start(const std::vector<std::string>& arguments, int outFd = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (outFd == kClosed)
      posix_spawn_file_actions_addclose(&actions, 1);
    else if (outFd >= 0)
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
    // A shell without job control starts a background run with SIGINT
    // ignored, which the tool keeps: the run would then outlive the test's SIGINT.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    if (posix_spawn(&pid, STANKOPIS_CLI, &actions, &attributes, argv.data(), environ) != 0) pid = -1;
    posix_spawnattr_destroy(&attributes);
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

// A name of the tool's own standard output is written where that output
// stands, as a plain standard output: after what the shell wrote into the
// file, at its end when opened to append; closed, it fails alike. Both the
// streamed run (one file) and the whole one (two) are held to it.
TEST_F(CliFaults, OutputNamingStandardOutputIntoAFileWritesWhereItStands) {
  const fs::path program = File("p.nc", "X+1\n"), other = File("q.nc", "Y+2\n"), shared = dir_ / "g";
  for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    for (const bool append : {false, true}) {
      for (const bool streamed : {true, false}) {
        SCOPED_TRACE(std::string(name) + (append ? " >>" : " >") + (streamed ? " streamed" : " whole"));
        WriteAll(shared, "header\n");
        const int fd = ::open(shared.c_str(), O_WRONLY | (append ? O_APPEND : 0));
        ASSERT_GE(fd, 0);
        if (!append) {
          ASSERT_EQ(::lseek(fd, 0, SEEK_END), 7);
        }
        std::vector<std::string> arguments = {"plus", "-o", name, program};
        if (!streamed) arguments.push_back(other);
        const pid_t pid = Start(arguments, fd);
        ::close(fd);
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Err();
        EXPECT_EQ(ReadAll(shared), streamed ? "header\nX1\r\n" : "header\nX1\r\nY2\r\n");
      }
    }
    const pid_t pid = Start({"plus", "-o", name, program}, kClosed);
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << name << ": " << Err();
    EXPECT_NE(Err(), "") << name;
  }
  EXPECT_EQ(Listing(), (std::vector<std::string>{"g", "p.nc", "q.nc"}));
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

// Under nohup SIGHUP is ignored, and a run with a named temporary must go on
// ignoring it rather than end and remove its file: told SIGHUP and then
// SIGTERM, it ends by the second, leaving nothing.
TEST_F(CliFaults, SighupUnderNohupIsStillIgnored) {
  const fs::path program = File("p.nc", "X+1\n"), out = File("out.nc", "old");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t pid = -1;
  {
    const FaultsInTool faults(
        {{"STANKOPIS_FAULT_STOP_WRITE_FD", std::to_string(ready[1])}, {"STANKOPIS_FAULT_NO_UNNAMED", "1"}});
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGHUP, &ignore, &before);
    pid = Start({"plus", "-o", out, program});
    ::sigaction(SIGHUP, &before, nullptr);
  }
  ::close(ready[1]);
  ASSERT_GT(pid, 0);
  char told = 0;
  EXPECT_EQ(::read(ready[0], &told, 1), 1) << "the tool never wrote: " << Err();
  ::close(ready[0]);
  ::kill(pid, SIGHUP);
  ::kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status << ": " << Err();
  EXPECT_EQ(ReadAll(out), "old");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"out.nc", "p.nc"}));
}

// Memory running out on any thread of a mode conversion (its check, its
// read-ahead, its batches converted on the workers) ends the run with a named message
// and the target as it was, never in an abort. Every allocation of 64 KiB
// and more fails from the n-th on; which thread meets the first failure is
// left to the scheduler, so each limit runs twice.
TEST_F(CliFaults, MemoryRunningOutInAConversion) {
  std::string program;
  // Over 16 pieces of 64 KiB, so that pieces are read ahead on a thread.
  for (int line = 0; program.size() < (std::size_t{3} << 19); ++line)
    program += "G90 G01 X" + std::to_string(line % 997) + ".5 Y-" + std::to_string(line % 89) + " Z3\n";
  const fs::path source = File("big.nc", program), target = File("out.nc", "old");
  for (const std::string chain : {"incremental", "absolute", "plus,incremental,absolute"}) {
    const Outcome whole = Run({chain, source});
    ASSERT_EQ(whole.status, 0) << whole.err;
    for (const int from : {1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 16, 24, 32, 64}) {
      for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(chain + ", failing from allocation " + std::to_string(from));
        Outcome outcome, toStdout;
        {
          const FaultsInTool faults({{"STANKOPIS_FAULT_NEW_FROM", std::to_string(from)}});
          outcome = Run({chain, "-o", target, source});
          // Standard output, where the result is held until nothing refused it.
          if (round == 0) toStdout = Run({chain, source});
        }
        if (round == 0) {
          EXPECT_TRUE(toStdout.status == 0 ? toStdout.out == whole.out : toStdout.out.empty())
              << toStdout.err;
          EXPECT_TRUE(toStdout.status == 0 || toStdout.err.find("памяти") != std::string::npos)
              << toStdout.err;
        }
        if (outcome.status == 0) {
          // The limit lay past the run's last large allocation.
          EXPECT_EQ(ReadAll(target), whole.out);
          WriteAll(target, "old");
        } else {
          ASSERT_EQ(outcome.status, 1) << outcome.err;
          const std::string readingWhole = "stankopis-cli: " + source.string() +
                                           ": не хватило памяти, чтобы прочитать вход целиком "
                                           "(Недостаточно памяти, ошибка 7)\n";
          EXPECT_TRUE(outcome.err == "stankopis-cli: недостаточно памяти\n" || outcome.err == readingWhole)
              << outcome.err;
          EXPECT_EQ(ReadAll(target), "old");
        }
        EXPECT_EQ(Listing(), (std::vector<std::string>{"big.nc", "out.nc"}));
      }
    }
  }
}

// Neither --in-place nor a pipe on standard input holds the whole program:
// they stream through the stages as a file into -o does, so runs that may
// allocate no block over 4 MiB rewrite a 12 MiB program, a mode conversion
// among them; a pipe into a conversion gives what the file gives. Nor does
// compare hold either program.
TEST_F(CliFaults, InPlaceAndPipesStreamWithoutHoldingTheProgram) {
  std::string program;
  for (int line = 0; program.size() < (std::size_t{12} << 20); ++line)
    program += "N" + std::to_string(line) + "G1X+" + std::to_string(line % 977) + ".5Y-2\n";
  const fs::path source = File("big.nc", program), copy = dir_ / "copy.nc", out = dir_ / "out.nc";
  const Outcome whole = Run({"spaces,plus", source});
  ASSERT_EQ(whole.status, 0) << whole.err;
  const Outcome converted = Run({"plus,incremental", source, File("empty.nc", "")});
  ASSERT_EQ(converted.status, 0) << converted.err;
  const std::string convertedOne =
      converted.out.substr(0, converted.out.size() - 2);  // the empty one's CR LF
  const auto piped = [&](const std::string& chain) {
    const std::string line = "cat '" + source.string() + "' | '" STANKOPIS_CLI "' " + chain + " -o '" +
                             out.string() + "' 2>'" + (streams_ / "stderr").string() + "'";
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  {
    const FaultsInTool faults({{"STANKOPIS_FAULT_NEW_ABOVE", std::to_string(4 << 20)}});
    WriteAll(copy, program);
    const Outcome inPlace = Run({"spaces,plus", "--in-place", copy});
    EXPECT_EQ(inPlace.status, 0) << inPlace.err;
    EXPECT_TRUE(ReadAll(copy) == whole.out) << "--in-place";
    EXPECT_EQ(piped("spaces,plus"), 0) << Err();
    EXPECT_TRUE(ReadAll(out) == whole.out) << "a pipe";
    EXPECT_EQ(piped("plus,incremental"), 0) << Err();
    EXPECT_TRUE(ReadAll(out) == convertedOne) << "a pipe into a conversion";
    const Outcome toFile = Run({"plus,incremental", "-o", out, source});
    EXPECT_EQ(toFile.status, 0) << toFile.err;
    EXPECT_TRUE(ReadAll(out) == convertedOne) << "a conversion into -o";
    WriteAll(copy, program);
    const Outcome convertedInPlace = Run({"plus,incremental", "--in-place", copy});
    EXPECT_EQ(convertedInPlace.status, 0) << convertedInPlace.err;
    EXPECT_TRUE(ReadAll(copy) == convertedOne) << "a conversion --in-place";
  }
  {
    const FaultsInTool faults({{"STANKOPIS_FAULT_NEW_ABOVE", std::to_string(4 << 20)}});
    WriteAll(copy, program + "M30\n");
    const Outcome compared = Run({"compare", source, copy});
    EXPECT_EQ(compared.status, 1) << compared.err;
    EXPECT_TRUE(compared.out.ends_with("\n+M30\n")) << compared.out.substr(0, 400);
  }
  EXPECT_EQ(Listing(), (std::vector<std::string>{"big.nc", "copy.nc", "empty.nc", "out.nc"}));
}

}  // namespace
