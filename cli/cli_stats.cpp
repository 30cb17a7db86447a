/*
 * Turns the arguments of stats into a request, works out one set of machine rates from it, then
 * runs each program through a statistics reader of its own and prints a text report or a JSON
 * object. A wrong command line or an unavailable profile ends the run before any program is
 * opened. An unreadable program only marks the exit status and the next one follows, while a
 * failed write to standard output ends the run at once. Program text goes from the descriptor
 * through the reading stage into the statistics piece by piece.
 */
#include "cli/cli_stats.h"

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <optional>

#include "cli/cli_io.h"
#include "cli/cli_profile.h"
#include "cli/command_line.h"
#include "core/moves/program_statistics.h"
#include "core/moves/statistics_report.h"
#include "core/operations/text_stages.h"
#include "core/text/code_page.h"
#include "core/text/number_text.h"
#include "files/program_file.h"

namespace stankopis::cli {

namespace {

constexpr int kDone = 0, kFailed = 1, kUsage = 2;

// The optional fields stay empty unless their option was given, so that ChooseProfile can tell a
// given 0, as in --accel 0, from no value at all.
struct StatsRequest {
  bool json = false;
  std::string profile;
  std::optional<core::DistanceMode> defaultMode;
  std::optional<double> rapid, toolChange, accel;
  std::vector<std::string> files;
};

// A value of --rapid, --tool-change or --accel: a plain number in its range.
std::string ReadRate(std::string_view option, std::string_view text, double low, double high,
                     std::optional<double>& value) {
  const core::TypedNumber number = core::ReadTypedNumber(text);
  // Both ends of the range are accepted. An empty value, as in "--rapid=", is refused here
  // whatever status the number reader gives it, and value is left as it was on a fault.
  if (text.empty() || number.status != core::TypedNumber::Status::Number || number.value < low ||
      number.value > high)
    return "значение " + std::string(option) + " должно быть числом от " + core::FixedText(low, 0) + " до " +
           core::FixedText(high, 0) + ", а не «" + std::string(text) + "»";
  value = number.value;
  return {};
}

std::string TakeOption(std::string_view option, std::string_view value, StatsRequest& request) {
  if (option == "--profile") {
    request.profile = value;
  } else if (option == "--default-mode") {
    if (value == "absolute")
      request.defaultMode = core::DistanceMode::Absolute;
    else if (value == "incremental")
      request.defaultMode = core::DistanceMode::Incremental;
    else
      return "--default-mode: absolute или incremental, а не «" + std::string(value) + "»";
  } else if (option == "--rapid") {
    // The range starts at 1 here, so --rapid 0 is refused, while 0 is a valid value for the tool
    // change and the acceleration.
    return ReadRate(option, value, 1.0, core::kMaxRapidMmPerMin, request.rapid);
  } else if (option == "--tool-change") {
    return ReadRate(option, value, 0.0, core::kMaxToolChangeSeconds, request.toolChange);
  } else if (option == "--accel") {
    return ReadRate(option, value, 0.0, core::kMaxAccelMmPerS2, request.accel);
  }
  // A name without a branch above also ends here as success, so an option added to kStatsOptions
  // needs its own branch.
  return {};
}

constexpr OptionSyntax kStatsOptions[] = {
    {"--json", "", ""},        {"--profile", "ИМЯ", ""},   {"--default-mode", "РЕЖИМ", ""},
    {"--rapid", "ММ/МИН", ""}, {"--tool-change", "С", ""}, {"--accel", "ММ/С²", ""},
};

std::string ParseStats(const std::vector<std::string>& arguments, StatsRequest& request) {
  std::vector<const OptionSyntax*> known;
  // The parsed options keep these pointers, which stay good because the table has static storage.
  for (const OptionSyntax& option : kStatsOptions) known.push_back(&option);
  const CommandLine line = ReadCommandLine(arguments, known, "stats");
  if (!line.error.empty()) return line.error;
  for (const GivenOption& given : line.options) {
    if (given.option->name == "--json") {
      request.json = true;
    } else if (std::string error = TakeOption(given.option->name, given.value, request); !error.empty()) {
      return error;
    }
  }
  request.files = line.words;
  // RunStats loops over the files, so an empty list would print nothing; this entry makes it read
  // standard input.
  if (request.files.empty()) request.files.push_back("-");
  return {};
}

// The profile named, or the current one, with the command line's values over it.
bool ChooseProfile(const StatsRequest& request, ProfileLoader loadProfile, core::MachineProfile& profile) {
  if (!request.profile.empty()) {
    // Shown when there is no loader; LoadNamedProfile puts its own message in its place when the
    // name is not found.
    std::string error = "профиль станка недоступен";
    const auto found = loadProfile ? loadProfile(request.profile, error) : std::nullopt;
    if (!found) {
      Complain({}, error);
      return false;
    }
    profile = *found;
  }
  // Only the values given replace the profile's: with --profile P --accel 0 the acceleration alone
  // differs from P.
  if (request.defaultMode) profile.dialect.defaultMode = *request.defaultMode;
  if (request.rapid) profile.rapidMmPerMin = *request.rapid;
  if (request.toolChange) profile.toolChangeSeconds = *request.toolChange;
  if (request.accel) profile.accelMmPerS2 = *request.accel;
  return true;
}

void ComplainOfFile(const std::string& file, const files::FileFailure& failure) {
  Complain(file == "-" ? "стандартный ввод" : std::string_view(file), FailureText(failure));
}

// The program read as the editor opens it, a piece at a time, so that a large
// one is never held whole; false after complaining.
bool ReadStatisticsOf(const std::string& file, core::StatisticsReader& statistics) {
  int fd = STDIN_FILENO;
  if (file != "-") {
    if (const files::FileFailure failure = files::OpenForReading(file, fd)) {
      ComplainOfFile(file, failure);
      return false;
    }
  }
  files::PieceReader reader(fd);
  files::FileFailure failure = reader.Start();
  const std::unique_ptr<core::TextStage> program = core::ProgramReaderStage();
  std::string piece(std::size_t{1} << 20, '\0'), text;
  // got starts at 1 only to enter the loop, and a read of 0 bytes ends it. A failure from Start
  // skips the loop altogether.
  for (std::size_t got = 1; !failure && got > 0;) {
    failure = reader.Read(piece.data(), piece.size(), got);
    // Cleared even when nothing was read: otherwise the last, empty read would feed the previous
    // piece to the statistics a second time.
    text.clear();
    if (got > 0) program->Feed(std::string_view(piece.data(), got), text);
    statistics.Feed(text);
  }
  // Done before the failure is looked at, so that both outcomes close the descriptor opened above;
  // standard input was not opened here and stays open.
  if (fd != STDIN_FILENO) close(fd);
  if (failure) {
    ComplainOfFile(file, failure);
    return false;
  }
  text.clear();
  // Text given out at the end must reach the statistics too, before RunStats calls their own
  // Finish.
  program->Finish(text);
  statistics.Feed(text);
  return true;
}

// The shortest text that reads back as the same double.
std::string JsonNumber(double value) {
  // JSON has no way to write infinity or NaN.
  if (!std::isfinite(value)) return "null";
  // Catches negative zero as well, which equals 0.0 and would otherwise be printed as "-0".
  if (value == 0.0) return "0";
  char buffer[64];
  // The longest such text of a double has 24 characters, as in -2.2250738585072014e-308, so the
  // buffer cannot run out and result.ec needs no check.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : core::EscapedUtf8(text)) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      // Where char is signed, the bytes of UTF-8 letters are negative; without the cast they would
      // pass for control characters.
      out.push_back(c);
    } else if (static_cast<unsigned char>(c) < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      out.append("\\u00").push_back(kHex[(c >> 4) & 0xF]);
      out.push_back(kHex[c & 0xF]);
    } else {
      out.push_back(c);
    }
  }
  return out + "\"";
}

