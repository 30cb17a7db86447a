/*
 * Runs the send, receive and ports commands. The arguments are read against kLinkOptions into
 * LinkOptions and laid over a machine profile; Send and Receive then start a link object and sit
 * in a QEventLoop until its finished signal stores the outcome and quits the loop. EndingSignals
 * turns a caught signal into a Cancel or Stop from that same loop, so the usual ending runs before
 * the process dies by the signal. Standard output carries only the received program or the port
 * list; messages and progress go to standard error.
 */
#include "cli/cli_link.h"

#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <charconv>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>

#include "cli/cli_io.h"
#include "cli/cli_profile.h"
#include "cli/command_line.h"
#include "core/link/restart_block.h"
#include "core/link/serial_shaping.h"
#include "core/moves/program_statistics.h"
#include "core/text/code_page.h"
#include "files/program_file.h"
#include "link/machine_port.h"
#include "link/profile_store.h"
#include "link/serial_receiver.h"
#include "link/serial_sender.h"

namespace stankopis::cli {

namespace {

// The status for a bad command line, an unknown profile or a starting line not found; a transfer
// or file that fails gives 1.
constexpr int kUsage = 2;

// A message's CR LF line ends as a terminal wants them.
std::string WithLineFeeds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a CR right before an LF is dropped: "a\r\nb\rc" becomes "a\nb\rc", and a CR at the very
    // end stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

// An empty optional means the option was not given and the profile's value stands. The strings
// have no such mark: an empty value counts as not given.
struct LinkOptions {
  std::string command;
  std::string port, profile, output, file, fromLine;
  bool force = false;
  // Given on the command line, over the profile's.
  std::optional<int> baud, dataBits, stopBits, leader, trailer, silence;
  std::optional<core::Parity> parity;
  std::optional<core::FlowControl> flow;
  std::optional<core::EndOfBlock> endOfBlock;
  std::optional<core::DistanceMode> defaultMode;
};

// Separate bits, so that one option can belong to several commands and be tested with a single &.
enum LinkCommand : unsigned { kSend = 1, kReceive = 2, kPorts = 4 };

struct LinkOption {
  OptionSyntax syntax;
  unsigned commands;  // bits of LinkCommand
};

// In the order the help lists them under each command.
const LinkOption kLinkOptions[] = {
    {{"--port", "ПОРТ", "последовательный порт, например /dev/ttyUSB0", true}, kSend | kReceive},
    {{"--profile", "ИМЯ", "профиль станка из настроек редактора; без него «Станок 1» по умолчанию"},
     kSend | kReceive},
    {{"--baud", "N", "скорость, от 110 до 115200 бод"}, kSend | kReceive},
    {{"--data-bits", "БИТЫ", "биты данных: 7 или 8"}, kSend | kReceive},
    {{"--parity", "ЧЁТНОСТЬ", "none, even или odd"}, kSend | kReceive},
    {{"--stop-bits", "БИТЫ", "стоповые биты: 1 или 2"}, kSend | kReceive},
    {{"--flow", "УПРАВЛЕНИЕ", "управление потоком: none, xonxoff или rtscts"}, kSend | kReceive},
    {{"--eob", "КОНЕЦ", "конец кадра: crlf, lf, cr или crcrlf"}, kSend},
    {{"--default-mode", "РЕЖИМ",
      "режим программы без G90/G91 для проверки и кадра восстановления: absolute или incremental"},
     kSend},
    {{"--leader", "N", "символов NUL перед программой, от 0 до 500"}, kSend},
    {{"--trailer", "N", "символов NUL после программы, от 0 до 500"}, kSend},
    {{"--from-line", "КАДР", "передать с этой строки (номер строки или N-номер) после кадра восстановления"},
     kSend},
    {{"--force", "", "передать, даже если проверка нашла непередаваемые символы или ненулевые суммы"}, kSend},
    {{"--output", "ВЫХОД", "записать принятое в файл ВЫХОД (через временный файл)", false, "-o"}, kReceive},
    {{"--timeout", "СЕКУНДЫ",
      "сколько секунд ждать станка, что держит линию (send) или молчит с начала или после начала программы "
      "(receive)"},
     kSend | kReceive},
};

// Whatever is neither send nor receive counts as ports, so a new command needs its own case here.
unsigned CommandBit(std::string_view command) {
  return command == "send" ? kSend : command == "receive" ? kReceive : kPorts;
}

// The option is found by its address, not its name. This works as long as GivenOption holds one of
// the pointers into kLinkOptions that ParseLinkOptions handed out; a copy of the syntax would give
// 0, which reads as belonging to no command.
unsigned CommandsOf(const OptionSyntax* syntax) {
  for (const LinkOption& option : kLinkOptions)
    if (&option.syntax == syntax) return option.commands;
  return 0;
}

// A whole number of an option, within its bounds.
std::optional<int> ReadIntegerOption(std::string_view text, int low, int high) {
  int value = 0;
  // from_chars skips no spaces and takes no plus sign, and the check of end refuses a tail: "9600"
  // is read, while "9600x", "+9600", an empty text and a number too big for int give nullopt.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
    return std::nullopt;
  return value;
}

// One given option into options; the message when its value cannot be taken.
std::string TakeLinkOption(const GivenOption& given, LinkOptions& options) {
  const std::string_view name = given.option->name;
  const std::string& value = given.value;
  // Stores the number and checks it in one go; a refused value leaves the optional empty and the
  // message names the bounds, as "нужно целое от 7 до 8" for --data-bits 9.
  const auto number = [&](std::optional<int>& into, int low, int high) -> std::string {
    into = ReadIntegerOption(value, low, high);
    if (!into) return given.typed + ": нужно целое от " + std::to_string(low) + " до " + std::to_string(high);
    return {};
  };
  // The text options and --force cannot fail here, so they run on through the other comparisons to
  // the empty return at the end.
  if (name == "--port") options.port = value;
  if (name == "--profile") options.profile = value;
  if (name == "--output") options.output = value;
  if (name == "--from-line") options.fromLine = value;
  if (name == "--force") options.force = true;
  if (name == "--baud") return number(options.baud, core::kMinBaud, core::kMaxBaud);
  if (name == "--data-bits") return number(options.dataBits, 7, 8);
  if (name == "--stop-bits") return number(options.stopBits, 1, 2);
  if (name == "--leader") return number(options.leader, 0, core::kMaxLeader);
  if (name == "--trailer") return number(options.trailer, 0, core::kMaxLeader);
  if (name == "--timeout") return number(options.silence, 1, 3600);
  // The assignment inside the condition keeps the value read. What is tested is whether the
  // optional was filled, not which value it holds, so a parity of none is as good as the others.
  if (name == "--parity" && !(options.parity = link::ParityNamed(value)))
    return "--parity: none, even или odd";
  if (name == "--flow" && !(options.flow = link::FlowNamed(value))) return "--flow: none, xonxoff или rtscts";
  if (name == "--default-mode" && !(options.defaultMode = link::DistanceModeNamed(value)))
    return "--default-mode: absolute или incremental";
  if (name == "--eob" && !(options.endOfBlock = link::EndOfBlockNamed(value)))
    return "--eob: crlf, lf, cr или crcrlf";
  return {};
}

// Empty when the line is good, else the Russian usage message.
std::string ParseLinkOptions(const std::vector<std::string>& arguments, LinkOptions& options) {
  // The first argument is the command itself and must be there: at() throws on an empty list. The
  // rest is read as options and files.
  options.command = arguments.at(0);
  std::vector<const OptionSyntax*> known;
  for (const LinkOption& option : kLinkOptions) known.push_back(&option.syntax);
  const CommandLine line = ReadCommandLine(std::span(arguments).subspan(1), known, options.command);
  if (!line.error.empty()) return line.error;
  const unsigned command = CommandBit(options.command);
  for (const GivenOption& given : line.options) {
    // The command is checked before the value, so receive with a bad --eob is told that the option
    // is not for receive, not that the value is wrong.
    if ((CommandsOf(given.option) & command) == 0)
      return NotForMessage(given.typed, "команде " + options.command);
    if (std::string problem = TakeLinkOption(given, options); !problem.empty()) return problem;
  }
  if (line.words.size() > 1) return "лишний файл: " + line.words[1];
  if (!line.words.empty()) options.file = line.words.front();
  // ports is done here, ahead of the --port check, which concerns the two transfers only.
  if (options.command == "ports") return options.file.empty() ? "" : "у ports нет файлов";
  if (options.port.empty()) return options.command + ": нужен --port";
  if (options.command == "send" && options.file.empty()) return "send: нужен файл программы";
  if (options.command == "receive" && !options.file.empty()) return "receive: файл задаётся ключом -o";
  return {};
}

// The profile the options name, with the options given over it; false with a
// message when no profile has that name.
bool ChooseProfile(const LinkOptions& options, core::MachineProfile& profile) {
  // Without --profile the caller's default MachineProfile stays as the base for the options below.
  if (!options.profile.empty()) {
    std::string error;
    std::optional<core::MachineProfile> found = LoadNamedProfile(options.profile, error);
    if (!found) {
      Complain({}, error);
      return false;
    }
    profile = std::move(*found);
  }
  // Presence decides, not the value: --leader 0 replaces a profile's leader of 100 with none.
  if (options.baud) profile.baud = *options.baud;
  if (options.dataBits) profile.dataBits = *options.dataBits;
  if (options.stopBits) profile.stopBits = *options.stopBits;
  if (options.leader) profile.leader = *options.leader;
  if (options.trailer) profile.trailer = *options.trailer;
  // One field serves both directions: the silence allowed when receiving, and the wait for a
  // machine that holds the line when sending.
  if (options.silence) profile.receiveSilenceSeconds = *options.silence;
  if (options.parity) profile.parity = *options.parity;
  if (options.flow) profile.flow = *options.flow;
  if (options.endOfBlock) profile.endOfBlock = *options.endOfBlock;
  if (options.defaultMode) profile.dialect.defaultMode = *options.defaultMode;
  // The port comes from the command line even when the named profile has one; ParseLinkOptions has
  // made sure it is not empty.
  profile.port = options.port;
  return true;
}

// Progress goes to a terminal only, on one line rewritten in place.
class ProgressLine {
 public:
  // With standard error sent to a file or pipe, Show does nothing and dirty_ stays false, so End
  // writes nothing either and no escape codes get into a log.
  ProgressLine() : shown_(::isatty(STDERR_FILENO) == 1) {}
  void Show(const QString& text) {
    if (!shown_) return;
    // Back to the first column and erase to the end of the line, so a shorter text leaves no tail
    // of a longer one.
    WriteAll(STDERR_FILENO, "\r\x1b[K" + text.toStdString());
    dirty_ = true;
  }
  // To be called before Complain, or the message would start behind the progress text. A second
  // call does nothing.
  void End() {
    if (dirty_) WriteAll(STDERR_FILENO, "\r\x1b[K");
    dirty_ = false;
  }

