#include "link/serial_sender.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <optional>

#include "files/program_file.h"
#include "link/machine_port.h"
#include "link/serial_receiver.h"
#include "simulated_machine.h"

namespace stankopis::link {
namespace {

using test::SimulatedMachine;
using test::WaitUntil;

// With no percent lines, leader or trailer, the line carries just the program's blocks and their
// ends, which is what Joined builds. Tests switch on the one feature they examine.
core::MachineProfile PlainProfile() {
  core::MachineProfile profile;
  profile.flow = core::FlowControl::None;
  profile.addPercent = false;
  profile.leader = profile.trailer = 0;
  return profile;
}

std::shared_ptr<const std::string> Program(std::string text) {
  return std::make_shared<const std::string>(std::move(text));
}

// The program's lines joined by the end of block, as a reference apart from the shaper.
std::string Joined(const std::string& text, std::string_view eob) {
  std::string out;
  std::size_t start = 0;
  // Each CRLF is replaced and skipped by its two bytes. The rest after the last one also gets an
  // end of block: "A\r\nB" with "\n" gives "A\nB\n", and a text already ending in CRLF gains an
  // empty last line.
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    out.append(text, start, end - start).append(eob);
  return out.append(text, start).append(eob);
}

struct Transfer {
  SerialSender sender;
  std::optional<SendOutcome> outcome;
  int finishes = 0;
  std::shared_ptr<const std::string> program;  // read by the sender in place until it finishes
  explicit Transfer(const LineWatch& watch = {}) : sender(watch) {
    QObject::connect(&sender, &SerialSender::finished, [this](SendOutcome o) {
      outcome = o;
      ++finishes;
    });
  }
  bool Start(const SimulatedMachine& machine, const core::MachineProfile& profile,
             std::shared_ptr<const std::string> text, std::int64_t firstLine = 0, std::string restart = {},
             int holdLimitSeconds = 0) {
    program = std::move(text);
    return sender.Start(machine.Path(), profile, *program, firstLine, std::move(restart), holdLimitSeconds);
  }
  bool Done() const { return outcome.has_value(); }
};

std::vector<QString> CorpusPrograms() {
  std::vector<QString> paths;
  QDirIterator it(QStringLiteral(STANKOPIS_CORPUS_DIR), QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    // Takes files strictly below 409600 bytes. A directory without matching files gives an empty
    // list, on which the corpus test skips itself.
    if (!path.endsWith(QLatin1String(".md")) && QFileInfo(path).size() < 400 * 1024) paths.push_back(path);
  }
  return paths;
}

TEST(SerialSend, CorpusArrivesByteForByteForEveryEndOfBlock) {
  const std::vector<QString> corpus = CorpusPrograms();
  if (corpus.empty()) GTEST_SKIP() << "no corpus";
  const std::pair<core::EndOfBlock, std::string_view> ends[] = {{core::EndOfBlock::CrLf, "\r\n"},
                                                                {core::EndOfBlock::Lf, "\n"},
                                                                {core::EndOfBlock::Cr, "\r"},
                                                                {core::EndOfBlock::CrCrLf, "\r\r\n"}};
  for (const QString& path : corpus) {
    const files::ReadResult read = files::ReadProgramFile(path.toStdString());
    ASSERT_FALSE(read.failure) << path.toStdString();
    for (const auto& [eob, bytes] : ends) {
      SimulatedMachine machine;
      ASSERT_TRUE(machine.IsReady());
      core::MachineProfile profile = PlainProfile();
      profile.endOfBlock = eob;
      Transfer transfer;
      ASSERT_TRUE(transfer.Start(machine, profile, Program(read.program.text)))
          << transfer.sender.EndText().toStdString();
      const std::string expected = Joined(read.program.text, bytes);
      ASSERT_TRUE(WaitUntil([&] { return transfer.Done() && machine.Received().size() >= expected.size(); }));
      EXPECT_EQ(*transfer.outcome, SendOutcome::Sent);
      EXPECT_TRUE(machine.Received() == expected) << path.toStdString() << " eob " << static_cast<int>(eob);
      const SendProgress progress = transfer.sender.Progress();
      EXPECT_EQ(progress.linesPassed, progress.linesTotal);
      EXPECT_EQ(progress.bytesWritten, static_cast<std::int64_t>(expected.size()));
    }
  }
}

TEST(SerialSend, LeaderPercentCaseAndCommentsReachTheLine) {
  struct Case {
    const char* what;
    std::string text;
    int leader, trailer;
    bool percent, upper, drop;
    std::int64_t firstLine;
    std::string restart;
    std::string sent;
  } cases[] = {
      {"leader, trailer, percent", "G1 X1\r\nM30", 4, 2, true, false, false, 0, "",
       std::string(4, '\0') + "%\r\nG1 X1\r\nM30\r\n%\r\n" + std::string(2, '\0')},
      {"upper case, comments out", "(a)\r\ng1 x1 ;b\r\n\r\nm30", 0, 0, false, true, true, 0, "",
       "G1 X1\r\nM30\r\n"},
      {"from a line with its restart block", "G90 F100\r\nX1\r\nX2", 0, 0, true, false, false, 2, "G90 F100",
       "%\r\nG90 F100\r\nX2\r\n%\r\n"},
  };
  for (const Case& c : cases) {
    SimulatedMachine machine;
    core::MachineProfile profile = PlainProfile();
    profile.leader = c.leader;
    profile.trailer = c.trailer;
    profile.addPercent = c.percent;
    profile.upperCase = c.upper;
    profile.dropComments = c.drop;
    Transfer transfer;
    ASSERT_TRUE(transfer.Start(machine, profile, Program(c.text), c.firstLine, c.restart))
        << transfer.sender.EndText().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return transfer.Done() && machine.Received().size() >= c.sent.size(); }));
    EXPECT_EQ(machine.Received(), c.sent) << c.what;
  }
}

