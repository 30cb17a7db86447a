#include "cli/cli_link.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <charconv>
#include <memory>
#include <optional>

#include "cli/cli_io.h"
#include "cli/cli_profile.h"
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

constexpr int kUsage = 2;

void Say(std::string_view message) {
  std::string line = "stankopis-cli: ";
  line.append(core::EscapedUtf8(message)).append("\n");
  WriteAll(STDERR_FILENO, line);
}

// A message's CR LF line ends as a terminal wants them.
std::string WithLineFeeds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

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

std::optional<int> WholeNumber(std::string_view text, int low, int high) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
    return std::nullopt;
  return value;
}

// Empty when the line is good, else the Russian usage message.
std::string ParseLinkOptions(std::vector<std::string> arguments, LinkOptions& options) {
  options.command = arguments.at(0);
  // "--name=value" is "--name value".
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::size_t equals = arguments[i].find('=');
    if (arguments[i].starts_with("--") && equals != std::string::npos) {
      arguments.insert(arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                       arguments[i].substr(equals + 1));
      arguments[i].resize(equals);
      ++i;
    }
  }
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (word.size() < 2 || word[0] != '-') {
      if (!options.file.empty()) return "лишний файл: " + word;
      options.file = word;
      continue;
    }
    if (word == "--force") {
      options.force = true;
      continue;
    }
    if (i + 1 >= arguments.size()) return "у " + word + " нет значения";
    const std::string& value = arguments[++i];
    const auto number = [&](std::optional<int>& into, int low, int high) -> std::string {
      into = WholeNumber(value, low, high);
      if (!into) return word + ": нужно целое от " + std::to_string(low) + " до " + std::to_string(high);
      return {};
    };
    std::string problem;
    if (word == "--port") {
      options.port = value;
    } else if (word == "--profile") {
      options.profile = value;
    } else if (word == "-o" || word == "--output") {
      options.output = value;
    } else if (word == "--from-line") {
      options.fromLine = value;
    } else if (word == "--baud") {
      problem = number(options.baud, core::kMinBaud, core::kMaxBaud);
    } else if (word == "--data-bits") {
      problem = number(options.dataBits, 7, 8);
    } else if (word == "--stop-bits") {
      problem = number(options.stopBits, 1, 2);
    } else if (word == "--leader") {
      problem = number(options.leader, 0, core::kMaxLeader);
    } else if (word == "--trailer") {
      problem = number(options.trailer, 0, core::kMaxLeader);
    } else if (word == "--timeout") {
      problem = number(options.silence, 1, 3600);
    } else if (word == "--parity") {
      options.parity = link::ParityNamed(value);
      if (!options.parity) problem = "--parity: none, even или odd";
    } else if (word == "--flow") {
      options.flow = link::FlowNamed(value);
      if (!options.flow) problem = "--flow: none, xonxoff или rtscts";
    } else if (word == "--default-mode") {
      options.defaultMode = link::DistanceModeNamed(value);
      if (!options.defaultMode) problem = "--default-mode: absolute или incremental";
    } else if (word == "--eob") {
      options.endOfBlock = link::EndOfBlockNamed(value);
      if (!options.endOfBlock) problem = "--eob: crlf, lf, cr или crcrlf";
    } else {
      problem = "неизвестный ключ " + word;
    }
    if (!problem.empty()) return problem;
  }
  if (options.command == "ports") return options.file.empty() ? "" : "у ports нет файлов";
  if (options.port.empty()) return options.command + ": нужен --port";
  if (options.command == "send" && options.file.empty()) return "send: нужен файл программы";
  if (options.command == "receive" && !options.file.empty()) return "receive: файл задаётся ключом -o";
  if (options.command == "receive" && (options.force || !options.fromLine.empty()))
    return "receive: --force и --from-line только для send";
  return {};
}

