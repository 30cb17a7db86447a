#include "link/serial_sender.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <optional>

#include "files/program_file.h"
#include "link/machine_port.h"
#include "simulated_machine.h"

namespace stankopis::link {
namespace {

using test::SimulatedMachine;
using test::WaitUntil;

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
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    out.append(text, start, end - start).append(eob);
  return out.append(text, start).append(eob);
}

struct Transfer {
  SerialSender sender;
  std::optional<SendOutcome> outcome;
  std::shared_ptr<const std::string> program;  // read by the sender in place until it finishes
  Transfer() {
    QObject::connect(&sender, &SerialSender::finished, [this](SendOutcome o) { outcome = o; });
  }
  bool Start(const SimulatedMachine& machine, const core::MachineProfile& profile,
             std::shared_ptr<const std::string> text, std::int64_t firstLine = 0, std::string restart = {}) {
    program = std::move(text);
    return sender.Start(machine.Path(), profile, *program, firstLine, std::move(restart));
  }
  bool Done() const { return outcome.has_value(); }
};

std::vector<QString> CorpusPrograms() {
  std::vector<QString> paths;
  QDirIterator it(QStringLiteral(STANKOPIS_CORPUS_DIR), QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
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
          << transfer.sender.FailureText().toStdString();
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
        << transfer.sender.FailureText().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return transfer.Done() && machine.Received().size() >= c.sent.size(); }));
    EXPECT_EQ(machine.Received(), c.sent) << c.what;
  }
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
  Transfer transfer;
  transfer.sender.SetHoldTimes(300, 1500);
  bool heldLong = false;
  QObject::connect(&transfer.sender, &SerialSender::heldLong, [&] { heldLong = true; });
  ASSERT_TRUE(transfer.Start(machine, profile, Program(text)));
  // What the driver had taken before the XOFF still comes; then the sender says it is held.
  ASSERT_TRUE(WaitUntil([&] { return transfer.sender.IsHeld(); }, 20000))
      << machine.Received().size() << " of " << expected.size() << ", done " << transfer.Done() << " "
      << transfer.sender.FailureText().toStdString() << " errors " << transfer.sender.PortErrors() << " port "
      << transfer.sender.Port().bytesToWrite() << " open " << transfer.sender.Port().isOpen() << " driver "
      << DriverOutputQueue(transfer.sender.Port()) << " written " << transfer.sender.Progress().bytesWritten;
  ASSERT_TRUE(WaitUntil([&] { return heldLong; }));
  const std::size_t beforeXon = machine.Received().size();
  const int errors = transfer.sender.PortErrors();
  test::RunFor(300);
  // A held line is no failure, said once at most rather than at every turn.
  EXPECT_LE(transfer.sender.PortErrors() - errors, 1);
  EXPECT_EQ(machine.Received().size(), beforeXon);
  EXPECT_LT(beforeXon, expected.size() / 2);
  EXPECT_FALSE(transfer.Done());
  machine.Send(std::string(1, core::kDc1));
  ASSERT_TRUE(WaitUntil([&] { return transfer.Done() && machine.Received().size() >= expected.size(); }));
  EXPECT_FALSE(transfer.sender.IsHeld());
  EXPECT_EQ(*transfer.outcome, SendOutcome::Sent);
  EXPECT_TRUE(machine.Received() == expected);
}

TEST(SerialSend, WaitsForDc1BeforeTheFirstByte) {
  SimulatedMachine machine;
  core::MachineProfile profile = PlainProfile();
  profile.flow = core::FlowControl::XonXoff;
  profile.waitForDc1 = true;
  Transfer transfer;
  ASSERT_TRUE(transfer.Start(machine, profile, Program("G1\r\nM30")));
  test::RunFor(300);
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
  clock.start();
  ASSERT_TRUE(transfer.Start(machine, profile, Program("X1\r\nX2\r\nX3\r\nX4\r\nX5")));
  ASSERT_TRUE(WaitUntil([&] { return transfer.Done() && machine.Received().size() >= 20; }));
  EXPECT_EQ(machine.Received(), "X1\r\nX2\r\nX3\r\nX4\r\nX5\r\n");
  // Blocks come whole (a busy machine may read two at once), and at least
  // the delays lie between the first and the last.
  for (const std::size_t arrived : arrivals) EXPECT_EQ(arrived % 4, 0u) << arrived;
  ASSERT_FALSE(times.empty());
  EXPECT_GE(times.back() - times.front(), 4 * 80 - 20);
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
  EXPECT_LE(transfer.sender.PortErrors(), 3);
  const SendProgress progress = transfer.sender.Progress();
  EXPECT_LT(progress.linesPassed, progress.linesTotal);
  EXPECT_EQ(transfer.sender.FailureText(), InterruptedText(progress));
  EXPECT_TRUE(
      transfer.sender.FailureText().startsWith(QStringLiteral("Связь со станком прервана после кадра ")));
  EXPECT_TRUE(*program == text);
  EXPECT_FALSE(transfer.sender.Port().isOpen());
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
  EXPECT_FALSE(transfer.sender.Port().isOpen());
}

