// The batch tool on hostile files and streams: each case its message and exit status.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <thread>

#include "cli_test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace stankopis::cli_testing;

// Runs the command-line tool as a child process on devices, fifos, shrinking files, odd names, bad
// options and failing streams, and compares its exit status and messages with exact texts. Most
// tests go through Run; RunWithOutput takes over where descriptor 1 has to be closed or sent to a
// given device, or where a shell must prepare the tool's surroundings. Error builds the expected
// message line. Tests that alter files also read them back, since a refused or failed run must
// leave them as they were.
constexpr const char* kCli = STANKOPIS_CLI;

// Runs a program with standard output sent to a path, or closed when it is empty.
Outcome RunWithOutput(const std::vector<std::string>& command, const std::string& output) {
  // Returned with its initial values when the folder cannot be made, and with its initial status
  // when the spawn fails. Standard output is not captured, so callers can check just status and
  // err.
  Outcome outcome;
  // A writable array, because mkdtemp replaces the X characters in place; the same array then
  // names the folder to remove.
  char pattern[] = "/tmp/stankopis-run-XXXXXX";
  if (!::mkdtemp(pattern)) return outcome;
  // A file rather than a pipe: the child cannot stall on a full pipe, so the parent may simply
  // wait and read afterwards.
  const fs::path err = fs::path(pattern) / "stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The path is opened without O_CREAT, so it must already exist, as /dev/null and /dev/full do.
  if (output.empty())
    posix_spawn_file_actions_addclose(&actions, 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // argv needs mutable, null-terminated strings. Its pointers lead into this copy, which must stay
  // unchanged until the spawn.
  std::vector<std::string> all = command;
  std::vector<char*> argv;
  for (auto& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // The p variant searches PATH, which lets callers name "sh" and "unshare" without a folder; the
  // child inherits this process's environment.
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Death by a signal maps above 128, as in a shell: signal 9 gives 137. A crash thus cannot
    // pass for the expected statuses 1 or 2.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  outcome.err = ReadAll(err);
  fs::remove_all(pattern);
  return outcome;
}

// Tries the real thing instead of checking for privileges: a new user and mount namespace with a
// tmpfs in it. The mount vanishes with the namespace, so the host's /mnt is untouched.
bool CanUsePrivateMounts() {
  return RunWithOutput({"unshare", "-rm", "sh", "-c", "mount -t tmpfs none /mnt"}, "/dev/null").status == 0;
}

std::string Error(std::string_view subject, std::string_view message) {
  return "stankopis-cli: " + std::string(subject) + ": " + std::string(message) + "\n";
}

// stat follows symbolic links, so the kind is that of the target; a missing path gives false.
bool IsSpecial(const char* path, mode_t kind) {
  struct stat info {};
  return ::stat(path, &info) == 0 && (info.st_mode & S_IFMT) == kind;
}

class CliFiles : public CliTest {};

TEST_F(CliFiles, OutputIntoADeviceOrFifoWritesIntoIt) {
  const fs::path source = File("p.nc", "X+1\n");
  Outcome outcome = Run({"plus", "-o", "/dev/null", source});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  // Had the tool replaced its output by renaming a new file over it, the path would now be a
  // regular file.
  EXPECT_TRUE(IsSpecial("/dev/null", S_IFCHR));

  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  // Opening a fifo for writing blocks until someone opens it for reading, so the reader has to run
  // beside the tool. ReadAll ends when the writer closes, and received may be looked at only after
  // the join.
  std::thread reader([&] { received = ReadAll(fifo); });
  outcome = Run({"plus", "-o", fifo, source});
  reader.join();
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(received, "X1\r\n");
  EXPECT_TRUE(IsSpecial(fifo.c_str(), S_IFIFO));
}

TEST_F(CliFiles, InPlaceRefusesSpecialFilesBeforeReadingAny) {
  // Nothing writes to this fifo, so a tool that opened it for ordinary reading would hang here.
  const fs::path fifo = dir_ / "fifo", good = File("good.nc", "X+1\n");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string refused =
      "не обычный файл (устройство, канал или сокет), заменить его нельзя (Ошибка доступа к пути/файлу, "
      "ошибка 75)";
  for (const std::string& target : {fifo.string(), std::string("/dev/null")}) {
    // The good file comes first on the command line, yet must stay unchanged: the targets are
    // checked before the first one is rewritten.
    const Outcome outcome = Run({"plus", "--in-place", good, target});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, Error(target, refused));
    EXPECT_EQ(ReadAll(good), "X+1\n");
  }
  EXPECT_TRUE(IsSpecial(fifo.c_str(), S_IFIFO));
  EXPECT_TRUE(IsSpecial("/dev/null", S_IFCHR));
}

TEST_F(CliFiles, EndlessInputIsRefusedPastTheStatedLimit) {
  const Outcome outcome = Run({"plus", "--raw", "/dev/zero"});
  EXPECT_EQ(outcome.status, 1);
  // The refusal comes before a single byte of output.
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, Error("/dev/zero", "вход не обычный файл и длиннее 2 ГиБ (Переполнение, ошибка 6)"));
  // The help text must state the same limit that the refusal names.
  EXPECT_NE(Run({"--help"}).out.find("не больше 2 ГиБ"), std::string::npos);
}