 private:
  bool shown_;
  bool dirty_ = false;
};

// The one thing the handler touches, hence the type: volatile sig_atomic_t may be written from a
// signal handler. It holds the last signal caught, 0 for none.
volatile std::sig_atomic_t caughtSignal = 0;

extern "C" void CatchEndingSignal(int signal) { caughtSignal = signal; }

// SIGINT, SIGTERM and SIGHUP while a transfer runs end it as a stop would:
// the port is let go (Qt's lock file in /run/lock with it) and what came is
// written; then the process ends by the signal, as its caller expects. A
// signal ignored (SIGHUP under nohup) stays ignored.
class EndingSignals {
 public:
  // The timer fires only while an event loop runs, so a signal that comes before loop.exec() is
  // noted at once and acted on when the loop starts.
  explicit EndingSignals(std::function<void()> stop) : stop_(std::move(stop)) {
    caughtSignal = 0;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
      ::sigaction(kSignals[i], nullptr, &previous_[i]);
      // The flag is looked at first because sa_handler means something only without SA_SIGINFO;
      // the two kinds of handler may share storage.
      if ((previous_[i].sa_flags & SA_SIGINFO) == 0 && previous_[i].sa_handler == SIG_IGN) continue;
      struct sigaction catching {};
      catching.sa_handler = CatchEndingSignal;
      ::sigemptyset(&catching.sa_mask);
      // System calls that can be restarted go on after the handler instead of failing with EINTR
      // in the middle of a transfer.
      catching.sa_flags = SA_RESTART;
      ::sigaction(kSignals[i], &catching, nullptr);
    }
    // The handler only notes the signal; the loop looks for it.
    watch_.setInterval(50);
    QObject::connect(&watch_, &QTimer::timeout, [this] {
      // The timer keeps firing after the stop, and caughtSignal stays set for EndByTheSignal;
      // stopped_ keeps stop_ to a single call.
      if (caughtSignal == 0 || stopped_) return;
      stopped_ = true;
      stop_();
    });
    watch_.start();
  }
  EndingSignals(const EndingSignals&) = delete;
  EndingSignals& operator=(const EndingSignals&) = delete;
  ~EndingSignals() {
    // previous_ was filled for ignored signals too, so putting back all of them is right whether
    // or not a handler was set.
    for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &previous_[i], nullptr);
  }