// The profile the options name, with the options given over it; false with a
// message when no profile has that name.
bool ChooseProfile(const LinkOptions& options, core::MachineProfile& profile) {
  if (!options.profile.empty()) {
    std::string error;
    std::optional<core::MachineProfile> found = LoadNamedProfile(options.profile, error);
    if (!found) {
      Say(error);
      return false;
    }
    profile = std::move(*found);
  }
  if (options.baud) profile.baud = *options.baud;
  if (options.dataBits) profile.dataBits = *options.dataBits;
  if (options.stopBits) profile.stopBits = *options.stopBits;
  if (options.leader) profile.leader = *options.leader;
  if (options.trailer) profile.trailer = *options.trailer;
  if (options.silence) profile.receiveSilenceSeconds = *options.silence;
  if (options.parity) profile.parity = *options.parity;
  if (options.flow) profile.flow = *options.flow;
  if (options.endOfBlock) profile.endOfBlock = *options.endOfBlock;
  if (options.defaultMode) profile.dialect.defaultMode = *options.defaultMode;
  profile.port = options.port;
  return true;
}

// Progress goes to a terminal only, on one line rewritten in place.
class ProgressLine {
 public:
  ProgressLine() : shown_(::isatty(STDERR_FILENO) == 1) {}
  void Show(const QString& text) {
    if (!shown_) return;
    WriteAll(STDERR_FILENO, "\r\x1b[K" + text.toStdString());
    dirty_ = true;
  }
  void End() {
    if (dirty_) WriteAll(STDERR_FILENO, "\r\x1b[K");
    dirty_ = false;
  }

 private:
  bool shown_;
  bool dirty_ = false;
};

int Send(const LinkOptions& options, core::MachineProfile profile) {
  const files::ReadResult read = files::ReadProgramFile(options.file);
  if (read.failure) {
    Say(options.file + ": " + read.failure.description);
    return 1;
  }
  const std::string& text = read.program.text;
  std::int64_t firstLine = 0;
  std::string restart;
  if (!options.fromLine.empty()) {
    firstLine = core::FindRestartLine(text, options.fromLine);
    if (firstLine < 0) {
      Say("в программе нет кадра " + options.fromLine);
      return kUsage;
    }
    const core::RestartPoint point = core::BuildRestart(text, firstLine);
    restart = point.block;
    Say(WithLineFeeds(core::RestartMessage(point)));
  }
  if (profile.checkBeforeSending && !options.force) {
    const std::string problems = core::SendingProblems(text, profile, firstLine, "\n");
    if (!problems.empty()) {
      Say(options.file + ": " + problems + "\nпрограмма не передана (передать всё равно: --force)");
      return 1;
    }
  }
  link::SerialSender sender;
  sender.SetMachiningTimes(
      core::ReadTimeByLine(text, profile.dialect, core::RatesOf(core::Bounded(profile))));
  ProgressLine progress;
  QEventLoop loop;
  link::SendOutcome outcome = link::SendOutcome::Failed;
  QObject::connect(&sender, &link::SerialSender::progressed, [&] {
    progress.Show(sender.IsHeld()            ? link::kHeldText
                  : sender.IsWaitingForDc1() ? link::kWaitingDc1Text
                                             : link::SendProgressText(sender.Progress()));
  });
  QObject::connect(&sender, &link::SerialSender::heldChanged, [&](bool held) {
    progress.Show(held ? link::kHeldText : link::SendProgressText(sender.Progress()));
  });
  QObject::connect(&sender, &link::SerialSender::finished, [&](link::SendOutcome o) {
    outcome = o;
    loop.quit();
  });
  if (!sender.Start(QString::fromStdString(options.port), profile, text, firstLine, restart)) {
    Say(sender.FailureText().toStdString());
    return 1;
  }
  if (sender.IsRunning()) loop.exec();
  progress.End();
  if (outcome != link::SendOutcome::Sent) {
    Say(sender.FailureText().toStdString());
    return 1;
  }
  Say(link::SentText(sender.Progress().linesTotal).toStdString());
  return 0;
}