TEST_F(CliFiles, InputThatShrinksWhileReadDoesNotKillTheTool) {
  // 4 MiB, enough for a resize to land in the middle of a read.
  const fs::path file = File("big.nc", std::string(4 << 20, 'X'));
  std::atomic<bool> done = false;
  std::thread shrinker([&] {
    while (!done) {
      // Cutting the file to nothing makes an earlier size stale; touching a mapped page past the
      // new end would raise SIGBUS. Growing it back fills it with zeros, so the content varies by
      // timing and only the status is checked.
      fs::resize_file(file, 0);
      fs::resize_file(file, 4 << 20);
    }
  });
  // Whether a resize hits the read is a matter of timing, hence several runs.
  for (int run = 0; run < 10; ++run) {
    const Outcome outcome = Run({"spaces", "--raw", file});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
  }
  // Must come before the join, or the resizing loop would not end.
  done = true;
  shrinker.join();
}

TEST_F(CliFiles, FilesThatReportNoSizeAreReadToTheEnd) {
  // Files under /proc report size 0 though they have content, so the reader has to go on to end of
  // file. "self" is the process that opens it, which is why the tool's own name is expected.
  const Outcome outcome = Run({"plus", "--raw", "/proc/self/status"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.out.find("Name:\tstankopis-cli"), std::string::npos) << outcome.out;
  EXPECT_EQ(Run({"plus"}, "X+1\n").out, "X1\r\n");
}

TEST_F(CliFiles, InPlaceKeepsOwnerGroupAndMode) {
  const fs::path file = File("p.nc", "X+1\n");
  // Without write permission for anyone, so an ordinary user's tool cannot simply open the file
  // for writing.
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  // Giving a file to another owner takes root, so ownership is checked only then; the mode is
  // checked in either case.
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(file.c_str(), 1234, 5678), 0);
  }
  const Outcome outcome = Run({"plus", "--in-place", file});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(ReadAll(file), "X1\r\n");
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits.
  EXPECT_EQ(info.st_mode & 07777, 0444u);
  if (root) {
    EXPECT_EQ(info.st_uid, 1234u);
    EXPECT_EQ(info.st_gid, 5678u);
  }
}

TEST_F(CliFiles, NamesThatAreNotUtf8AreTakenAsTheirBytes) {
  const std::string name = "\xe4\xe5\xf2\xe0\xeb\xfc.nc";  // "деталь.nc" in Windows-1251
  const fs::path file = File(name, "X+1\n"), out = dir_ / ("\xc2\xfb\xf5\xee\xe4.nc");
  Outcome outcome = Run({"plus", "--in-place", file});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(ReadAll(file), "X1\r\n");
  outcome = Run({"plus", "-o", out, file});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(ReadAll(out), "X1\r\n");
  std::vector<std::string> names;
  // Exactly two names may remain: a leftover temporary file or a re-encoded copy of a name would
  // show up here. Directory order is unspecified, hence the sort; 0xC2 puts the output before
  // 0xE4.
  for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{out.filename().string(), name}));

  // Messages show such bytes escaped.
  outcome = Run({"plus", (dir_ / "\xcd\xc5\xd2.nc").string()});
  EXPECT_EQ(outcome.status, 1);
  // Each byte outside UTF-8 is shown as \x and two capital hex digits, while the rest of the path
  // stays as it is.
  EXPECT_EQ(outcome.err, Error(dir_.string() + "/\\xCD\\xC5\\xD2.nc", "Файл не найден (ошибка 53)"));
}

