#include "core/link/restart_block.h"

#include <cmath>
#include <optional>

#include "core/operations/coordinate_scan.h"
#include "core/text/number_text.h"
#include "core/text/program_words.h"

namespace stankopis::core {

namespace {

constexpr std::size_t kNone = std::string_view::npos;

char UpperLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The modal words of the lines read so far.
struct Modes {
  int distance = -1, plane = -1, units = -1, motion = -1, spindle = -1;
  std::string feed, speed, tool;

  void ReadLine(std::string_view text, std::size_t start, std::size_t end) {
    for (std::size_t p = start; p < end;) {
      const char letter = UpperLetter(text[p]);
      if (letter == '(' || letter == ';') {
        p = CommentEnd(text, p, end);
      } else if (letter == 'G') {
        std::size_t q = p + 1;
        ApplyG(ReadGCode(text, q));
        p = q > p + 1 ? q : p + 1;
      } else if (letter == 'F' || letter == 'S' || letter == 'T' || letter == 'M') {
        const AxisWord word = ReadAxisWord(text, p, end);
        if (HasDigit(word.number)) Keep(letter, word.number);
        p = word.end > p + 1 ? word.end : p + 1;
      } else {
        ++p;
      }
    }
  }
  void ApplyG(int code) {
    if (code == 90 || code == 91) distance = code;
    if (code >= 0 && code <= 3) motion = code;
    if (code >= 17 && code <= 19) plane = code;
    if (code == 20 || code == 21) units = code;
  }
  void Keep(char letter, std::string_view number) {
    if (letter == 'F') feed = number;
    if (letter == 'S') speed = number;
    if (letter == 'T') tool = number;
    if (letter == 'M') {
      const double code = TextValue(number);
      if (code == 3 || code == 4 || code == 5) spindle = static_cast<int>(code);
    }
  }
  std::string Block() const {
    std::string block;
    // Appended piece by piece: "literal" + std::string trips GCC 12's -Wrestrict.
    const auto word = [&block](char letter, std::string_view number) {
      if (!block.empty()) block.push_back(' ');
      block.push_back(letter);
      block.append(number);
    };
    if (distance >= 0) word('G', std::to_string(distance));
    if (plane >= 0) word('G', std::to_string(plane));
    if (units >= 0) word('G', std::to_string(units));
    if (!tool.empty()) word('T', tool);
    if (!speed.empty()) word('S', speed);
    if (spindle == 3 || spindle == 4) word('M', std::to_string(spindle));
    if (motion >= 0) word('G', std::to_string(motion));
    if (!feed.empty()) word('F', feed);
    return block;
  }
};

std::size_t LineEndOf(std::string_view text, std::size_t start) {
  const std::size_t end = text.find("\r\n", start);
  return end == kNone ? text.size() : end;
}

// The number after an optional N, as a number box reads it; nothing when it
// is not a whole number of at least the lowest a line or block can have.
std::optional<double> EntryNumber(std::string_view number, bool byBlock) {
  if (number.empty()) return std::nullopt;
  const TypedNumber typed = ReadTypedNumber(number);
  if (typed.status != TypedNumber::Status::Number || typed.value != std::floor(typed.value))
    return std::nullopt;
  if (typed.value < (byBlock ? 0.0 : 1.0)) return std::nullopt;
  return typed.value;
}

bool IsBlockNumbered(std::string_view text, std::size_t start, std::size_t end, double wanted) {
  const std::size_t first = text.find_first_not_of(' ', start);
  if (first >= end || UpperLetter(text[first]) != 'N') return false;
  const AxisWord word = ReadAxisWord(text, first, end);
  return HasDigit(word.number) && TextValue(word.number) == wanted;
}

}  // namespace

RestartLine FindRestartLine(std::string_view text, std::string_view entry) {
  const std::string_view typed = Trimmed(entry);
  const bool byBlock = !typed.empty() && UpperLetter(typed.front()) == 'N';
  const std::optional<double> wanted = EntryNumber(Trimmed(byBlock ? typed.substr(1) : typed), byBlock);
  RestartLine found;
  if (!wanted) {
    found.problem = "«" + std::string(typed) + "» — не номер строки и не N-номер";
    return found;
  }
  // Counted in a double: a number past every line is only not found.
  double lineNumber = 1;
  for (std::size_t start = 0;; ++lineNumber) {
    const std::size_t end = LineEndOf(text, start);
    if (byBlock ? IsBlockNumbered(text, start, end, *wanted) : lineNumber == *wanted) {
      found.line = static_cast<std::int64_t>(lineNumber) - 1;
      return found;
    }
    if (end >= text.size()) break;
    start = end + 2;
  }
  found.problem = "В программе нет кадра " + std::string(typed);
  return found;
}

RestartPoint BuildRestart(std::string_view text, std::int64_t line) {
  RestartPoint point;
  point.line = line;
  Modes modes;
  std::size_t start = 0;
  for (std::int64_t at = 0; at < line && start <= text.size(); ++at) {
    const std::size_t end = LineEndOf(text, start);
    modes.ReadLine(text, start, end);
    start = end + 2;
  }
  point.block = modes.Block();
  point.absolute = modes.distance == 90;
  BlockTable table;
  ScanSums sums;
  ScanCoordinates(text.substr(0, std::min(start, text.size())), table, sums);
  point.x = Trimmed(sums.sumX.Text());
  point.y = Trimmed(sums.sumY.Text());
  point.z = Trimmed(sums.sumZ.Text());
  return point;
}

std::string RestartMessage(const RestartPoint& point) {
  std::string message = "Передача с кадра " + std::to_string(point.line + 1) + ".\r\n";
  message.append("Перед этим кадром инструмент должен стоять в точке X").append(point.x);
  message.append(" Y").append(point.y).append(" Z").append(point.z);
  message.append(point.absolute ? " (абсолютные координаты)." : " (приращения от начала программы).");
  if (point.block.empty()) {
    message.append("\r\nКадр восстановления не нужен: строки до этого кадра не задают режимов.");
  } else {
    message.append("\r\nСначала будет передан кадр восстановления: ").append(point.block);
  }
  return message;
}

}  // namespace stankopis::core