// Whether a plain open and lock of the port, as a serial terminal makes
// them, would find it taken.
bool IsHeldByAnotherProgram(const QString& path) {
  const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return true;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return held;
}

// Blocks the machine has whole: a plain profile ends each with CR LF.
std::int64_t WholeBlocks(const std::string& received) {
  std::int64_t blocks = 0;
  for (std::size_t p = received.find("\r\n"); p != std::string::npos; p = received.find("\r\n", p + 2))
    ++blocks;
  return blocks;
}

std::string LongProgram(int lines) {
  std::string text;
  for (int i = 1; i <= lines; ++i) text += "N" + std::to_string(i) + " G1 X1.25 Y-0.5 F300\r\n";
  return text + "M30";
}

TEST(SerialSend, XoffHoldsTheRestUntilXon) {
  SimulatedMachine machine;
  core::MachineProfile profile = PlainProfile();
  profile.flow = core::FlowControl::XonXoff;
  const std::string text = LongProgram(8000);
  const std::string expected = Joined(text, "\r\n");
  bool stopped = false;
  machine.onData = [&](SimulatedMachine& m) {
    if (!stopped && m.Received().size() >= 2000) {
      stopped = true;
      m.Send(std::string(1, core::kDc3));
    }
  };
  Transfer transfer({300, 700});
  int heldLong = 0;
  QObject::connect(&transfer.sender, &SerialSender::heldLong, [&] { ++heldLong; });
  ASSERT_TRUE(transfer.Start(machine, profile, Program(text)));
  // What the driver had taken before the XOFF still comes; then the sender says it is held.
  ASSERT_TRUE(WaitUntil([&] { return transfer.sender.IsHeld(); }, 20000))
      << machine.Received().size() << " of " << expected.size() << ", done " << transfer.Done() << " "
      << transfer.sender.EndText().toStdString() << " left " << transfer.sender.Progress().bytesWritten;
  QElapsedTimer heldFor;
  heldFor.start();
  // Said once the hold is long, and again after each further stretch.
  ASSERT_TRUE(WaitUntil([&] { return heldLong >= 2; }));
  const std::size_t beforeXon = machine.Received().size();
  test::RunFor(300);
  // Once a stretch: the first after 300 ms of hold, then one each 700 ms. Counted
  // from the hold, not the start, as a quick start leaves the send too short a
  // time for the integer bound.
  EXPECT_LE(heldLong, 1 + heldFor.elapsed() / 700);
  // A held line is no failure: the send stays held, with nothing to say yet.
  EXPECT_TRUE(transfer.sender.IsHeld());
  EXPECT_TRUE(transfer.sender.EndText().isEmpty());
  EXPECT_EQ(machine.Received().size(), beforeXon);
  EXPECT_LT(beforeXon, expected.size() / 2);
  EXPECT_FALSE(transfer.Done());
  machine.Send(std::string(1, core::kDc1));
  ASSERT_TRUE(WaitUntil([&] { return transfer.Done() && machine.Received().size() >= expected.size(); }));
  EXPECT_FALSE(transfer.sender.IsHeld());
  EXPECT_EQ(*transfer.outcome, SendOutcome::Sent);
  EXPECT_TRUE(machine.Received() == expected);
}

