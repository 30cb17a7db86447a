#include "core/link/restart_block.h"

#include <cmath>
#include <optional>

#include "core/moves/program_moves.h"
#include "core/text/number_text.h"
#include "core/text/program_words.h"

namespace stankopis::core {

namespace {

char UpperLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The block that puts the control in the modes the lines before left:
// those the program set, in the order a control takes them.
std::string ModesBlock(const ModalState& state) {
  std::string block;
  // Appended piece by piece: "literal" + std::string trips GCC 12's -Wrestrict.
  const auto word = [&block](char letter, std::string_view number) {
    if (!block.empty()) block.push_back(' ');
    block.push_back(letter);
    block.append(number);
  };
  if (state.distanceWritten) word('G', state.distance == DistanceMode::Absolute ? "90" : "91");
  if (state.planeWritten) word('G', state.plane == Plane::XY ? "17" : state.plane == Plane::ZX ? "18" : "19");
  if (state.unitsWritten) word('G', state.units == Units::Inches ? "20" : "21");
  // 540 … 593: G54 … G59.3.
  if (state.workSystem != 0) {
    std::string code = std::to_string(state.workSystem / 10);
    if (state.workSystem % 10 != 0) code.append(".").append(std::to_string(state.workSystem % 10));
    word('G', code);
  }
  // The tool the next M6 takes, as the program last chose it.
  if (state.selectedTool != 0) word('T', std::to_string(state.selectedTool));
  if (state.spindle != 0.0) word('S', TrimmedNumberText(state.spindle));
  if (state.spindleTurn == 3 || state.spindleTurn == 4) word('M', std::to_string(state.spindleTurn));
  if (state.motionWritten && state.motion >= 0 && state.motion <= 3) word('G', std::to_string(state.motion));
  if (state.feed != 0.0) word('F', TrimmedNumberText(state.feed));
  return block;
}

class NoMoves : public MoveSink {
 public:
  void OnMove(const Move&) override {}
  void OnUnread(const UnreadLine&) override {}
};

std::string PositionText(const ModalState& state, int axis) {
  return state.known[axis] ? TrimmedNumberText(RoundDecimals(state.position[axis], 6)) : "?";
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
    const std::size_t end = LineEnd(text, start);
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

RestartPoint BuildRestart(std::string_view text, std::int64_t line, const ControlDialect& dialect) {
  RestartPoint point;
  point.line = line;
  std::size_t start = 0;
  for (std::int64_t at = 0; at < line && start < text.size(); ++at) start = LineEnd(text, start) + 2;
  NoMoves ignored;
  MoveReader reader(dialect, ignored);
  // The lines before end with their CR LF: the reader has read them all.
  reader.Feed(text.substr(0, std::min(start, text.size())));
  if (start > text.size()) reader.Finish();
  const ModalState& state = reader.State();
  point.block = ModesBlock(state);
  point.absolute = state.distance == DistanceMode::Absolute;
  point.x = PositionText(state, 0);
  point.y = PositionText(state, 1);
  point.z = PositionText(state, 2);
  return point;
}

std::string RestartMessage(const RestartPoint& point) {
  std::string message = "Передача с кадра " + std::to_string(point.line + 1) + ".\r\n";
  message.append("Перед этим кадром инструмент должен стоять в точке X").append(point.x);
  message.append(" Y").append(point.y).append(" Z").append(point.z);
  message.append(point.absolute ? " (абсолютные координаты)." : " (приращения от начала программы).");
  if (point.x == "?" || point.y == "?" || point.z == "?")
    message.append(
        "\r\n«?»: после возврата в точку или смены системы координат программа не задаёт положения по этой "
        "оси.");
  if (point.block.empty()) {
    message.append("\r\nКадр восстановления не нужен: строки до этого кадра не задают режимов.");
  } else {
    message.append("\r\nСначала будет передан кадр восстановления: ").append(point.block);
  }
  return message;
}

}  // namespace stankopis::core