  // Ends the process by the signal caught, if one was.
  void EndByTheSignal() const {
    // The default action has to be back before raise, or CatchEndingSignal would merely run again.
    // _exit is reached only if raise returns, as with a blocked signal: SIGINT, 2, then gives 130.
    // Once a signal was caught, nothing after this call runs, so output and messages must be
    // finished before it.
    const int signal = caughtSignal;
    if (signal == 0) return;
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    ::sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
  }

 private:
  // previous_ is indexed in step with this list.
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  std::function<void()> stop_;
  struct sigaction previous_[std::size(kSignals)]{};
  QTimer watch_;
  bool stopped_ = false;
};

// Said once when a hold begins: a send must not wait in silence, whoever reads stderr.
std::string HeldNotice(int limitSeconds) {
  return "станок держит линию (XOFF или не принимает данные): ждём не дольше " +
         std::to_string(limitSeconds) + " с";
}

// Reading the file, finding the starting line and checking the text all come before sender.Start,
// so a refusal on any of them sends nothing to the machine.
int Send(const LinkOptions& options, core::MachineProfile profile) {
  const files::ReadResult read = files::ReadProgramFile(options.file);
  if (read.failure) {
    Complain({}, options.file + ": " + read.failure.description);
    return 1;
  }
  const std::string& text = read.program.text;
  std::int64_t firstLine = 0;
  std::string restart;
  if (!options.fromLine.empty()) {
    const core::RestartLine found = core::FindRestartLine(text, options.fromLine);
    if (found.line < 0) {
      Complain({}, found.problem);
      return kUsage;
    }
    firstLine = found.line;
    const core::RestartPoint point = core::BuildRestart(text, firstLine, profile.dialect);
    restart = point.block;
    // Not a failure: it tells the user about the restart block, and sending goes on.
    Complain({}, WithLineFeeds(core::RestartMessage(point)));
  }
  // --force skips the check for this run; a profile with checkBeforeSending off skips it whenever
  // it is used.
  if (profile.checkBeforeSending && !options.force) {
    const std::string problems = core::SendingProblems(text, profile, firstLine, "\n");
    if (!problems.empty()) {
      Complain({}, options.file + ": " + problems + "\nпрограмма не передана (передать всё равно: --force)");
      return 1;
    }
  }
  link::SerialSender sender;
  sender.SetMachiningTimes(
      core::ReadTimeByLine(text, profile.dialect, core::RatesOf(core::Bounded(profile))));
  ProgressLine progress;
  QEventLoop loop;
  // Failed until the finished signal says otherwise, so no other way out of the loop can pass for
  // success.
  link::SendOutcome outcome = link::SendOutcome::Failed;
  // Counts the heldLong signals of the current hold and starts over with the next one. The message
  // is right in minutes as long as the sender gives that signal once a minute.
  int heldMinutes = 0;
  QObject::connect(&sender, &link::SerialSender::progressed, [&] {
    // A hold is shown before a wait for DC1, and either before the plain progress, which stands
    // still meanwhile.
    progress.Show(sender.IsHeld()            ? link::kHeldText
                  : sender.IsWaitingForDc1() ? link::kWaitingDc1Text
                                             : link::SendProgressText(sender.Progress()));
  });
  QObject::connect(&sender, &link::SerialSender::heldChanged, [&](bool held) {
    if (held) {
      // The progress line is cleared so that the notice gets a line of its own; the Show below
      // then puts the state back under it.
      progress.End();
      Complain({}, HeldNotice(profile.receiveSilenceSeconds));
      heldMinutes = 0;
    }
    progress.Show(held ? link::kHeldText : link::SendProgressText(sender.Progress()));
  });
  QObject::connect(&sender, &link::SerialSender::heldLong, [&] {
    progress.End();
    Complain({}, "станок держит линию уже " + std::to_string(++heldMinutes) + " мин");
  });
  QObject::connect(&sender, &link::SerialSender::finished, [&](link::SendOutcome o) {
    outcome = o;
    loop.quit();
  });
  // Declared after sender and loop, so it is destroyed first and its timer can never call Cancel
  // on a sender already gone.
  const EndingSignals endingSignals([&] { sender.Cancel(); });
  if (!sender.Start(QString::fromStdString(options.port), profile, text, firstLine, restart,
                    core::Bounded(profile).receiveSilenceSeconds)) {
    Complain({}, sender.EndText().toStdString());
    return 1;
  }
  if (sender.IsWaitingForDc1())
    Complain({}, "ждём от станка сигнала DC1 (XON) не дольше " +
                     std::to_string(core::Bounded(profile).receiveSilenceSeconds) + " с");
  // The transfer may be over by the time Start returns. The quit() from finished then came before
  // exec(), where it has no effect, and entering the loop would wait for a signal that has already
  // been given.
  if (sender.IsRunning()) loop.exec();
  progress.End();
  Complain({}, sender.EndText().toStdString());
  // Last, so that the sender's closing text is said even when a signal ends the process.
  endingSignals.EndByTheSignal();
  return outcome == link::SendOutcome::Sent ? 0 : 1;
}

