#pragma once
// How the scan and the mode conversions read a program's lines and words, as
// a machine control does: comments are not read, blanks may stand between a
// letter and its number, and a "+" is a sign.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/text/characters.h"
#include "core/text/exact_decimal.h"
#include "core/text/program_comments.h"

namespace stankopis::core {

// Where the line that starts at lineStart ends: its CR LF, or the text's end.
std::size_t LineEnd(std::string_view text, std::size_t lineStart);

enum class LineMode { None, Absolute, Incremental };

struct LineCodes {
  LineMode mode = LineMode::None;  // the line's last G90 or G91
  bool setsPositions = false;      // G28, G30, G53 or G92: its words are positions
  bool setsOrigin = false;         // G92: its words name the positions without a move
  bool machine = false;            // G53: its words are machine coordinates, absolute only
  int cycle = -1;                  // 1: a drilling cycle (G73, G81 to G89) starts; 0: G80 ends it
  int motion = -1;                 // the last of G00 to G03, or -1
  int plane = -1;                  // the last of G17 to G19, or -1
};
// The G words of one line outside comments. A G word's value is whole (G090,
// G90.0); G90.1 is another code.
LineCodes ReadLineCodes(std::string_view line);
// The whole value of a G word whose number starts at q (blanks may stand
// before it), or -1 when it has a fraction or no digit; q ends one past it.
int ReadGCode(std::string_view text, std::size_t& q);
// What one G code says about its line.
void ApplyGCode(int code, LineCodes& codes);

// An X, Y or Z word whose letter is at p: blanks skipped, an optional "+",
// then the run of "0123456789-.".
struct AxisWord {
  std::size_t numberStart = 0;  // where the run starts, behind any "+"
  std::string_view number;      // the run
  std::size_t end = 0;          // one past the run
};
AxisWord ReadAxisWord(std::string_view text, std::size_t p, std::size_t lineEnd);

// ReadAxisWord to the text's end (a CR ends the run as well as the line) and
// the run's leading number in the same walk, where ReadShortNumber reads it:
// its value, and exactly as Decimal::FromShort makes it.
struct ShortAxisWord {
  AxisWord word;
  bool ok = false;  // else only TextValue and Decimal::FromText read the run
  double value = 0.0;
  std::int64_t units = 0;  // value = units x 10^-scale, no trailing fraction zero but in 0
  int scale = 0;
  // Where the number stands as it is written plainly, without its sign:
  // from its first significant whole digit, or its point when it is below 1,
  // to its last non-zero digit, or to the end of its whole digits.
  std::size_t shownStart = 0, shownEnd = 0;
  int significant = 0;       // digits from the first significant one to the last non-zero one
  int wholeDigits = 0;       // significant whole digits
  int zerosBehindPoint = 0;  // below 1, the zeros between the point and the first digit
};
// Inline: the scan reads every word with it, and keeps what it gives in registers.
inline ShortAxisWord ReadShortAxisWord(std::string_view text, std::size_t p) {
  const char* const data = text.data();
  const char* const end = data + text.size();
  const char* q = data + p + 1;
  while (q < end && *q == ' ') ++q;
  if (q < end && *q == '+') ++q;
  ShortAxisWord read;
  read.word.numberStart = static_cast<std::size_t>(q - data);
  const bool negative = q < end && *q == '-';
  q += negative;
  const char* const start = q;
  while (q < end && *q == '0') ++q;
  const char* const wholeFrom = q;
  std::uint64_t m = 0;
  unsigned digit;
  while (q < end && (digit = static_cast<unsigned char>(*q) - '0') < 10) m = m * 10 + digit, ++q;
  const auto wholeDigits = q - wholeFrom;
  const bool anyWhole = q > start;
  // The mantissa up to its last non-zero fraction digit, kept as the digits
  // come: no division takes the trailing zeros off afterwards.
  std::uint64_t kept = m;
  std::ptrdiff_t keptDecimals = 0, decimals = 0, leadingZeros = 0;
  const char* fractionFrom = q + 1;
  if (q < end && *q == '.') {
    ++q;
    if (wholeDigits == 0)
      while (q < end && *q == '0') ++q;
    leadingZeros = q - fractionFrom;
    while (q < end && (digit = static_cast<unsigned char>(*q) - '0') < 10) {
      m = m * 10 + digit, ++q;
      kept = digit != 0 ? m : kept;
      keptDecimals = digit != 0 ? q - fractionFrom : keptDecimals;
    }
    decimals = q - fractionFrom;
  }
  while (q < end && (IsDigit(*q) || *q == '-' || *q == '.')) ++q;
  read.word.end = static_cast<std::size_t>(q - data);
  read.word.number = text.substr(read.word.numberStart, read.word.end - read.word.numberStart);
  if (wholeDigits + decimals - leadingZeros > 15 || decimals > 22) return read;
  const double value = static_cast<double>(static_cast<std::int64_t>(m)) / kShortPowersOfTen[decimals];
  read.ok = true;
  read.value = negative && (anyWhole || decimals > 0) ? -value : value;
  // A zero keeps every decimal it was written with, as FromShort keeps it.
  read.units = negative ? -static_cast<std::int64_t>(kept) : static_cast<std::int64_t>(kept);
  read.scale = static_cast<int>(m == 0 ? decimals : keptDecimals);
  read.shownStart = static_cast<std::size_t>((wholeDigits > 0 ? wholeFrom : fractionFrom - 1) - data);
  read.shownEnd = static_cast<std::size_t>(
      (keptDecimals > 0 ? fractionFrom + keptDecimals : wholeFrom + wholeDigits) - data);
  read.significant =
      static_cast<int>(wholeDigits > 0 ? wholeDigits + keptDecimals : keptDecimals - leadingZeros);
  read.wholeDigits = static_cast<int>(wholeDigits);
  read.zerosBehindPoint = static_cast<int>(wholeDigits > 0 ? 0 : leadingZeros);
  return read;
}

// Whether the leading number of a run has a digit ("-", "." and "" have none).
bool HasDigit(std::string_view number);
// The run's leading number, exactly.
Decimal ReadDecimal(std::string_view number);

}  // namespace stankopis::core