TEST_F(CliFiles, MalformedUtf8InOptionsIsAUsageError) {
  const fs::path file = File("p.nc", "X1\n");
  // Bytes that a lax decoder might accept: C1 98 is an overlong "X" (1 * 64 + 0x18 = 0x58), which
  // would match the file's text; ED A0 80 is the surrogate U+D800; C0 B9 is an overlong "9". FF
  // occurs nowhere in UTF-8.
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"replace", "--find", "\xc1\x98", "--with", "Y"},
       "значение --find не текст UTF-8: неверные байты «\\xC1\\x98»"},
      {{"replace", "--find", "X", "--with", "\xed\xa0\x80"},
       "значение --with не текст UTF-8: неверные байты «\\xED\\xA0\\x80»"},
      {{"insert", "--tick", "1", "--before", "\xc0\xb9"},
       "значение --before не текст UTF-8: неверные байты «\\xC0\\xB9»"},
      {{"plus", "--\xff"}, "неизвестный параметр «--\\xFF»"},
      {{"\xe4\xe5\xf2"}, "неизвестная операция «\\xE4\\xE5\\xF2»"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back(file);
    const Outcome outcome = Run(arguments);
    // Status 2 means a wrong command line, 1 a failure while working.
    EXPECT_EQ(outcome.status, 2) << c.message;
    EXPECT_EQ(outcome.err, "stankopis-cli: " + c.message + " (справка: stankopis-cli --help)\n");
    EXPECT_EQ(outcome.out, "");
  }
  EXPECT_EQ(ReadAll(file), "X1\n");
}