// What came is kept even when the receive was cut short.
int WriteReceived(const LinkOptions& options, const link::SerialReceiver& receiver,
                  link::ReceiveOutcome outcome) {
  // The bytes are written first and the outcome judged afterwards, so a cut-off program reaches
  // its destination and still gives status 1.
  if (options.output.empty()) {
    if (const int error = WriteAll(STDOUT_FILENO, receiver.Program())) {
      Complain({}, StandardOutputError(error));
      return 1;
    }
  } else if (const auto failure =
                 files::WriteFileBytes(options.output, receiver.Program(), files::SpecialTarget::WriteInto)) {
    Complain({}, options.output + ": " + failure.description);
    return 1;
  }
  if (outcome == link::ReceiveOutcome::Complete) return 0;
  std::string message = link::kIncompleteMark.toStdString();
  // The cause, when the receiver has one, goes in front of the mark for an incomplete program.
  if (!receiver.FailureText().isEmpty()) message = receiver.FailureText().toStdString() + " " + message;
  Complain({}, message);
  return 1;
}

int Receive(const LinkOptions& options, const core::MachineProfile& profile) {
  // Checked before waiting for the machine, so a bad -o is said at once.
  if (!options.output.empty()) {
    if (const auto failure = files::ReplaceFailure(options.output)) {
      Complain({}, options.output + ": " + failure.description);
      return 1;
    }
  }
  link::SerialReceiver receiver;
  ProgressLine progress;
  QEventLoop loop;
  // Incomplete until the finished signal brings the real outcome.
  link::ReceiveOutcome outcome = link::ReceiveOutcome::Incomplete;
  QObject::connect(&receiver, &link::SerialReceiver::progressed,
                   [&] { progress.Show(QStringLiteral("Принято байт: %1").arg(receiver.BytesReceived())); });
  QObject::connect(&receiver, &link::SerialReceiver::finished, [&](link::ReceiveOutcome o) {
    outcome = o;
    loop.quit();
  });
  // Made last and so destroyed first, while the receiver its callback refers to still exists.
  const EndingSignals endingSignals([&] { receiver.Stop(); });
  if (!receiver.Start(QString::fromStdString(options.port), profile)) {
    Complain({}, receiver.FailureText().toStdString());
    return 1;
  }
  progress.Show(QStringLiteral("Ждём программу от станка…"));
  // Only the finished signal quits this loop, so receiver.Stop() has to lead to that signal as
  // well.
  loop.exec();
  progress.End();
  if (receiver.Program().empty()) {
    // Nothing of a program came: an -o file stays as it was.
    Complain({}, receiver.FailureText().isEmpty()
                     ? std::string("программа не принята: станок ничего не передал")
                     : receiver.FailureText().toStdString());
    endingSignals.EndByTheSignal();
    return 1;
  }
  // The file or standard output is written before the signal is raised again; the other way round,
  // what came would be lost.
  const int status = WriteReceived(options, receiver, outcome);
  endingSignals.EndByTheSignal();
  return status;
}