std::string JsonRange(const core::ValueRange& range) {
  // Null lets the reader of the output tell a range without values from a real [0, 0].
  if (!range.seen) return "null";
  // Appended piece by piece: GCC 12 takes a literal put in front of a string
  // for overlapping copies.
  std::string text = "[";
  text.append(JsonNumber(range.min)).append(", ").append(JsonNumber(range.max)).append("]");
  return text;
}

std::string StatisticsJson(std::string_view file, const core::ProgramStatistics& s) {
  std::string out = "{\"file\": " + JsonString(file);
  // Puts the comma before the name, which works because "file" is already written. The value goes
  // in as it stands, so text must come with its quotes, as the units do.
  auto field = [&out](const char* name, const std::string& value) {
    out.append(", \"").append(name).append("\": ").append(value);
  };
  field("units", s.units == core::Units::Inches ? "\"inch\"" : "\"mm\"");
  field("units_switch", s.unitsSwitch ? "true" : "false");
  field("lines", std::to_string(s.lines));
  field("blocks", std::to_string(s.blocks));
  field("rapid_length", JsonNumber(s.rapidLength));
  field("feed_length", JsonNumber(s.feedLength));
  field("total_length", JsonNumber(s.TotalLength()));
  field("time_s", JsonNumber(s.TotalSeconds()));
  // Null, not 0, when the statistics hold no such time.
  field("time_accel_s", s.accelSeconds ? JsonNumber(*s.accelSeconds) : "null");
  field("cutting_s", JsonNumber(s.cuttingSeconds));
  field("rapid_s", JsonNumber(s.rapidSeconds));
  field("dwell_s", JsonNumber(s.dwellSeconds));
  field("tool_changes", std::to_string(s.toolChanges));
  field("tool_change_s", JsonNumber(s.toolChangeSeconds));
  field("bounds", "{\"x\": " + JsonRange(s.bounds[0]) + ", \"y\": " + JsonRange(s.bounds[1]) +
                      ", \"z\": " + JsonRange(s.bounds[2]) + "}");
  std::string tools = "[";
  for (std::size_t k = 0; k < s.toolsInOrder.size(); ++k)
    tools.append(k == 0 ? "" : ", ").append(std::to_string(s.toolsInOrder[k]));
  field("tools", tools + "]");
  std::string perTool = "[";
  for (std::size_t k = 0; k < s.perTool.size(); ++k) {
    // The first line is raised by one for the output, as the unread lines below are: a stored 0 is
    // printed as 1.
    const core::ToolUse& use = s.perTool[k];
    perTool.append(k == 0 ? "" : ", ")
        .append("{\"tool\": " + std::to_string(use.tool) + ", \"first_line\": " +
                std::to_string(use.firstLine + 1) + ", \"feed_length\": " + JsonNumber(use.feedLength) +
                ", \"time_s\": " + JsonNumber(use.seconds) + "}");
  }
  field("per_tool", perTool + "]");
  field("feed", JsonRange(s.feed));
  field("spindle", JsonRange(s.spindle));
  field("uncounted_moves", std::to_string(s.uncountedMoves));
  field("complete", s.Complete() ? "true" : "false");
  std::string unread = "[";
  for (std::size_t k = 0; k < s.unread.size(); ++k)
    unread.append(k == 0 ? "" : ", ").append(std::to_string(s.unread[k].line + 1));
  field("unread", unread + "]");
  return out + "}\n";
}

}  // namespace