// Held means nothing has left the driver for a while: on a slow line not
// before eight characters' time, and over once the machine reads on, though
// the port handed the driver the whole program long before.
TEST(SerialSend, HeldWhileNothingLeavesTheDriver) {
  SimulatedMachine machine;
  test::SimulatedLine line(machine);
  core::MachineProfile profile = PlainProfile();
  profile.baud = core::kMinBaud;
  const std::string text = LongProgram(40);  // 1 KB: the driver takes it at once
  machine.StopReadingAt(100);
  Transfer transfer({50, 60000, &line});
  QElapsedTimer clock;
  clock.start();
  ASSERT_TRUE(transfer.Start(machine, profile, Program(text)));
  ASSERT_TRUE(WaitUntil([&] { return transfer.sender.IsHeld(); }, 20000));
  EXPECT_GE(clock.elapsed(), 8 * core::BitsPerCharacter(profile) * 1000 / profile.baud);
  machine.ResumeReading(200);
  EXPECT_TRUE(WaitUntil([&] { return !transfer.sender.IsHeld(); }, 20000));
  EXPECT_FALSE(transfer.Done());
  machine.ResumeReading();
  ASSERT_TRUE(WaitUntil([&] { return transfer.Done(); }));
  EXPECT_EQ(*transfer.outcome, SendOutcome::Sent);
  EXPECT_TRUE(machine.Received() == Joined(text, "\r\n"));
}

TEST(SerialSend, WaitsForDc1BeforeTheFirstByte) {
  SimulatedMachine machine;
  core::MachineProfile profile = PlainProfile();
  profile.flow = core::FlowControl::XonXoff;
  // The two settings affect each other: with IXON on, the terminal driver consumes DC1 and DC3
  // itself and a reader never sees them. The awaited DC1 has to arrive as data, before XON/XOFF is
  // handed to the driver.
  profile.waitForDc1 = true;
  Transfer transfer;
  ASSERT_TRUE(transfer.Start(machine, profile, Program("G1\r\nM30")));
  test::RunFor(300);
  // Finding nothing received is not enough, since a stalled sender would look the same; the state
  // must say that it waits for DC1.
  EXPECT_TRUE(transfer.sender.IsWaitingForDc1());
  EXPECT_TRUE(machine.Received().empty());
  // Other bytes from the machine do not start it.
  machine.Send("?\x13");
  test::RunFor(100);
  EXPECT_TRUE(machine.Received().empty());
  machine.Send(std::string(1, core::kDc1));
  ASSERT_TRUE(WaitUntil([&] { return transfer.Done() && machine.Received().size() >= 8; }));
  EXPECT_EQ(machine.Received(), "G1\r\nM30\r\n");
  // Once started, the profile's flow control is on the line.
  EXPECT_EQ(*transfer.outcome, SendOutcome::Sent);
}