TEST(SerialPort, MissingAndBusyPortsAreSaidInRussian) {
  Transfer missing;
  EXPECT_FALSE(missing.sender.Start(QStringLiteral("/dev/ttyUSB97"), PlainProfile(), "G1"));
  EXPECT_EQ(missing.sender.FailureText(), QStringLiteral("Порт /dev/ttyUSB97 не найден"));
  EXPECT_FALSE(missing.Done());

  SimulatedMachine machine;
  core::MachineProfile profile = PlainProfile();
  profile.flow = core::FlowControl::XonXoff;
  machine.Send(std::string(1, core::kDc3));
  Transfer first, second;
  ASSERT_TRUE(first.Start(machine, profile, Program(LongProgram(5000))));
  EXPECT_FALSE(second.Start(machine, profile, Program("G1")));
  EXPECT_EQ(second.sender.FailureText(),
            QStringLiteral("Порт %1 занят другой программой").arg(machine.Path()));
  first.sender.Cancel();
}

TEST(SerialPort, FailureTexts) {
  const QString path = QStringLiteral("/dev/ttyUSB0");
  EXPECT_EQ(OpenFailureText(OpenFailure::NotFound, path), QStringLiteral("Порт /dev/ttyUSB0 не найден"));
  EXPECT_EQ(OpenFailureText(OpenFailure::Busy, path),
            QStringLiteral("Порт /dev/ttyUSB0 занят другой программой"));
  EXPECT_EQ(OpenFailureText(OpenFailure::NoPermission, path),
            QStringLiteral("Порт /dev/ttyUSB0: нет прав на порт: добавьте пользователя в группу dialout"));
  EXPECT_EQ(SendProgressText({12, 340, 5678, 0, 125.2}),
            QStringLiteral("Передано кадров: 12 из 340 · байт: 5678 · осталось ≈ 2:06"));
  // With the machining time reckoned: the larger, and which one it is.
  EXPECT_EQ(SendProgressText({12, 340, 5678, 0, 125.2, 600.0}),
            QStringLiteral("Передано кадров: 12 из 340 · байт: 5678 · осталось ≈ 10:00 (обработка)"));
  EXPECT_EQ(SendProgressText({12, 340, 5678, 0, 125.2, 3.0}),
            QStringLiteral("Передано кадров: 12 из 340 · байт: 5678 · осталось ≈ 2:06 (передача)"));
  for (const auto& [count, text] : {std::pair{340, "340 кадров"},
                                    {282, "282 кадра"},
                                    {1, "1 кадр"},
                                    {21, "21 кадр"},
                                    {11, "11 кадров"},
                                    {5, "5 кадров"}})
    EXPECT_EQ(SentText(count), QStringLiteral("Программа передана: ") + QString::fromUtf8(text));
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
    machine.Send(std::string(1, core::kDc3));
    Transfer transfer;
    ASSERT_TRUE(transfer.Start(machine, profile, Program(LongProgram(5000))));
    const termios line = machine.LineSettings();
    EXPECT_EQ(line.c_cflag & c.cflagSet, c.cflagSet) << static_cast<int>(c.flow);
    EXPECT_EQ(line.c_cflag & c.cflagClear, 0u) << static_cast<int>(c.flow);
    EXPECT_EQ(line.c_iflag & c.iflagSet, c.iflagSet) << static_cast<int>(c.flow);
    EXPECT_EQ(line.c_iflag & c.iflagClear, 0u) << static_cast<int>(c.flow);
    transfer.sender.Cancel();
  }
}

}  // namespace
}  // namespace stankopis::link