// Parses the line just as RunStats does, so a "--profile" after "--" is a file name and does not
// count. A faulty line gives false, which leaves RunStats to report the fault without the link
// program being started.
bool StatsNamesProfile(const std::vector<std::string>& arguments) {
  StatsRequest request;
  return ParseStats(arguments, request).empty() && !request.profile.empty();
}

int RunStats(const std::vector<std::string>& arguments, ProfileLoader loadProfile) {
  StatsRequest request;
  if (const std::string error = ParseStats(arguments, request); !error.empty()) {
    Complain({}, error + " (справка: stankopis-cli --help)");
    return kUsage;
  }
  core::MachineProfile profile;
  if (!ChooseProfile(request, loadProfile, profile)) return kUsage;
  // Must come before the next two lines: dialect refers into profile, and the rates are worked out
  // from the bounded values.
  profile = core::Bounded(profile);
  const core::ControlDialect& dialect = profile.dialect;
  const core::MachineRates rates = core::RatesOf(profile);
  int status = kDone;
  bool first = true;
  for (const std::string& file : request.files) {
    // A new reader for each program keeps their totals apart.
    core::StatisticsReader reader(dialect, rates);
    if (!ReadStatisticsOf(file, reader)) {
      // Kept to the end: later programs that read well do not bring the status back to 0.
      status = kFailed;
      continue;
    }
    const core::ProgramStatistics statistics = reader.Finish();
    std::string out;
    if (request.json) {
      out = StatisticsJson(file, statistics);
    } else {
      // The blank line stands only between reports; a program that could not be read leaves first
      // as it is, so no blank line opens the output.
      if (!first) out += "\n";
      out += "Файл: " + (file == "-" ? std::string("стандартный ввод") : core::EscapedUtf8(file)) + "\n" +
             core::StatisticsReport(statistics, rates);
    }
    first = false;
    if (const int error = WriteAll(STDOUT_FILENO, out)) {
      Complain("стандартный вывод", StandardOutputError(error));
      return kFailed;
    }
  }
  return status;
}

// Written by hand, since the entries of kStatsOptions carry no help text: a change to the options
// there has to be repeated here.
std::string StatsHelpText() {
  return "  stats — сведения о программе: строки и кадры, путь на ускоренном ходу и на\n"
         "        подаче, границы пути по X, Y, Z, время обработки, инструменты; не\n"
         "        соединяется с другими операциями\n"
         "      --json — по объекту JSON на файл, каждый в своей строке\n"
         "      --profile ИМЯ — профиль станка: его диалект, ускоренный ход, смена\n"
         "        инструмента и ускорение (без него — значения по умолчанию)\n"
         "      --default-mode absolute|incremental — режим программы без G90/G91\n"
         "      --rapid R — ускоренный ход, мм/мин (по умолчанию из профиля)\n"
         "      --tool-change S — время смены инструмента, с\n"
         "      --accel A — ускорение, мм/с²; 0 — не учитывать\n";
}

}  // namespace stankopis::cli