int Receive(const LinkOptions& options, const core::MachineProfile& profile) {
  // Checked before waiting for the machine, so a bad -o is said at once.
  if (!options.output.empty()) {
    if (const auto failure = files::ReplaceFailure(options.output)) {
      Say(options.output + ": " + failure.description);
      return 1;
    }
  }
  link::SerialReceiver receiver;
  ProgressLine progress;
  QEventLoop loop;
  link::ReceiveOutcome outcome = link::ReceiveOutcome::Incomplete;
  QObject::connect(&receiver, &link::SerialReceiver::progressed,
                   [&] { progress.Show(QStringLiteral("Принято байт: %1").arg(receiver.BytesReceived())); });
  QObject::connect(&receiver, &link::SerialReceiver::finished, [&](link::ReceiveOutcome o) {
    outcome = o;
    loop.quit();
  });
  if (!receiver.Start(QString::fromStdString(options.port), profile)) {
    Say(receiver.FailureText().toStdString());
    return 1;
  }
  progress.Show(QStringLiteral("Ждём программу от станка…"));
  loop.exec();
  progress.End();
  // What came is kept even when the receive was cut short.
  if (options.output.empty()) {
    if (const int error = WriteAll(STDOUT_FILENO, receiver.Program())) {
      Say(StandardOutputError(error));
      return 1;
    }
  } else if (const auto failure =
                 files::WriteFileBytes(options.output, receiver.Program(), files::SpecialTarget::WriteInto)) {
    Say(options.output + ": " + failure.description);
    return 1;
  }
  if (outcome == link::ReceiveOutcome::Complete) return 0;
  std::string message = link::kIncompleteMark.toStdString();
  if (!receiver.FailureText().isEmpty()) message = receiver.FailureText().toStdString() + " " + message;
  Say(message);
  return 1;
}

int ListPorts() {
  std::string listing;
  for (const link::PortEntry& port : link::ListMachinePorts()) {
    listing.append(port.path.toStdString());
    if (!port.description.isEmpty()) listing.append("\t").append(port.description.toStdString());
    listing.append("\n");
  }
  if (const int error = WriteAll(STDOUT_FILENO, listing)) {
    Say(StandardOutputError(error));
    return 1;
  }
  return 0;
}

}  // namespace

int RunLinkCommand(int argc, char** argv, const std::vector<std::string>& arguments) {
  LinkOptions options;
  if (const std::string problem = ParseLinkOptions(arguments, options); !problem.empty()) {
    Say(problem + " (справка: stankopis-cli --help)");
    return kUsage;
  }
  QCoreApplication application(argc, argv);
  if (options.command == "ports") return ListPorts();
  core::MachineProfile profile;
  if (!ChooseProfile(options, profile)) return kUsage;
  return options.command == "send" ? Send(options, profile) : Receive(options, profile);
}

std::string LinkHelpText() {
  static constexpr std::string_view kLine =
      "      --baud N — скорость, от 110 до 115200 бод\n"
      "      --data-bits БИТЫ — биты данных: 7 или 8\n"
      "      --parity ЧЁТНОСТЬ — none, even или odd\n"
      "      --stop-bits БИТЫ — стоповые биты: 1 или 2\n"
      "      --flow УПРАВЛЕНИЕ — управление потоком: none, xonxoff или rtscts\n";
  std::string text =
      "\nСвязь со станком:\n"
      "  send — передать программу ФАЙЛ на станок, как её записало бы сохранение\n"
      "      --port ПОРТ — последовательный порт, например /dev/ttyUSB0 (обязателен)\n"
      "      --profile ИМЯ — профиль станка из настроек редактора; без него «Станок 1» по умолчанию\n";
  text.append(kLine);
  text.append(
      "      --eob КОНЕЦ — конец кадра: crlf, lf, cr или crcrlf\n"
      "      --default-mode РЕЖИМ — режим программы без G90/G91 для проверки и кадра восстановления: "
      "absolute или incremental\n"
      "      --leader N — символов NUL перед программой, от 0 до 500\n"
      "      --trailer N — символов NUL после программы, от 0 до 500\n"
      "      --from-line КАДР — передать с этой строки (номер строки или N-номер) после кадра "
      "восстановления\n"
      "      --force — передать, даже если проверка нашла непередаваемые символы или ненулевые суммы\n"
      "  receive — принять программу со станка в -o ВЫХОД или на стандартный вывод\n"
      "      --port ПОРТ — последовательный порт (обязателен)\n"
      "      --profile ИМЯ — профиль станка из настроек редактора\n");
  text.append(kLine);
  text.append(
      "      --timeout СЕКУНДЫ — конец приёма после стольких секунд тишины\n"
      "  ports — перечислить последовательные порты\n"
      "Для send и receive код 1 — сбой передачи (сообщается кадр, до которого дошли).\n");
  return text;
}

}  // namespace stankopis::cli