TEST_F(CliFiles, StandardOutputFailuresSayWhatHappened) {
  const fs::path file = File("p.nc", "X+1\n");
  // Streamed past the first hand-off to the writing thread, and on after it fails.
  std::string lines;
  // 400,000 lines of 4 bytes make 1.6 MB.
  for (int k = 0; k < 400'000; ++k) lines += "X+1\n";
  const fs::path big = File("big.nc", lines);
  // An empty output closes descriptor 1, while /dev/full accepts the open and fails each write
  // with "no space". Small and big inputs fail at different moments but must give the same
  // message.
  const struct {
    std::vector<std::string> arguments;
    std::string output;
    std::string message;
  } cases[] = {
      {{kCli, "plus", file}, "/dev/full", "диск заполнен, результат записан не полностью"},
      {{kCli, "plus", file}, "", "закрыт, вывести некуда"},
      {{kCli, "plus", big}, "/dev/full", "диск заполнен, результат записан не полностью"},
      {{kCli, "plus", "--raw", big}, "", "закрыт, вывести некуда"},
      {{kCli, "--help"}, "", "закрыт, вывести некуда, справка не выведена"},
      {{kCli, "--help"}, "/dev/full", "диск заполнен, результат записан не полностью, справка не выведена"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = RunWithOutput(c.arguments, c.output);
    EXPECT_EQ(outcome.status, 1) << c.message;
    EXPECT_EQ(outcome.err, Error("стандартный вывод", c.message));
  }
  EXPECT_EQ(ReadAll(file), "X+1\n");
}

TEST_F(CliFiles, ClosedStandardInputSaysSo) {
  // RunWithOutput opens descriptor 0 on /dev/null, so the shell closes it again with <&-. The
  // first argument after the script is $0, here the tool, and exec makes its exit status the one
  // returned.
  const Outcome outcome = RunWithOutput({"sh", "-c", "exec \"$0\" plus <&-", kCli}, "/dev/null");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err,
            Error("стандартный ввод", "закрыт, читать нечего (Ошибка устройства ввода/вывода, ошибка 57)"));
}

TEST_F(CliFiles, InputFailuresSayWhatTheyAre) {
  fs::create_directory(dir_ / "folder");
  // The system reports the same error for a missing folder and a missing file. The links differ in
  // that: the first leads into a folder that does not exist, the second to an absent file in an
  // existing one.
  fs::create_symlink(dir_ / "gone" / "p.nc", dir_ / "dangling");
  fs::create_symlink(dir_ / "missing.nc", dir_ / "dangling-file");
  const struct {
    fs::path input;
    std::string message;
  } cases[] = {
      {dir_ / "folder", "это папка, а не файл (Ошибка доступа к пути/файлу, ошибка 75)"},
      {dir_ / "dangling", "нет такой папки (Путь не найден, ошибка 76)"},
      {dir_ / "gone" / "p.nc", "нет такой папки (Путь не найден, ошибка 76)"},
      {dir_ / "dangling-file", "Файл не найден (ошибка 53)"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = Run({"plus", c.input});
    EXPECT_EQ(outcome.status, 1) << c.input;
    EXPECT_EQ(outcome.err, Error(c.input.string(), c.message));
  }
}

TEST_F(CliFiles, DivisorMustBeANumberItCanUse) {
  const fs::path file = File("p.nc", "X100\n");
  // Exponents are refused even when the value would fit. 400 nines exceed the largest double
  // (about 1.8e308), and a 1 after 400 zeros is below the smallest.
  const struct {
    std::string divisor;
    std::string message;
  } errors[] = {
      {"abc", "--divisor: Делитель должен быть числом, например 2.5"},
      {"10abc", "--divisor: Делитель должен быть числом, например 2.5"},
      {"1.2.3", "--divisor: Делитель должен быть числом, например 2.5"},
      {"1e3", "--divisor: Делитель должен быть числом, например 2.5"},
      {"1e-50", "--divisor: Делитель должен быть числом, например 2.5"},
      {".", "--divisor: Делитель должен быть числом, например 2.5"},
      {std::string(400, '9'), "--divisor: Делитель слишком велик или слишком мал для числа двойной точности"},
      {"0." + std::string(400, '0') + "1",
       "--divisor: Делитель слишком велик или слишком мал для числа двойной точности"},
  };
  for (const auto& c : errors) {
    const Outcome outcome = Run({"scale", "--divisor", c.divisor, file});
    EXPECT_EQ(outcome.status, 2) << c.divisor;
    EXPECT_EQ(outcome.err, "stankopis-cli: " + c.message + " (справка: stankopis-cli --help)\n");
  }
  // X100 divided by 2.5 is X40, with point or comma alike, and blanks around the number are
  // dropped. Zero and empty give X1, as 100 would; -50 gives X2, without a sign. The last divisor
  // is 10^-301, so the result is 10^303, written out in full.
  const struct {
    std::string divisor;
    std::string out;
  } good[] = {{"0", "X1\r\n"},
              {"", "X1\r\n"},
              {"-50", "X2\r\n"},
              {"2.5", "X40\r\n"},
              {"2,5", "X40\r\n"},
              {" 4 ", "X25\r\n"},
              {"0," + std::string(300, '0') + "1", "X1" + std::string(303, '0') + "\r\n"}};
  for (const auto& c : good) {
    const Outcome outcome = Run({"scale", "--divisor", c.divisor, file});
    EXPECT_EQ(outcome.status, 0) << c.divisor << outcome.err;
    EXPECT_EQ(outcome.out, c.out) << c.divisor;
  }
}

// Needs a private mount namespace (unshare -rm) for a read-only folder and a full disk.
TEST_F(CliFiles, InPlaceWritesWhatItCanAndNamesTheRest) {
  if (!CanUsePrivateMounts()) GTEST_SKIP() << "unshare -rm with a tmpfs mount is not allowed here";
  const fs::path a = File("a.nc", "X+1\n");
  fs::create_directory(dir_ / "locked");
  const fs::path b = dir_ / "locked" / "b.nc";
  WriteAll(b, "Y+2\n");
  // Binding the folder onto itself read-only stops even the namespace's root, whom permission bits
  // would not. The "sh" after the script fills $0, so $1 is the folder, $2 the tool, and $3 and $4
  // the files.
  const std::string script = "mount --bind -o ro \"$1\" \"$1\" && exec \"$2\" plus --in-place \"$3\" \"$4\"";
  const Outcome outcome = RunWithOutput(
      {"unshare", "-rm", "sh", "-c", script, "sh", (dir_ / "locked").string(), kCli, a.string(), b.string()},
      "/dev/null");
  EXPECT_EQ(outcome.status, 1);
  // One failed file makes the status 1, but the other is still written and named in a second line.
  EXPECT_EQ(outcome.err, Error(b.string(), "Отказано в доступе (ошибка 70), файл оставлен как был") +
                             "stankopis-cli: записаны: " + a.string() + "\n");
  EXPECT_EQ(ReadAll(a), "X1\r\n");
  EXPECT_EQ(ReadAll(b), "Y+2\n");
}

TEST_F(CliFiles, FullDiskKeepsTheFileAndSaysSo) {
  if (!CanUsePrivateMounts()) GTEST_SKIP() << "unshare -rm with a tmpfs mount is not allowed here";
  const fs::path disk = dir_ / "disk";
  fs::create_directory(disk);
  // The program is the 1 MiB disk's first file; a filler then takes all the
  // rest. The disk goes with the namespace, so the script shows the program
  // on standard error after the tool's message.
  const std::string script =
      "mount -t tmpfs -o size=1m none \"$1\" && printf 'X+1\\n' > \"$1/p.nc\" || exit 99; "
      "cat /dev/zero > \"$1/filler\" 2>/dev/null; "
      "\"$2\" plus --in-place \"$1/p.nc\"; status=$?; cat \"$1/p.nc\" >&2; exit $status";
  // Status 99 marks a failed setup, so it cannot pass for the tool's 1. The filler's own error is
  // discarded to keep standard error exact, and the tool's status is saved before cat overwrites
  // $?.
  const Outcome outcome =
      RunWithOutput({"unshare", "-rm", "sh", "-c", script, "sh", disk.string(), kCli}, "/dev/null");
  EXPECT_EQ(outcome.status, 1) << outcome.err;
  EXPECT_EQ(outcome.err,
            Error(disk.string() + "/p.nc", "Диск заполнен (ошибка 61), файл оставлен как был") + "X+1\n");
}

}  // namespace
