// The batch tool's send and receive against a simulated machine on a
// pseudo-terminal, run as a program.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <functional>
#include <optional>

#include "cli_test_support.h"

namespace stankopis::cli_testing {
namespace {

// The machine's side of the line while the tool runs: reads everything, lets
// the script answer, and ends when the tool has exited.
struct Machine {
  // -1 stands for a closed master, which the destructor and RunWithMachine test for. The slave
  // stays open as long as the object lives, so the terminal survives the tool opening and closing
  // its own copy, and its settings can be queried at any moment.
  int master = -1, slave = -1;
  // Grows from run to run on the same object, so a test that compares it exactly needs a fresh
  // Machine or an earlier run that sent nothing.
  std::string path, received;
  Machine() {
    // O_NONBLOCK is what ends the read loop in RunWithMachine: with nothing left, read gives -1
    // instead of waiting. The slave can be opened only after grantpt and unlockpt.
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    // Not inherited by the tool: a copy there would keep the line up after Close.
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::grantpt(master);
    ::unlockpt(master);
    path = ::ptsname(master);
    slave = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  }
  ~Machine() {
    if (master >= 0) ::close(master);
    ::close(slave);
  }
  // The "!" is needed because a bare cast to void does not quiet GCC about an ignored result. The
  // scripts here send at most 23 bytes.
  void Send(std::string_view bytes) { (void)!::write(master, bytes.data(), bytes.size()); }
  // Hangs up the line under the tool, as a pulled cable would. Setting master to -1 afterwards
  // stops the reading and keeps the destructor from closing the same number twice.
  void Close() {
    ::close(master);
    master = -1;
  }
  // The tool has opened the port and made the line raw: bytes sent before
  // that would be taken by the terminal's line editing (CR turned into LF).
  bool PortIsRaw() const {
    // Line settings belong to the terminal and not to a descriptor, so what the tool sets through
    // its own open shows up here through the slave. A new pseudo-terminal starts with ICRNL on;
    // its going off is the sign.
    termios line{};
    return ::tcgetattr(slave, &line) == 0 && (line.c_iflag & ICRNL) == 0;
  }
};

// Runs the tool with empty standard input and serves the line from RunCli's callback: each round
// reads what has come, then calls the script, which may send, close the line or signal the tool
// through the number RunCli puts in child.
Outcome RunWithMachine(Machine& machine, const std::vector<std::string>& arguments,
                       const std::function<void(Machine&)>& script = {}, pid_t* child = nullptr) {
  return RunCli(
      arguments, {},
      [&](bool exited) {
        // After Close there is nothing to poll, so a short sleep keeps the rounds from spinning
        // until the tool exits.
        if (machine.master < 0) {
          if (!exited) ::usleep(20000);
          return;
        }
        // The wait of up to 20 ms also sets the pace of the script, which is called even in rounds
        // where no byte came. Once the tool has exited there is no wait, just a last look for
        // bytes still in the line.
        pollfd watched{machine.master, POLLIN, 0};
        ::poll(&watched, 1, exited ? 0 : 20);
        char buffer[65536];
        for (ssize_t got; machine.master >= 0 && (got = ::read(machine.master, buffer, sizeof buffer)) > 0;)
          machine.received.append(buffer, static_cast<std::size_t>(got));
        // Called after the reading, so the script decides on an up-to-date received, and not
        // called again once it has closed the line.
        if (script && machine.master >= 0) script(machine);
      },
      child);
}

// Whole blocks the machine has, the added opening "%" aside: the last
// program line it can go on after.
long LastWholeLine(const std::string& received) {
  // Starts at -1 so that the "%" block counts as 0: "%\r\nG1\r\nX" gives 1, since the unfinished
  // "X" has no line end. Text without any CR LF gives -1. Holds for programs sent with CR LF and
  // the added "%".
  long lines = -1;
  for (std::size_t p = received.find("\r\n"); p != std::string::npos; p = received.find("\r\n", p + 2))
    ++lines;
  return lines;
}

// 40000 lines of 760000 bytes together, so a script that acts after a few thousand bytes finds the
// transfer still running. Each pair of lines adds up to zero on X, Y and Z, which lets the program
// pass the check of increments without --force.
std::string BigProgram() {
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "G1 X1.5 Y2.5 Z-0.5\r\nX-1.5 Y-2.5 Z0.5\r\n";
  return big;
}

// Qt's lock file for a port, where this system keeps them; empty when the
// folder is not there to write.
fs::path QtLockFile(const std::string& port) {
  const fs::path folder = "/var/lock";
  if (::access(folder.c_str(), W_OK) != 0) return {};
  // The port must begin with "/dev/", as that many characters are cut unseen. "/dev/pts/5" becomes
  // "pts/5", then "pts_5", and the file is "LCK..pts_5".
  std::string name = port.substr(std::string_view("/dev/").size());
  for (char& c : name)
    if (c == '/') c = '_';
  return folder / ("LCK.." + name);
}

class CliLink : public CliTest {};

TEST_F(CliLink, SendsTheProgramAsTheOptionsShapeIt) {
  const fs::path program = File("part.nc", "g1 x1\r\nx-1\r\nM30\n");
  // The source mixes CR LF and LF, yet what is sent has one kind of line end throughout, the one
  // --eob names or CR LF without it. The "%" at both ends is added, and --leader 3 puts three zero
  // bytes before the first.
  const struct {
    std::vector<std::string> options;
    std::string sent;
  } cases[] = {
      {{"--flow", "none"}, "%\r\ng1 x1\r\nx-1\r\nM30\r\n%\r\n"},
      {{"--eob", "lf", "--leader", "3", "--flow=xonxoff"}, std::string(3, '\0') + "%\ng1 x1\nx-1\nM30\n%\n"},
      {{"--eob", "crcrlf", "--baud", "115200", "--data-bits", "8", "--parity", "none", "--stop-bits", "1"},
       "%\r\r\ng1 x1\r\r\nx-1\r\r\nM30\r\r\n%\r\r\n"},
  };
  for (const auto& c : cases) {
    Machine machine;
    std::vector<std::string> arguments = {"send", "--port", machine.path};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back(program);
    const Outcome outcome = RunWithMachine(machine, arguments);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(machine.received, c.sent);
    // The count is of the program's own three lines; the two added "%" are left out of it.
    EXPECT_EQ(outcome.err, "stankopis-cli: Программа передана: 3 кадра · станок получил кадры до 3 из 3\n");
    EXPECT_EQ(outcome.out, "");
  }
}

TEST_F(CliLink, ProfileFromTheEditorsSettings) {
  // The profile turns off the "%" and ends blocks with CR, so "G1\r\nM30" goes out as "G1\rM30\r":
  // the last line gets an end though the file has none.
  EditorProfiles("1\\name=Фреза\n1\\endOfBlock=cr\n1\\addPercent=false\n1\\flow=none\nsize=1\n");
  const fs::path program = File("part.nc", "G1\r\nM30");
  Machine machine;
  const Outcome outcome =
      RunWithMachine(machine, {"send", "--port", machine.path, "--profile", "Фреза", program});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(machine.received, "G1\rM30\r");
  // An unknown profile name is a usage error, exit 2, and not a fall back to default settings.
  Machine other;
  const Outcome missing = RunWithMachine(other, {"send", "--port", other.path, "--profile", "Нет", program});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "stankopis-cli: нет профиля станка «Нет»\n");
}

TEST_F(CliLink, FromALineWithItsRestartBlock) {
  // Starting at N30 leaves out N10 and N20, so the modes and feed they set go ahead as one block,
  // "G90 G1 F200", without a block number. The position they reached, X10 Y5, is not sent but told
  // to the operator. The file's own "%" are not doubled.
  const fs::path program = File("part.nc", "%\r\nN10 G90 G1 F200\r\nN20 X10 Y5\r\nN30 X20\r\n%");
  Machine machine;
  const Outcome outcome = RunWithMachine(
      machine, {"send", "--port", machine.path, "--flow", "none", "--from-line", "N30", program});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(machine.received, "%\r\nG90 G1 F200\r\nN30 X20\r\n%\r\n");
  EXPECT_NE(outcome.err.find("инструмент должен стоять в точке X10 Y5 Z0 (абсолютные координаты)"),
            std::string::npos)
      << outcome.err;
}

TEST_F(CliLink, RefusesWhatTheCheckFindsUnlessForced) {
  const fs::path program = File("part.nc", "N1 G91\r\nN2 G1 X1 Y2\r\nN3 X1\r\nM30 (\xc6)");
  Machine machine;
  const Outcome refused =
      RunWithMachine(machine, {"send", "--port", machine.path, "--flow", "none", program});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(machine.received, "");
  EXPECT_NE(refused.err.find("строка 4: символ 0xC6 «Ж»"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("Суммы приращений не равны нулю"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("Сумма X="), std::string::npos) << refused.err;
  // The same machine serves again, which works because the refused run sent nothing. Forced, the
  // byte 0xC6 goes out unchanged.
  const Outcome forced =
      RunWithMachine(machine, {"send", "--port", machine.path, "--flow", "none", "--force", program});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(machine.received, "%\r\nN1 G91\r\nN2 G1 X1 Y2\r\nN3 X1\r\nM30 (\xc6)\r\n%\r\n");
}

// A program without G90/G91 is checked as the profile's control reads it:
// absolute, its sums are no fault.
TEST_F(CliLink, ProgramWithoutModeIsCheckedInTheProfilesMode) {
  EditorProfiles("1\\name=Фреза\n1\\flow=none\n1\\defaultMode=absolute\nsize=1\n");
  // Read as increments, X gives 10+10+0=20 and Y gives 0+10+10=20, so the check refuses; read as
  // absolute points there is nothing to sum.
  const fs::path program = File("part.nc", "G1 X10 Y0\r\nX10 Y10\r\nX0 Y10");
  const std::string sent = "%\r\nG1 X10 Y0\r\nX10 Y10\r\nX0 Y10\r\n%\r\n";
  // The option wins over the profile (third case), and with neither of them the program is read as
  // incremental (last case).
  const struct {
    std::vector<std::string> options;
    int status;
  } cases[] = {
      {{"--profile", "Фреза"}, 0},
      {{"--flow", "none", "--default-mode", "absolute"}, 0},
      {{"--profile", "Фреза", "--default-mode", "incremental"}, 1},
      {{"--flow", "none"}, 1},
  };
  for (const auto& c : cases) {
    Machine machine;
    std::vector<std::string> arguments = {"send", "--port", machine.path};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back(program);
    const Outcome outcome = RunWithMachine(machine, arguments);
    EXPECT_EQ(outcome.status, c.status) << c.options.back() << ": " << outcome.err;
    EXPECT_EQ(machine.received, c.status == 0 ? sent : "") << c.options.back();
    EXPECT_EQ(outcome.err.find("Суммы приращений не равны нулю") != std::string::npos, c.status == 1)
        << outcome.err;
  }
}

TEST_F(CliLink, FailuresAndUsage) {
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "G1 X1.5 Y2.5 Z-0.5\r\nX-1.5 Y-2.5 Z0.5\r\n";
  const fs::path program = File("part.nc", big);
  // Kept to show that a broken send leaves the program file as it was.
  const std::string before = ReadAll(program);
  {
    Machine machine;
    const Outcome pulled =
        RunWithMachine(machine, {"send", "--port", machine.path, "--flow", "none", program}, [](Machine& m) {
          if (m.received.size() >= 5000) m.Close();
        });
    EXPECT_EQ(pulled.status, 1);
    EXPECT_NE(pulled.err.find("stankopis-cli: Связь со станком прервана: станок "), std::string::npos)
        << pulled.err;
    EXPECT_EQ(ReadAll(program), before);
  }
  // The unused machine gives a port that exists, so those cases can fail on their arguments alone.
  Machine unused, held;
  // Another program's hold, as a serial terminal takes it.
  const int other = ::open(held.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  // The lock belongs to this open of the port and lasts until other is closed, so that must come
  // after the loop. LOCK_NB makes a failure show at once instead of hanging the test.
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  const std::string folder = dir_.string();
  // Exit 1 is for a port that cannot be used, exit 2 for arguments that cannot. The number
  // 9999999999999999999 is above the signed 64-bit limit of 9223372036854775807 and still has to
  // be answered as a block the program lacks.
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string err;
  } cases[] = {
      {{"send", "--port", "/dev/ttyUSB97", program}, 1, "stankopis-cli: Порт /dev/ttyUSB97 не найден\n"},
      {{"send", "--port", folder, program},
       1,
       "stankopis-cli: Порт " + folder + ": это папка, а не последовательный порт\n"},
      {{"receive", "--port", "/dev/full"},
       1,
       "stankopis-cli: Порт /dev/full: это не последовательный порт\n"},
      {{"receive", "--port", held.path},
       1,
       "stankopis-cli: Порт " + held.path + " занят другой программой\n"},
      {{"send", program}, 2, "stankopis-cli: send: нужен --port (справка: stankopis-cli --help)\n"},
      {{"send", "--port", unused.path},
       2,
       "stankopis-cli: send: нужен файл программы (справка: stankopis-cli --help)\n"},
      {{"send", "--port", unused.path, "--baud", "50", program},
       2,
       "stankopis-cli: --baud: нужно целое от 110 до 115200 (справка: stankopis-cli --help)\n"},
      {{"send", "--port", unused.path, "--parity", "mark", program},
       2,
       "stankopis-cli: --parity: none, even или odd (справка: stankopis-cli --help)\n"},
      {{"send", "--port", unused.path, "--from-line", "N999", program},
       2,
       "stankopis-cli: В программе нет кадра N999\n"},
      {{"send", "--port", unused.path, "--from-line", "9999999999999999999", program},
       2,
       "stankopis-cli: В программе нет кадра 9999999999999999999\n"},
      {{"send", "--port", unused.path, "--from-line", "N1e5", program},
       2,
       "stankopis-cli: «N1e5» — не номер строки и не N-номер\n"},
      {{"receive", "--port", unused.path, program},
       2,
       "stankopis-cli: receive: файл задаётся ключом -o (справка: stankopis-cli --help)\n"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = Run(c.arguments);
    EXPECT_EQ(outcome.status, c.status) << c.err;
    EXPECT_EQ(outcome.err, c.err);
  }
  ::close(other);
}

// A machine holding XOFF: said on stderr at once (not a terminal here), and
// at the time-out the send ends with where the machine is.
TEST_F(CliLink, AHeldSendIsSaidAndEndsAtTheTimeOut) {
  const fs::path program = File("part.nc", BigProgram());
  Machine machine;
  // Lets XOFF (0x13) go out once, after 2000 bytes, when some blocks have already arrived. No
  // --flow is given, so the test rests on the default obeying it.
  bool held = false;
  const Outcome outcome =
      RunWithMachine(machine, {"send", "--port", machine.path, "--timeout", "1", program}, [&](Machine& m) {
        if (held || m.received.size() < 2000) return;
        held = true;
        m.Send("\x13");
      });
  EXPECT_EQ(outcome.status, 1) << outcome.err;
  const std::string notice =
      "stankopis-cli: станок держит линию (XOFF или не принимает данные): ждём не дольше 1 с\n";
  ASSERT_NE(outcome.err.find(notice), std::string::npos) << outcome.err;
  // A second search, starting one past the first hit, shows that the notice is not repeated while
  // the hold lasts.
  EXPECT_EQ(outcome.err.find(notice, outcome.err.find(notice) + 1), std::string::npos) << outcome.err;
  // Where the tool stops depends on timing, so the expected number is counted from what the
  // machine really got.
  const long last = LastWholeLine(machine.received);
  EXPECT_GT(last, 0);
  EXPECT_EQ(outcome.err, notice + "stankopis-cli: Станок не принимал данные 1 с: станок получил кадры до " +
                             std::to_string(last) + " из 40000\n");
}

// The time-out counts from the start: a line where nothing ever comes ends
// the receive, and the options reach the port.
TEST_F(CliLink, ASilentReceiveEndsAtTheTimeOut) {
  // The old content has to survive: a receive that got nothing must not empty or replace its
  // target.
  const fs::path target = File("got.nc", "old");
  for (const bool twoStopBits : {false, true}) {
    Machine machine;
    // Empty until the flags have been read, which tells "not seen" apart from "one stop bit".
    std::optional<bool> stopBitsSeen;
    const Outcome outcome =
        RunWithMachine(machine,
                       {"receive", "--port", machine.path, "--timeout", "1", "--stop-bits",
                        twoStopBits ? "2" : "1", "-o", target},
                       [&](Machine& m) {
                         termios line{};
                         // Waits for the raw line, because before that the flags are those the
                         // terminal was created with.
                         if (stopBitsSeen || !m.PortIsRaw() || ::tcgetattr(m.slave, &line) != 0) return;
                         stopBitsSeen = (line.c_cflag & CSTOPB) != 0;
                       });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "stankopis-cli: Станок ничего не передал за 1 с\n");
    EXPECT_EQ(ReadAll(target), "old");
    ASSERT_TRUE(stopBitsSeen.has_value());
    EXPECT_EQ(*stopBitsSeen, twoStopBits);
  }
}

// SIGINT, SIGTERM and SIGHUP end a transfer as a stop does: a receive writes
// what came, the port's lock file goes, and the tool ends by the signal.
TEST_F(CliLink, SignalsEndATransferKeepingWhatCame) {
  const fs::path program = File("part.nc", BigProgram());
  // With a null new action sigaction just reports the present one, which the tool inherits if it
  // is "ignore".
  struct sigaction hangUp {};
  ::sigaction(SIGHUP, nullptr, &hangUp);
  const struct {
    const char* command;
    int signal;
  } cases[] = {{"receive", SIGINT}, {"receive", SIGTERM}, {"receive", SIGHUP}, {"send", SIGTERM}};
  for (const auto& c : cases) {
    // Under nohup the tool keeps SIGHUP ignored, as it found it.
    if (c.signal == SIGHUP && hangUp.sa_handler == SIG_IGN) continue;
    const bool receive = std::string_view(c.command) == "receive";
    const fs::path target = dir_ / "got.nc";
    Machine machine;
    const fs::path lock = QtLockFile(machine.path);
    // locked records that the file was there during the run; without it, its absence at the end
    // would prove nothing.
    bool locked = false, sent = false;
    int quiet = 0;
    pid_t child = -1;
    // The 60 s time-out is far longer than the script needs, so it is the signal that ends the
    // transfer.
    const std::vector<std::string> arguments =
        receive ? std::vector<std::string>{"receive", "--port", machine.path, "--timeout", "60", "-o", target}
                : std::vector<std::string>{"send", "--port", machine.path, "--timeout", "60", program};
    const Outcome outcome = RunWithMachine(
        machine, arguments,
        [&](Machine& m) {
          if (!m.PortIsRaw()) return;
          if (!lock.empty() && fs::exists(lock)) locked = true;
          // A receive gets its bytes as soon as the line is raw. A send is first let run for 2000
          // bytes and then held with XOFF, so the signal finds it in the middle of the program.
          if (!sent && (receive || m.received.size() >= 2000)) {
            sent = true;
            m.Send(receive ? "%\r\nG1 X1\r\n" : "\x13");
            return;
          }
          // Killed once the tool has read what was sent, or the hold has begun.
          int unread = 0;
          ::ioctl(m.slave, FIONREAD, &unread);
          // At up to 20 ms a round, 25 rounds make about half a second for the tool to deal with
          // what it read. Comparing with == sends the signal once, as later rounds count past 25.
          if (sent && unread == 0 && ++quiet == 25) ::kill(child, c.signal);
        },
        &child);
    // Death by a signal shows as 128 plus its number, as in a shell: 143 for SIGTERM, which is 15.
    EXPECT_EQ(outcome.status, 128 + c.signal) << c.command << " " << outcome.err;
    if (receive) {
      EXPECT_EQ(ReadAll(target), "%\r\nG1 X1\r\n") << c.signal;
      EXPECT_EQ(outcome.err, "stankopis-cli: (принято не полностью)\n");
    } else {
      // Searched for and not compared whole, since stderr can also hold the notice about the held
      // line.
      EXPECT_NE(outcome.err.find("stankopis-cli: Передача прервана: станок получил кадры до " +
                                 std::to_string(LastWholeLine(machine.received)) + " из 40000\n"),
                std::string::npos)
          << outcome.err;
    }
    if (lock.empty()) continue;
    EXPECT_TRUE(locked) << lock;
    EXPECT_FALSE(fs::exists(lock)) << lock;
  }
}

TEST_F(CliLink, ReceivesIntoAFile) {
  const fs::path target = dir_ / "got.nc";
  {
    Machine machine;
    bool sent = false;
    const Outcome outcome = RunWithMachine(
        machine, {"receive", "--port", machine.path, "--data-bits", "7", "-o", target}, [&sent](Machine& m) {
          if (sent || !m.PortIsRaw()) return;
          sent = true;
          std::string bytes = std::string(10, '\0') + "%\r\nG1 X1\r\n%\r\n";
          // Sets the top bit as a parity bit would: "%" goes from 0x25 to 0xA5. With --data-bits 7
          // the tool has to drop it again, and the file also lacks the ten leading zero bytes and
          // the line end after the closing "%".
          for (char& b : bytes) b = static_cast<char>(static_cast<unsigned char>(b) | 0x80);
          m.Send(bytes);
        });
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(ReadAll(target), "%\r\nG1 X1\r\n%");
  }
  {
    Machine machine;
    bool sent = false;
    // Without -o the program goes to standard output and the remark to stderr, so the two do not
    // mix. With no closing "%" the silence of 1 s ends the receive: exit 1, but what came is kept.
    const Outcome outcome =
        RunWithMachine(machine, {"receive", "--port", machine.path, "--timeout", "1"}, [&sent](Machine& m) {
          if (sent || !m.PortIsRaw()) return;
          m.Send("%\r\nG1\r\n");
          sent = true;
        });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "%\r\nG1\r\n");
    EXPECT_EQ(outcome.err, "stankopis-cli: (принято не полностью)\n");
  }
}

TEST_F(CliLink, ListsPorts) {
  // The list itself is not checked, as it depends on the computer the test runs on.
  const Outcome outcome = Run({"ports"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(Run({"ports", "x"}).status, 2);
}

}  // namespace
}  // namespace stankopis::cli_testing