TEST(SerialSend, NoDc1WithinTheTimeLimitEndsTheSend) {
  SimulatedMachine machine;
  core::MachineProfile profile = PlainProfile();
  profile.waitForDc1 = true;
  Transfer transfer;
  ASSERT_TRUE(transfer.Start(machine, profile, Program("G1\r\nM30"), 0, {}, 1));
  ASSERT_TRUE(WaitUntil([&] { return transfer.Done(); }, 20000));
  EXPECT_EQ(*transfer.outcome, SendOutcome::TimedOut);
  EXPECT_EQ(transfer.sender.EndText(),
            QStringLiteral("Станок не дал сигнала DC1 (XON) за 1 с: станок не получил ни одного кадра"));
  EXPECT_TRUE(machine.Received().empty());
}

TEST(SerialSend, DelayAfterEachBlock) {
  SimulatedMachine machine;
  core::MachineProfile profile = PlainProfile();
  profile.blockDelayMs = 80;
  std::vector<std::size_t> arrivals;
  QElapsedTimer clock;
  std::vector<qint64> times;
  machine.onData = [&](SimulatedMachine& m) {
    arrivals.push_back(m.Received().size());
    times.push_back(clock.elapsed());
  };
  Transfer transfer;
  // Must run before Start, because onData reads the clock as soon as the first block arrives.
  clock.start();
  ASSERT_TRUE(transfer.Start(machine, profile, Program("X1\r\nX2\r\nX3\r\nX4\r\nX5")));
  ASSERT_TRUE(WaitUntil([&] { return transfer.Done() && machine.Received().size() >= 20; }));
  EXPECT_EQ(machine.Received(), "X1\r\nX2\r\nX3\r\nX4\r\nX5\r\n");
  // Blocks come whole (a busy machine may read two at once), and at least
  // the delays lie between the first and the last.
  for (const std::size_t arrived : arrivals) EXPECT_EQ(arrived % 4, 0u) << arrived;
  // Guards front() and back() below, which are undefined on an empty vector.
  ASSERT_FALSE(times.empty());
  // Five blocks have four delays between them: 4 * 80 - 20 = 300 ms. The 20 ms allow for a first
  // block that is read late, which shortens the measured span.
  EXPECT_GE(times.back() - times.front(), 4 * 80 - 20);
}

// A driver that always holds a line's worth of bytes it was handed: 48
// bytes at 1200 baud take 400 ms to leave it.
class FullDriver final : public LineQueue {
 public:
  qint64 StillQueued(const QSerialPort&, qint64) const override { return 48; }
};

// The delay after a block counts from when its bytes have left the driver too.
TEST(SerialSend, DelayAfterEachBlockWaitsForTheDriver) {
  SimulatedMachine machine;
  core::MachineProfile profile = PlainProfile();
  profile.baud = 1200;
  profile.blockDelayMs = 20;
  std::vector<qint64> times;
  QElapsedTimer clock;
  machine.onData = [&](SimulatedMachine&) { times.push_back(clock.elapsed()); };
  const FullDriver driver;
  LineWatch watch;
  watch.queue = &driver;
  Transfer transfer(watch);
  clock.start();
  ASSERT_TRUE(transfer.Start(machine, profile, Program("X1\r\nX2\r\nX3\r\nX4\r\nX5")));
  ASSERT_TRUE(WaitUntil([&] { return machine.Received().size() >= 16; }));
  transfer.sender.Cancel();
  EXPECT_EQ(machine.Received().substr(0, 16), "X1\r\nX2\r\nX3\r\nX4\r\n");
  ASSERT_GE(times.size(), 2u);
  EXPECT_GE(times.back() - times.front(), 3 * (400 + 20) - 20);
}

