/*
 * Plays the machine on a pseudo-terminal and checks how SerialReceiver ends a reception: at an end
 * mark, after silence, on Stop or when the line is lost. Each test creates the machine first, as
 * its path serves as the port, then starts the receiver and only then sends. Arrivals and
 * time-outs are awaited by running the event loop, and the outcome is read from Reception once the
 * finished signal has filled it in.
 */
#include "link/serial_receiver.h"

#include <gtest/gtest.h>

#include <optional>

#include "simulated_machine.h"

namespace stankopis::link {
namespace {

using test::SimulatedMachine;
using test::WaitUntil;

// The outcome stays empty until finished arrives, so has_value() tells whether the reception is
// over. The connection captures this, so an object must stay where it was built.
struct Reception {
  SerialReceiver receiver;
  std::optional<ReceiveOutcome> outcome;
  Reception() {
    QObject::connect(&receiver, &SerialReceiver::finished, [this](ReceiveOutcome o) { outcome = o; });
  }
};

// The one second of silence keeps the cases without an end mark short, and it is the "1 с" in the
// time-out text checked below.
core::MachineProfile ReceiveProfile(int dataBits) {
  core::MachineProfile profile;
  profile.flow = core::FlowControl::None;
  profile.dataBits = dataBits;
  profile.receiveSilenceSeconds = 1;
  return profile;
}

// Sets the top bit whatever the byte's true parity would be: '%' goes from 0x25 to 0xA5. With 7
// data bits the receiver has to strip it before it can recognise the percent.
std::string WithParity(std::string bytes) {
  for (char& c : bytes) c = static_cast<char>(static_cast<unsigned char>(c) | 0x80);
  return bytes;
}

// Silence has two meanings here: without an opening percent it completes the program, after one it
// leaves the program Incomplete. The closing percent is kept and what follows it dropped, while
// ETX itself is not kept.
TEST(SerialReceive, EndsAtTheMarkOrAfterSilence) {
  const struct Case {
    const char* what;
    int dataBits;
    std::string sent;
    std::string program;
    ReceiveOutcome outcome;
  } cases[] = {
      {"between percents, NUL leader", 8, std::string(50, '\0') + "%\r\nG1 X1\r\nM30\r\n%\r\nnot this",
       "%\r\nG1 X1\r\nM30\r\n%", ReceiveOutcome::Complete},
      {"eighth bit on every byte", 7, WithParity("%\nG1 X1\n%\n"), "%\nG1 X1\n%", ReceiveOutcome::Complete},
      {"no percent: the silence ends it", 8, "G1 X1\r\nM30\r\n", "G1 X1\r\nM30\r\n",
       ReceiveOutcome::Complete},
      {"opened, never closed: cut short", 8, "%\r\nG1 X1\r\n", "%\r\nG1 X1\r\n", ReceiveOutcome::Incomplete},
      {"ETX ends", 8, "G1\r\n\x03", "G1\r\n", ReceiveOutcome::Complete},
      {"blanks before the opening percent", 8, "\r\n  %\r\nG1\r\n", "%\r\nG1\r\n",
       ReceiveOutcome::Incomplete},
  };
  for (const Case& c : cases) {
    SimulatedMachine machine;
    Reception reception;
    ASSERT_TRUE(reception.receiver.Start(machine.Path(), ReceiveProfile(c.dataBits)))
        << reception.receiver.FailureText().toStdString();
    // Sent in two parts, as a line delivers it.
    const std::size_t half = c.sent.size() / 2;
    machine.Send(std::string_view(c.sent).substr(0, half));
    // Lets the first part be read on its own, while 20 ms stays far below the second that counts
    // as silence. The ETX case, 5 bytes long, is split into "G1" and the remaining 3.
    test::RunFor(20);
    machine.Send(std::string_view(c.sent).substr(half));
    ASSERT_TRUE(WaitUntil([&] { return reception.outcome.has_value(); })) << c.what;
    EXPECT_EQ(reception.receiver.Program(), c.program) << c.what;
    EXPECT_EQ(*reception.outcome, c.outcome) << c.what;
  }
}

TEST(SerialReceive, ASilentLineEndsAtTheTimeOut) {
  SimulatedMachine machine;
  Reception reception;
  ASSERT_TRUE(reception.receiver.Start(machine.Path(), ReceiveProfile(8)));
  ASSERT_TRUE(WaitUntil([&] { return reception.outcome.has_value(); }, 20000));
  EXPECT_EQ(*reception.outcome, ReceiveOutcome::Incomplete);
  EXPECT_EQ(reception.receiver.FailureText(), QStringLiteral("Станок ничего не передал за 1 с"));
  EXPECT_EQ(reception.receiver.Program(), "");
}

// A leader says the machine is there and its program is coming: the pause
// after it is no silence of the program.
TEST(SerialReceive, ALeaderThenAPauseLongerThanTheTimeOut) {
  SimulatedMachine machine;
  Reception reception;
  ASSERT_TRUE(reception.receiver.Start(machine.Path(), ReceiveProfile(8)));
  machine.Send(std::string(40, '\0') + "\r\n");
  // Longer than the 1 s limit, so a silence count begun by the 40 NULs and the line end would have
  // finished the reception by now.
  test::RunFor(1500);
  EXPECT_FALSE(reception.outcome.has_value());
  machine.Send("%\r\nG1 X1\r\n%");
  ASSERT_TRUE(WaitUntil([&] { return reception.outcome.has_value(); }));
  EXPECT_EQ(*reception.outcome, ReceiveOutcome::Complete);
  EXPECT_EQ(reception.receiver.Program(), "%\r\nG1 X1\r\n%");
}

TEST(SerialReceive, StoppedKeepsWhatCame) {
  SimulatedMachine machine;
  Reception reception;
  ASSERT_TRUE(reception.receiver.Start(machine.Path(), ReceiveProfile(8)));
  machine.Send("%\r\nG1");
  // The 5 bytes are the percent, CR, LF, G and 1. Stopping before they are counted could leave the
  // program shorter than expected.
  ASSERT_TRUE(WaitUntil([&] { return reception.receiver.BytesReceived() == 5; }));
  reception.receiver.Stop();
  // No event loop runs after Stop(), so finished has to be emitted within that call.
  ASSERT_TRUE(reception.outcome.has_value());
  EXPECT_EQ(*reception.outcome, ReceiveOutcome::Incomplete);
  EXPECT_EQ(reception.receiver.Program(), "%\r\nG1");
}

TEST(SerialReceive, CablePulledKeepsWhatCame) {
  SimulatedMachine machine;
  Reception reception;
  ASSERT_TRUE(reception.receiver.Start(machine.Path(), ReceiveProfile(8)));
  machine.Send("%\r\nG1 X1\r\n");
  ASSERT_TRUE(WaitUntil([&] { return reception.receiver.BytesReceived() == 10; }));
  machine.Close();
  ASSERT_TRUE(WaitUntil([&] { return reception.outcome.has_value(); }));
  EXPECT_EQ(*reception.outcome, ReceiveOutcome::Incomplete);
  EXPECT_EQ(reception.receiver.Program(), "%\r\nG1 X1\r\n");
  // Silence after an unclosed percent would give Incomplete too, so this text is what shows that
  // the lost line ended it. The 10 bytes are 1 for the percent, 5 for the block and 4 for two line
  // ends.
  EXPECT_EQ(reception.receiver.FailureText(), QStringLiteral("Связь со станком прервана: принято байт 10"));
}

}  // namespace
}  // namespace stankopis::link
