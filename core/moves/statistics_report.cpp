/*
 * Builds the Russian UTF-8 text of the statistics from figures already reckoned in
 * ProgramStatistics. StatisticsReport writes units, counts and lengths itself, then passes the
 * same growing string through the Add functions, so the order of those calls is the order of the
 * sections. The helpers keep no state between calls. Lengths are printed in the program's units,
 * while the rapid rate and the acceleration are captioned in millimetres whatever the program
 * uses.
 */
#include "core/moves/statistics_report.h"

#include <charconv>
#include <cmath>

namespace stankopis::core {

namespace {

const char* UnitName(Units units) { return units == Units::Inches ? "дюйм" : "мм"; }

std::string Whole(std::int64_t value) { return std::to_string(value); }

std::string LineNumber(std::int64_t line) { return Whole(line + 1); }

// Texts are appended piece by piece: GCC 12 takes a literal put in front of a
// string for overlapping copies.
std::string ToolName(std::int32_t tool) {
  if (tool == 0) return "без смены";
  std::string name = "T";
  name += std::to_string(tool);
  return name;
}

// Both readings of one time: 3723.4 gives "1:02:03 (3723.4 с)".
std::string Time(double seconds) { return DurationText(seconds) + " (" + FixedText(seconds, 1) + " с)"; }

// A rate as written: no more decimals than it has, up to four.
std::string RateText(double value) {
  // The four decimals put a point in the text, and stripping zeros stops there: 1500 goes from
  // "1500.0000" to "1500." and then "1500", keeping its own zeros. The dash for a non-finite value
  // passes unchanged.
  std::string text = FixedText(value, 4);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

void AddBounds(std::string& out, const ProgramStatistics& s) {
  const char* unit = UnitName(s.units);
  out += "Границы пути:\n";
  static constexpr const char* kAxes[] = {"X", "Y", "Z"};
  // k indexes both the letters and s.bounds, so the bounds must stand in the order X, Y, Z.
  for (int k = 0; k < 3; ++k) {
    out += "  ";
    out += kAxes[k];
    const ValueRange& range = s.bounds[k];
    // Without a seen value min and max mean nothing, so the axis gets words instead of numbers.
    if (!range.seen) {
      out += ": не двигалась\n";
      continue;
    }
    out += ": от " + FixedText(range.min) + " до " + FixedText(range.max) + " " + unit + ", размер " +
           FixedText(range.max - range.min) + "\n";
  }
}

void AddTimes(std::string& out, const ProgramStatistics& s, const MachineRates& rates) {
  out += "Время резания: " + Time(s.cuttingSeconds) + "\n";
  out += "Ускоренные ходы (" + RateText(rates.rapidMmPerMin) + " мм/мин): " + Time(s.rapidSeconds) + "\n";
  out += "Выдержки: " + Time(s.dwellSeconds) + "\n";
  // The product is not worked out here: s.toolChangeSeconds must have been reckoned with these
  // same rates, or the line contradicts itself.
  out += "Смены инструмента: " + Whole(s.toolChanges) + " × " + RateText(rates.toolChangeSeconds) +
         " с = " + Time(s.toolChangeSeconds) + "\n";
  out += "Время всего: " + Time(s.TotalSeconds()) + "\n";
  if (s.accelSeconds)
    out += "С разгоном и торможением (" + RateText(rates.accelMmPerS2) + " мм/с²): " + Time(*s.accelSeconds) +
           "\n";
}

void AddRanges(std::string& out, const ProgramStatistics& s) {
  auto range = [&](const char* caption, const ValueRange& r) {
    out += caption;
    out += r.seen ? "от " + RateText(r.min) + " до " + RateText(r.max) + "\n" : "нет\n";
  };
  range("Подача F: ", s.feed);
  range("Обороты S: ", s.spindle);
}

// Padded to width characters (not bytes), on the right or the left.
std::string Column(const std::string& text, std::size_t width, bool right = false) {
  std::size_t characters = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so "мм" is four bytes but
  // two characters. Counting bytes would pad Cyrillic cells too little.
  for (const char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  // The subtraction is unsigned and would wrap for a text wider than its column; such a text gets
  // no padding and is not cut.
  const std::string pad(width > characters ? width - characters : 0, ' ');
  return right ? pad + text : text + pad;
}

void AddTools(std::string& out, const ProgramStatistics& s) {
  out += "Инструменты:";
  if (s.toolsInOrder.empty()) out += " смен нет";
  for (std::size_t k = 0; k < s.toolsInOrder.size(); ++k)
    out += (k == 0 ? " " : ", ") + ToolName(s.toolsInOrder[k]);
  out += "\n";
  // Tested apart from toolsInOrder, so a program without tool changes can still get its table row.
  if (s.perTool.empty()) return;
  // These widths must match those of the rows below, or the captions drift off their columns.
  out += "  " + Column("инструмент", 11) + Column("со строки", 11, true) +
         Column("путь на подаче", 18, true) + Column("время", 10, true) + "\n";
  for (const ToolUse& use : s.perTool)
    out += "  " + Column(ToolName(use.tool), 11) + Column(LineNumber(use.firstLine), 11, true) +
           Column(FixedText(use.feedLength) + " " + UnitName(s.units), 18, true) +
           Column(DurationText(use.seconds), 10, true) + "\n";
}

void AddGaps(std::string& out, const ProgramStatistics& s) {
  // Stands ahead of the return below, so these moves are told whatever Complete() says.
  if (s.uncountedMoves > 0)
    out += "Не учтены ходы к точке возврата и от неё (G28/G30/G53), путь которых неизвестен: " +
           Whole(s.uncountedMoves) + "\n";
  if (s.Complete()) return;
  out += "Оценка неполная: не учтены строки (" + Whole(static_cast<std::int64_t>(s.unread.size())) + ")\n";
  for (const UnreadLine& line : s.unread)
    out += "  Строка " + LineNumber(line.line) + ": " + line.reason + "\n";
}

}  // namespace

std::string DurationText(double seconds) {
  // Rounding comes before the split, so 59.6 s gives "0:01:00" and not "0:00:60". Negative values
  // count as 0, and so does NaN, because std::max keeps its first argument when the comparison
  // fails.
  const auto whole = static_cast<std::int64_t>(std::llround(std::max(0.0, seconds)));
  // Right only for 0 to 99; both calls pass a remainder of 60.
  const auto twoDigits = [](std::int64_t value, std::string& out) {
    out += static_cast<char>('0' + value / 10);
    out += static_cast<char>('0' + value % 10);
  };
  // Hours are neither padded nor turned into days: 90000 s gives "25:00:00".
  std::string text = Whole(whole / 3600);
  text += ':';
  twoDigits(whole / 60 % 60, text);
  text += ':';
  twoDigits(whole % 60, text);
  return text;
}

std::string FixedText(double value, int decimals) {
  if (!std::isfinite(value)) return "—";
  if (value == 0.0) value = 0.0;  // no "-0.000"
  char buffer[64];
  // to_chars ignores the locale, so the separator is a point everywhere. It writes no closing
  // null, hence the string made from two pointers.
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  std::string text(buffer, result.ptr);
  // A small negative can round to zero: -0.0004 becomes "-0.000" and loses its sign here, while
  // "-0.500" keeps it because of the 5.
  if (text.starts_with('-') && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

std::string StatisticsReport(const ProgramStatistics& s, const MachineRates& rates) {
  const char* unit = UnitName(s.units);
  std::string out;
  out += std::string("Единицы: ") + (s.units == Units::Inches ? "дюймы (G20)" : "миллиметры (G21)");
  if (s.unitsSwitch) out += ", программа переключает единицы: длины пересчитаны";
  out += "\n";
  out += "Строк: " + Whole(s.lines) + ", кадров: " + Whole(s.blocks) + "\n";
  out += "Путь на ускоренном ходу: " + FixedText(s.rapidLength) + " " + unit + "\n";
  out += "Путь на подаче: " + FixedText(s.feedLength) + " " + unit + "\n";
  out += "Путь всего: " + FixedText(s.TotalLength()) + " " + unit + "\n";
  AddBounds(out, s);
  AddTimes(out, s, rates);
  AddRanges(out, s);
  AddTools(out, s);
  AddGaps(out, s);
  return out;
}

std::string AccelerationRule() {
  // Taken from the constant so that the help follows it; with no decimals, a fraction of a degree
  // would be rounded away.
  const std::string angle = FixedText(kCornerStopDegrees, 0) + "°";
  return "Время с разгоном и торможением: на каждом ходе станок разгоняется и тормозит с заданным "
         "ускорением (трапеция скорости, а на коротком ходе — треугольник). Между ходами он не "
         "останавливается, если путь поворачивает не больше чем на " +
         angle + ", и проходит стык со скоростью более медленного хода; при повороте больше " + angle +
         ", на выдержке и смене инструмента станок останавливается. На дуге скорость не больше "
         "√(ускорение × радиус).";
}

}  // namespace stankopis::core