TEST(SerialSend, TheMachiningTimeLeftFollowsTheLinesPassed) {
  SimulatedMachine machine;
  Transfer transfer;
  transfer.sender.SetMachiningTimes({10, 20, 30});
  // Sent from line 1 (from 0): lines 1 and 2 take 20 s between them.
  ASSERT_TRUE(transfer.Start(machine, PlainProfile(), Program("X1\r\nX2\r\nX3"), 1));
  EXPECT_EQ(transfer.sender.Progress().machiningSecondsLeft, 20.0);
  ASSERT_TRUE(WaitUntil([&] { return transfer.Done(); }));
  EXPECT_EQ(*transfer.outcome, SendOutcome::Sent);
  EXPECT_EQ(transfer.sender.Progress().machiningSecondsLeft, 0.0);
}

TEST(SerialSend, CablePulledMidSend) {
  SimulatedMachine machine;
  core::MachineProfile profile = PlainProfile();
  const std::string text = LongProgram(20000);
  auto program = Program(text);
  machine.onData = [](SimulatedMachine& m) {
    if (m.Received().size() >= 3000) m.Close();
  };
  Transfer transfer;
  ASSERT_TRUE(transfer.Start(machine, profile, program));
  ASSERT_TRUE(WaitUntil([&] { return transfer.Done(); }));
  EXPECT_EQ(*transfer.outcome, SendOutcome::Failed);
  // The errors a gone port goes on reporting end the send once, not again.
  const QString endText = transfer.sender.EndText();
  test::RunFor(200);
  EXPECT_EQ(transfer.finishes, 1);
  EXPECT_EQ(transfer.sender.EndText(), endText);
  const SendProgress progress = transfer.sender.Progress();
  EXPECT_LT(progress.linesPassed, progress.linesTotal);
  EXPECT_EQ(transfer.sender.EndText(), InterruptedText(progress));
  EXPECT_TRUE(transfer.sender.EndText().startsWith(QStringLiteral("Связь со станком прервана: станок ")));
  EXPECT_TRUE(*program == text);
}

TEST(SerialSend, CancelStopsAtOnce) {
  SimulatedMachine machine;
  core::MachineProfile profile = PlainProfile();
  profile.flow = core::FlowControl::XonXoff;
  machine.Send(std::string(1, core::kDc3));  // held from the start: nothing can finish by itself
  Transfer transfer;
  ASSERT_TRUE(transfer.Start(machine, profile, Program(LongProgram(5000))));
  test::RunFor(100);
  transfer.sender.Cancel();
  ASSERT_TRUE(transfer.Done());
  EXPECT_EQ(*transfer.outcome, SendOutcome::Cancelled);
  EXPECT_FALSE(transfer.sender.IsRunning());
  EXPECT_FALSE(IsHeldByAnotherProgram(machine.Path()));
}

