/*
 * Collects a line's G codes and cuts out axis words with their numbers. ReadLineCodes steps over
 * comments, hands each G to ReadGCode and folds the value into one LineCodes through ApplyGCode,
 * where a later code overwrites an earlier one in the same field. ReadAxisWord only delimits the
 * run of number characters; HasDigit and ReadDecimal interpret its leading number.
 */
#include "core/text/program_words.h"

#include <cstdint>
#include <cstring>

#include "core/text/characters.h"

namespace stankopis::core {

namespace {

bool IsNumberCharacter(char c) { return IsDigit(c) || c == '-' || c == '.'; }

}  // namespace

int ReadGCode(std::string_view line, std::size_t& q) {
  while (q < line.size() && line[q] == ' ') ++q;
  int code = 0;
  bool digits = false;
  for (; q < line.size() && IsDigit(line[q]); ++q) {
    digits = true;
    // Growth stops at four digits so that a long run cannot overflow: "10000" reads as 1000, which
    // matches no case of ApplyGCode, while q still passes every digit.
    if (code < 1000) code = code * 10 + (line[q] - '0');
  }
  if (!digits) return -1;
  if (q < line.size() && line[q] == '.') {
    for (++q; q < line.size() && IsDigit(line[q]); ++q)
      if (line[q] != '0') code = -1;
  }
  return code;
}

// The flags are only set here, so G53 and G92 on one line both count; the -1 of ReadGCode falls to
// the default and changes nothing.
void ApplyGCode(int code, LineCodes& codes) {
  switch (code) {
    case 0:
    case 1:
    case 2:
    case 3:
      codes.motion = code;
      break;
    case 17:
    case 18:
    case 19:
      codes.plane = code;
      break;
    case 28:
    case 30:
      codes.setsPositions = true;
      break;
    case 53:
      codes.setsPositions = codes.machine = true;
      break;
    case 92:
      codes.setsPositions = codes.setsOrigin = true;
      break;
    case 73:
    case 81:
    case 82:
    case 83:
    case 84:
    case 85:
    case 86:
    case 87:
    case 88:
    case 89:
      codes.cycle = 1;
      break;
    case 80:
      codes.cycle = 0;
      break;
    case 90:
      codes.mode = LineMode::Absolute;
      break;
    case 91:
      codes.mode = LineMode::Incremental;
      break;
    default:
      break;
  }
}

std::size_t LineEnd(std::string_view text, std::size_t lineStart) {
  const std::size_t length = text.size();
  std::size_t p = lineStart;
  while (p < length) {
    const void* found = std::memchr(text.data() + p, '\r', length - p);
    if (found == nullptr) break;
    const std::size_t cr = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    // A lone CR is stepped over: in "A\rB\r\n" the line ends at 3.
    if (cr + 1 < length && text[cr + 1] == '\n') return cr;
    p = cr + 1;
  }
  return length;
}

LineCodes ReadLineCodes(std::string_view line) {
  LineCodes codes;
  for (std::size_t p = 0; p < line.size();) {
    const char c = line[p];
    if (c == '(' || c == ';') {
      p = CommentEnd(line, p, line.size());
    } else if (c == 'G' || c == 'g') {
      std::size_t q = p + 1;
      ApplyGCode(ReadGCode(line, q), codes);
      p = q > p + 1 ? q : p + 1;
    } else {
      ++p;
    }
  }
  return codes;
}

// The run may be empty, as for the X of "X Y5", so callers can ask HasDigit before using it.
AxisWord ReadAxisWord(std::string_view text, std::size_t p, std::size_t lineEnd) {
  std::size_t q = p + 1;
  while (q < lineEnd && text[q] == ' ') ++q;
  if (q < lineEnd && text[q] == '+') ++q;
  AxisWord word;
  word.numberStart = q;
  while (q < lineEnd && IsNumberCharacter(text[q])) ++q;
  word.number = text.substr(word.numberStart, q - word.numberStart);
  word.end = q;
  return word;
}

bool HasDigit(std::string_view number) {
  std::size_t i = 0;
  if (i < number.size() && number[i] == '-') ++i;
  if (i < number.size() && number[i] == '.') ++i;
  return i < number.size() && IsDigit(number[i]);
}

Decimal ReadDecimal(std::string_view number) {
  // The common short number without a division; the double is only kept for
  // a sum that leaves the exact range.
  static constexpr double kTenths[] = {1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,  1e-8, 1e-9,
                                       1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15, 1e-16, 1e-17, 1e-18};
  std::size_t i = 0;
  const bool negative = i < number.size() && number[i] == '-';
  if (negative) ++i;
  std::int64_t mantissa = 0;
  int digits = 0, decimals = 0;
  bool point = false;
  for (; i < number.size(); ++i) {
    const char c = number[i];
    if (IsDigit(c)) {
      // Eighteen digits, leading zeros included, fit 64 bits and keep decimals inside kTenths.
      if (++digits > 18) return Decimal::FromText(number, TextValue(number));
      mantissa = mantissa * 10 + (c - '0');
      if (point) ++decimals;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      // A second point or a later minus ends the number: "1.2.3" reads as 1.2.
      break;
    }
  }
  if (negative) mantissa = -mantissa;
  Decimal d;
  // "-12.50" gives units -1250 and scale 2: trailing zeros stay in the scale.
  d.units = mantissa;
  d.scale = decimals;
  d.approx = static_cast<double>(mantissa) * kTenths[decimals];
  return d;
}

}  // namespace stankopis::core