// One port a line, the path and, when there is a description, a tab and that text. With no ports
// the listing is empty, WriteAll makes no write call and the status is 0.
int ListPorts() {
  std::string listing;
  for (const link::PortEntry& port : link::ListMachinePorts()) {
    listing.append(port.path.toStdString());
    if (!port.description.isEmpty()) listing.append("\t").append(port.description.toStdString());
    listing.append("\n");
  }
  if (const int error = WriteAll(STDOUT_FILENO, listing)) {
    Complain({}, StandardOutputError(error));
    return 1;
  }
  return 0;
}

}  // namespace

int RunLinkCommand(int argc, char** argv, const std::vector<std::string>& arguments) {
  LinkOptions options;
  if (const std::string problem = ParseLinkOptions(arguments, options); !problem.empty()) {
    Complain({}, problem + " (справка: stankopis-cli --help)");
    return kUsage;
  }
  // Needed before the timers and event loops of the transfers, and made only after the command
  // line proved good. Qt keeps a reference to argc, which as a parameter here outlives the object.
  QCoreApplication application(argc, argv);
  // Listing needs no profile, so it comes before ChooseProfile.
  if (options.command == "ports") return ListPorts();
  core::MachineProfile profile;
  if (!ChooseProfile(options, profile)) return kUsage;
  return options.command == "send" ? Send(options, profile) : Receive(options, profile);
}