// Every end says the last block the machine has whole, counted from what has
// left the driver: bytes the port took but the line has not carried away are
// not the machine's yet, and a send from the next block must not skip them.
TEST(SerialSend, EndsSayTheLastBlockTheMachineHasWhole) {
  const std::string text = LongProgram(20000);
  const std::string sent = Joined(text, "\r\n");
  std::size_t hundredth = 0;
  for (int i = 0; i < 100; ++i) hundredth = sent.find("\r\n", hundredth) + 2;
  enum class Ending { XoffThenStop, FullThenStop, CablePulled };
  const struct {
    const char* what;
    Ending ending;
    std::size_t at;  // what the machine reads before it holds, stops reading or the cable goes
  } cases[] = {
      {"XOFF, then Прервать", Ending::XoffThenStop, 2000},
      {"buffer full at a block's end, then Прервать", Ending::FullThenStop, hundredth},
      {"buffer full within a block, then Прервать", Ending::FullThenStop, hundredth + 7},
      {"cable pulled", Ending::CablePulled, 3000},
  };
  for (const auto& c : cases) {
    SimulatedMachine machine;
    test::SimulatedLine line(machine);
    core::MachineProfile profile = PlainProfile();
    profile.flow = core::FlowControl::XonXoff;
    bool reached = false;
    if (c.ending == Ending::FullThenStop) machine.StopReadingAt(c.at);
    machine.onData = [&](SimulatedMachine& m) {
      if (reached || m.Received().size() < c.at) return;
      reached = true;
      if (c.ending == Ending::XoffThenStop) m.Send(std::string(1, core::kDc3));
      if (c.ending == Ending::CablePulled) m.Close();
    };
    Transfer transfer({300, 60000, &line});
    ASSERT_TRUE(transfer.Start(machine, profile, Program(text)));
    if (c.ending == Ending::CablePulled) {
      ASSERT_TRUE(WaitUntil([&] { return transfer.Done(); })) << c.what;
    } else {
      ASSERT_TRUE(WaitUntil([&] { return transfer.sender.IsHeld(); }, 20000)) << c.what;
      transfer.sender.Cancel();
    }
    const SendProgress progress = transfer.sender.Progress();
    const std::int64_t whole = WholeBlocks(machine.Received());
    if (c.ending == Ending::CablePulled) {
      EXPECT_EQ(*transfer.outcome, SendOutcome::Failed);
      EXPECT_LE(LastLineReceived(progress), whole) << c.what;
      EXPECT_EQ(transfer.sender.EndText(), InterruptedText(progress));
      continue;
    }
    EXPECT_EQ(*transfer.outcome, SendOutcome::Cancelled);
    EXPECT_GT(whole, 0) << c.what;
    EXPECT_EQ(LastLineReceived(progress), whole) << c.what;
    EXPECT_EQ(transfer.sender.EndText(),
              QStringLiteral("Передача прервана: станок получил кадры до %1 из 20001").arg(whole))
        << c.what;
    if (c.ending != Ending::FullThenStop) continue;
    // What the driver still held is dropped: a machine that reads on gets
    // only what its own side of the line had taken in (4 KB).
    const std::size_t before = machine.Received().size();
    machine.ResumeReading();
    test::RunFor(200);
    EXPECT_LE(machine.Received().size() - before, 4096u) << c.what;
  }
}

// A machine that stops reading holds the line as XOFF does.
TEST(SerialSend, AHoldEndsAtTheTimeLimit) {
  SimulatedMachine machine;
  test::SimulatedLine line(machine);
  machine.StopReadingAt(2000);
  Transfer transfer({200, 60000, &line});
  ASSERT_TRUE(transfer.Start(machine, PlainProfile(), Program(LongProgram(20000)), 0, {}, 1));
  ASSERT_TRUE(WaitUntil([&] { return transfer.Done(); }, 20000));
  EXPECT_EQ(*transfer.outcome, SendOutcome::TimedOut);
  const std::int64_t whole = WholeBlocks(machine.Received());
  EXPECT_EQ(LastLineReceived(transfer.sender.Progress()), whole);
  EXPECT_EQ(transfer.sender.EndText(),
            QStringLiteral("Станок не принимал данные 1 с: станок получил кадры до %1 из 20001").arg(whole));
  // A machine that reads on later gets only what its own side of the line had taken in.
  const std::size_t before = machine.Received().size();
  machine.ResumeReading();
  test::RunFor(200);
  EXPECT_LE(machine.Received().size() - before, 4096u);
}

TEST(SerialPort, OpenFailuresAreSaidInRussian) {
  QTemporaryDir scratch;
  const QString file = scratch.filePath(QStringLiteral("program.nc"));
  QFile(file).open(QIODevice::WriteOnly);
  SimulatedMachine locked;
  // Another program's hold, as a serial terminal takes it.
  const int other = ::open(locked.Path().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  const struct {
    QString path;
    QString text;
  } cases[] = {
      {QStringLiteral("/dev/ttyUSB97"), QStringLiteral("Порт /dev/ttyUSB97 не найден")},
      {scratch.path(), QStringLiteral("Порт %1: это папка, а не последовательный порт").arg(scratch.path())},
      {file, QStringLiteral("Порт %1: это не последовательный порт").arg(file)},
      // Not /dev/null: Qt's lock file for it would be shared with other tests running at the same time.
      {QStringLiteral("/dev/zero"), QStringLiteral("Порт /dev/zero: это не последовательный порт")},
      {locked.Path(), QStringLiteral("Порт %1 занят другой программой").arg(locked.Path())},
  };
  for (const auto& c : cases) {
    Transfer transfer;
    EXPECT_FALSE(transfer.sender.Start(c.path, PlainProfile(), "G1"));
    EXPECT_EQ(transfer.sender.EndText(), c.text);
    EXPECT_FALSE(transfer.Done());
    SerialReceiver receiver;
    EXPECT_FALSE(receiver.Start(c.path, PlainProfile()));
    EXPECT_EQ(receiver.FailureText(), c.text);
  }
  ::close(other);
  EXPECT_EQ(OpenFailureText(OpenFailure::NoPermission, QStringLiteral("/dev/ttyS0")),
            QStringLiteral("Порт /dev/ttyS0: нет доступа к порту: добавьте пользователя в группу dialout"));
}

// A port that goes away is closed and said once, however often it is looked
// at again; a watch stopped before says nothing.
TEST(SerialPort, AGonePortIsSaidOnceAndClosed) {
  for (const bool stoppedFirst : {false, true}) {
    SCOPED_TRACE(stoppedFirst ? "stopped first" : "watching");
    SimulatedMachine machine;
    QSerialPort port;
    QString message;
    ASSERT_EQ(OpenMachinePort(port, machine.Path(), PlainProfile(), false, message), OpenFailure::None)
        << message.toStdString();
    PortLossWatch watch(port);
    int lost = 0;
    QObject::connect(&watch, &PortLossWatch::lost, [&] { ++lost; });
    watch.Start();
    test::RunFor(50);
    if (stoppedFirst) watch.Stop();
    machine.Close();
    if (!stoppedFirst) {
      ASSERT_TRUE(WaitUntil([&] { return lost > 0; }, 20000));
    }
    test::RunFor(600);
    EXPECT_EQ(lost, stoppedFirst ? 0 : 1);
    EXPECT_EQ(port.isOpen(), stoppedFirst);
  }
}

TEST(SerialPort, HeldForThisProgramWhileOpen) {
  SimulatedMachine machine;
  core::MachineProfile profile = PlainProfile();
  profile.flow = core::FlowControl::XonXoff;
  machine.Send(std::string(1, core::kDc3));
  Transfer first, second;
  ASSERT_TRUE(first.Start(machine, profile, Program(LongProgram(5000))));
  EXPECT_TRUE(IsHeldByAnotherProgram(machine.Path()));
  EXPECT_FALSE(second.Start(machine, profile, Program("G1")));
  EXPECT_EQ(second.sender.EndText(), QStringLiteral("Порт %1 занят другой программой").arg(machine.Path()));
  first.sender.Cancel();
  EXPECT_FALSE(IsHeldByAnotherProgram(machine.Path()));
}

TEST(SerialPort, ProgressTexts) {
  EXPECT_EQ(SendProgressText({12, 340, 5678, 0, 125.2}),
            QStringLiteral("Передано кадров: 12 из 340 · байт: 5678 · осталось ≈ 2:06"));
  // With the machining time reckoned: the larger, and which one it is.
  EXPECT_EQ(SendProgressText({12, 340, 5678, 0, 125.2, 0, 600.0}),
            QStringLiteral("Передано кадров: 12 из 340 · байт: 5678 · осталось ≈ 10:00 (обработка)"));
  EXPECT_EQ(SendProgressText({12, 340, 5678, 0, 125.2, 0, 3.0}),
            QStringLiteral("Передано кадров: 12 из 340 · байт: 5678 · осталось ≈ 2:06 (передача)"));
  for (const auto& [count, text] : {std::pair{340, "340 кадров"},
                                    {282, "282 кадра"},
                                    {1, "1 кадр"},
                                    {21, "21 кадр"},
                                    {11, "11 кадров"},
                                    {5, "5 кадров"}})
    EXPECT_EQ(SentText(count), QStringLiteral("Программа передана: ") + QString::fromUtf8(text));
  // From a later line the machine holds the lines before it from an earlier send.
  EXPECT_EQ(ReceivedUpToText({12, 340, 0, 0, 0.0, 100}),
            QStringLiteral("станок получил кадры до 112 из 440"));
  EXPECT_EQ(ReceivedUpToText({}), QStringLiteral("станок не получил ни одного кадра"));
}

TEST(SerialPort, MachiningTimeOfTheLinesLeft) {
  const std::vector<double> timeByLine{0, 10, 10, 25, 40};  // lines 1, 3 and 4 take time
  const struct {
    std::int64_t firstLine, linesPassed;
    double left;
  } cases[] = {
      {0, 0, 40}, {0, 1, 40}, {0, 2, 30}, {0, 4, 15},
      {0, 5, 0},  {0, 9, 0},  {3, 0, 30},  // sent from line 3: line 3 on
      {3, 1, 15},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MachiningSecondsLeft(timeByLine, c.firstLine, c.linesPassed), c.left)
        << c.firstLine << " + " << c.linesPassed;
  EXPECT_LT(MachiningSecondsLeft({}, 0, 0), 0.0);
}

TEST(SerialPort, ProfileSettingsReachTheLine) {
  struct Case {
    core::FlowControl flow;
    int dataBits;
    core::Parity parity;
    int stopBits;
    // Bits that must be set and bits that must be clear, kept apart so that a setting left over
    // from another mode is caught. CSTOPB stands for two stop bits; a 0 means that nothing is
    // demanded in that direction.
    tcflag_t cflagSet, cflagClear, iflagSet, iflagClear;
  } cases[] = {
      {core::FlowControl::RtsCts, 8, core::Parity::None, 1, CRTSCTS, CSTOPB, 0, IXON | IXOFF},
      {core::FlowControl::XonXoff, 7, core::Parity::Even, 2, CSTOPB, CRTSCTS, IXON | IXOFF, 0},
      {core::FlowControl::None, 7, core::Parity::Odd, 1, 0, CRTSCTS | CSTOPB, 0, IXON | IXOFF},
  };
  // A pseudo-terminal keeps 8 data bits and no parity whatever is asked, so only
  // flow control and stop bits can be seen on it.
  for (const Case& c : cases) {
    SimulatedMachine machine;
    core::MachineProfile profile = PlainProfile();
    profile.flow = c.flow;
    profile.dataBits = c.dataBits;
    profile.parity = c.parity;
    profile.stopBits = c.stopBits;
    // The held output and the long program keep the port open while its settings are read.
    machine.Send(std::string(1, core::kDc3));
    Transfer transfer;
    ASSERT_TRUE(transfer.Start(machine, profile, Program(LongProgram(5000))));
    // Read through the test's own slave descriptor: terminal settings belong to the device, so it
    // sees what the sender has set. This has to come before Cancel closes the sender's port.
    const termios line = machine.LineSettings();
    EXPECT_EQ(line.c_cflag & c.cflagSet, c.cflagSet) << static_cast<int>(c.flow);
    EXPECT_EQ(line.c_cflag & c.cflagClear, 0u) << static_cast<int>(c.flow);
    // Compared with the full mask, because a plain non-zero test would accept IXON without IXOFF.
    EXPECT_EQ(line.c_iflag & c.iflagSet, c.iflagSet) << static_cast<int>(c.flow);
    EXPECT_EQ(line.c_iflag & c.iflagClear, 0u) << static_cast<int>(c.flow);
    transfer.sender.Cancel();
  }
}

}  // namespace
}  // namespace stankopis::link