std::string LinkHelpText() {
  // Picks a command's options out of kLinkOptions by its bit, so an option of both commands, such
  // as --port, is listed under each.
  const auto options = [](unsigned command) {
    std::string text;
    for (const LinkOption& option : kLinkOptions) {
      if ((option.commands & command) == 0) continue;
      const OptionSyntax& syntax = option.syntax;
      text.append("      ");
      // The alias goes first, as in "-o, --output ВЫХОД"; an option without a value, such as
      // --force, gets no value name after it.
      if (!syntax.alias.empty()) text.append(syntax.alias).append(", ");
      text.append(syntax.name);
      if (!syntax.valueName.empty()) text.append(" ").append(syntax.valueName);
      text.append(" — ").append(syntax.help).append(syntax.required ? " (обязателен)\n" : "\n");
    }
    return text;
  };
  std::string text =
      "\nСвязь со станком:\n"
      "  send — передать программу ФАЙЛ на станок, как её записало бы сохранение\n";
  text.append(options(kSend));
  text.append("  receive — принять программу со станка в -o ВЫХОД или на стандартный вывод\n");
  text.append(options(kReceive));
  text.append(
      "  ports — перечислить последовательные порты\n"
      "Для send и receive код 1 — сбой передачи (сообщается кадр, до которого дошли).\n");
  return text;
}

}  // namespace stankopis::cli
