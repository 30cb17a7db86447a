/*
 * Reads decimal numbers into 128-bit whole units with a scale, adds and subtracts them without
 * rounding, and writes them as plain decimal text. Every operation carries the double
 * approximation beside the units, so when digits or range run out the result can go on from that
 * double with exact false. A sum with an inexact operand is inexact too, so the state spreads
 * through a running total. Sums first bring both operands to the finer scale and may leave
 * trailing zeros in the units, which are dropped only when text is written.
 */
#include "core/text/exact_decimal.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace stankopis::core {

namespace {

using Units = Decimal::Units;
__extension__ typedef unsigned __int128 UnsignedUnits;

constexpr int kMaxDigits = 38;  // 10^38 < 2^127

constexpr std::array<Units, kMaxDigits + 1> MakePowers() {
  std::array<Units, kMaxDigits + 1> powers{};
  Units p = 1;
  for (int i = 0; i <= kMaxDigits; ++i) {
    powers[static_cast<std::size_t>(i)] = p;
    // The guard skips the multiply after the last entry: 10^39 does not fit in a signed 128-bit
    // integer, and overflow would stop this constant evaluation from compiling.
    if (i < kMaxDigits) p *= 10;
  }
  return powers;
}
constexpr auto kPowers = MakePowers();

// The units and scale stay 0 here and mean nothing, so a reader has to look at exact before using
// them. The clamp turns an infinite approximation into the largest finite double.
Decimal Inexact(double approx) {
  Decimal d;
  d.exact = false;
  d.approx = std::clamp(approx, -DBL_MAX, DBL_MAX);
  return d;
}

// -d, exactly: every exact value but the lowest 128-bit one has its opposite.
Decimal Negated(const Decimal& d) {
  constexpr auto kLowest = static_cast<Units>(UnsignedUnits(1) << 127);
  if (!d.exact || d.units == kLowest) return Inexact(-d.approx);
  return Decimal{-d.units, d.scale, true, -d.approx};
}

// Multiplies units by 10^by and returns false on overflow. The power is a direct table index, so
// by must lie between 0 and 38; Align meets this because scales stay within 0 to 38.
bool ScaleUp(Units units, int by, Units& out) {
  if (by == 0) {
    out = units;
    return true;
  }
  const Units power = kPowers[static_cast<std::size_t>(by)];
  // Below 2^63 times below 2^60 cannot overflow; the checked multiply is a library call.
  if (by <= 18 && units > INT64_MIN && units < INT64_MAX) {
    out = units * power;
    return true;
  }
  return !__builtin_mul_overflow(units, power, &out);
}

// a and b brought to one scale; false when that leaves the range.
bool Align(const Decimal& a, const Decimal& b, Units& ua, Units& ub, int& scale) {
  // The coarser operand is scaled up, never the finer one down, so no digit is lost: for 1.5 and
  // 0.25, 15 at scale 1 becomes 150 at scale 2 beside 25.
  scale = std::max(a.scale, b.scale);
  return ScaleUp(a.units, scale - a.scale, ua) && ScaleUp(b.units, scale - b.scale, ub);
}

// The decimal digits of |units| into buffer (at least 40 long); their count.
std::size_t Digits(Units units, char* buffer) {
  // Negating in unsigned arithmetic is defined even for the lowest value, whose magnitude 2^127
  // has no signed counterpart.
  UnsignedUnits magnitude =
      units < 0 ? UnsignedUnits(0) - static_cast<UnsignedUnits>(units) : static_cast<UnsignedUnits>(units);
  if (magnitude <= UINT64_MAX) {
    const auto result = std::to_chars(buffer, buffer + 40, static_cast<std::uint64_t>(magnitude));
    return static_cast<std::size_t>(result.ptr - buffer);
  }
  char reversed[40];
  std::size_t n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + static_cast<int>(magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  for (std::size_t i = 0; i < n; ++i) buffer[i] = reversed[n - 1 - i];
  return n;
}

}  // namespace

Decimal Decimal::FromText(std::string_view numberText, double value) {
  std::size_t i = 0;
  const std::size_t n = numberText.size();
  bool negative = false;
  if (i < n && (numberText[i] == '-' || numberText[i] == '+')) negative = numberText[i++] == '-';
  const std::size_t intStart = i;
  while (i < n && numberText[i] >= '0' && numberText[i] <= '9') ++i;
  std::string_view whole = numberText.substr(intStart, i - intStart);
  std::string_view fraction;
  if (i < n && numberText[i] == '.') {
    const std::size_t fracStart = ++i;
    while (i < n && numberText[i] >= '0' && numberText[i] <= '9') ++i;
    fraction = numberText.substr(fracStart, i - fracStart);
  }
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
  // This bounds the scale, which later indexes the table of powers. It is a separate check from
  // the one on significant digits: a 1 in the 39th decimal place is a single significant digit,
  // yet needs scale 39.
  if (fraction.size() > kMaxDigits) return Inexact(value);
  Units mantissa = 0;
  std::size_t significant = 0;
  for (const std::string_view digits : {whole, fraction}) {
    for (char c : digits) {
      // Zeros ahead of the first non-zero digit use up none of the 38 digits, but the scale still
      // counts them: "0.05" gives mantissa 5 with scale 2, and "-012.50" ends as units -125 with
      // scale 1.
      if (significant == 0 && c == '0') continue;
      if (++significant > kMaxDigits) return Inexact(value);
      mantissa = mantissa * 10 + (c - '0');
    }
  }
  Decimal d;
  d.approx = value;
  if (mantissa == 0) return d;
  d.units = negative ? -mantissa : mantissa;
  d.scale = static_cast<int>(fraction.size());
  return d;
}

Decimal Decimal::FromShort(const ShortNumber& number) {
  // Trailing zeros add no decimal place, as in the reading of a text: a sum
  // must not run out of exact digits sooner for the way a number was read.
  // Taken off in 64 bits, where dividing is no library call.
  std::int64_t mantissa = number.mantissa;
  int scale = number.decimals;
  while (scale > 0 && mantissa != 0 && mantissa % 10 == 0) mantissa /= 10, --scale;
  Decimal d;
  d.units = mantissa;
  d.scale = scale;
  d.approx = number.value;
  return d;
}

double Decimal::Value() const {
  if (!exact) return approx;
  if (units == 0) return 0.0;
  // Units below 2^53 and powers of ten up to 10^22 are both exact in a double, so the one division
  // is the only rounding. Beyond these bounds the carried approximation is returned instead.
  if (scale <= 22 && units < (Units(1) << 53) && units > -(Units(1) << 53))
    return static_cast<double>(units) / std::pow(10.0, scale);
  return approx;
}

Decimal Sum(const Decimal& a, const Decimal& b) {
  const double approx = std::clamp(a.approx + b.approx, -DBL_MAX, DBL_MAX);
  if (!a.exact || !b.exact) return Inexact(approx);
  // Adding zero keeps the other operand's scale, so a zero with many decimal places can't push the
  // sum out of range through alignment.
  if (b.units == 0) return Decimal{a.units, a.scale, true, approx};
  if (a.units == 0) return Decimal{b.units, b.scale, true, approx};
  Units sum;
  if (a.scale == b.scale) {
    if (__builtin_add_overflow(a.units, b.units, &sum)) return Inexact(approx);
    return Decimal{sum, a.scale, true, approx};
  }
  Units ua, ub;
  int scale;
  if (!Align(a, b, ua, ub, scale) || __builtin_add_overflow(ua, ub, &sum)) return Inexact(approx);
  return Decimal{sum, scale, true, approx};
}

// Goes through Negated, so subtracting the lowest 128-bit value gives an inexact result even where
// the difference itself would fit.
Decimal Difference(const Decimal& a, const Decimal& b) { return Sum(a, Negated(b)); }

void AppendPlainDecimal(std::string& out, const Decimal& value, bool keepPoint) {
  if (!value.exact) {
    std::string text;
    // AppendPlainDouble writes no zero before the point, so the sign is split off and the zero put
    // between: "-.5" becomes "-0.5".
    AppendPlainDouble(text, value.approx, 15);
    std::string_view body = text;
    if (!body.empty() && body.front() == '-') {
      out += '-';
      body.remove_prefix(1);
    }
    if (body.empty() || body.front() == '.') out += '0';
    out.append(body);
    if (keepPoint && body.find('.') == std::string_view::npos) out += ".0";
    return;
  }
  // Built in place and appended once: this runs for every rewritten word.
  char text[kPlainDecimalRoom];
  out.append(text, static_cast<std::size_t>(PutPlainDecimal(text, value, keepPoint) - text));
}

// Reads only units and scale and does not look at exact, so callers must handle inexact values
// first, as AppendPlainDecimal does; otherwise their unset units would print as zero.
char* PutPlainDecimal(char* p, const Decimal& value, bool keepPoint) {
  if (value.units < 0) *p++ = '-';
  const UnsignedUnits magnitude = value.units < 0 ? UnsignedUnits(0) - static_cast<UnsignedUnits>(value.units)
                                                  : static_cast<UnsignedUnits>(value.units);
  // The scale limit is 19 because 10^19 still fits in 64 unsigned bits and 10^20 does not. Units
  // 1250 at scale 3 shrink to 125 at scale 2, then split by 100 into "1" and "25".
  if (magnitude <= UINT64_MAX && value.scale <= 19) {
    // The common case in 64 bits, where dividing by a constant is no library call.
    std::uint64_t units = static_cast<std::uint64_t>(magnitude);
    int scale = value.scale;
    while (scale > 0 && units % 10 == 0) units /= 10, --scale;
    std::uint64_t power = 1;
    for (int k = 0; k < scale; ++k) power *= 10;
    p = std::to_chars(p, p + 20, units / power).ptr;
    if (scale == 0) {
      if (keepPoint) *p++ = '.', *p++ = '0';
      return p;
    }
    *p++ = '.';
    char* const end = p + scale;
    std::uint64_t fraction = units % power;
    // Filling backwards over a fixed width keeps the fraction's leading zeros: a remainder of 5 at
    // scale 2 is written as "05".
    for (char* q = end; q > p; fraction /= 10) *--q = static_cast<char>('0' + fraction % 10);
    return end;
  }
  char digits[40];
  const std::size_t n = Digits(value.units, digits);
  const std::size_t fractionDigits = static_cast<std::size_t>(value.scale);
  const char* fraction = digits;  // its digits, after fractionZeros zeros
  std::size_t fractionZeros = 0, fractionLength = n;
  // With more digits than decimal places, the front ones form the whole part. Otherwise the whole
  // part is 0 and the gap is filled with zeros: units 5 at scale 20 need 19 zeros before the 5.
  if (n > fractionDigits) {
    p = std::copy(digits, digits + (n - fractionDigits), p);
    fraction = digits + (n - fractionDigits);
    fractionLength = fractionDigits;
  } else {
    *p++ = '0';
    fractionZeros = fractionDigits - n;
  }
  while (fractionLength > 0 && fraction[fractionLength - 1] == '0') --fractionLength;
  // An empty fraction also drops the filler zeros, so a zero held at a large scale prints as "0",
  // or "0.0" with keepPoint.
  if (fractionLength > 0) {
    *p++ = '.';
    p = std::fill_n(p, fractionZeros, '0');
    p = std::copy(fraction, fraction + fractionLength, p);
  } else if (keepPoint) {
    *p++ = '.';
    *p++ = '0';
  }
  return p;
}

void AppendPlainDouble(std::string& out, double value, int significant) {
  // NaN is written as 0 and an infinity as the largest finite double of its sign, since the
  // parsing below expects digits and an exponent.
  if (!std::isfinite(value)) value = std::isnan(value) ? 0.0 : std::clamp(value, -DBL_MAX, DBL_MAX);
  if (value == 0.0) {
    out += '0';
    return;
  }
  // Scientific digits first, then moved into place: fixed notation would print
  // the binary value's every digit.
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, significant - 1);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const std::size_t e = text.find('e');
  std::string_view mantissa = text.substr(0, e);
  int exponent = 0;
  // from_chars accepts a minus but not a plus, so a plus sign is stepped over.
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
  if (mantissa.front() == '-') {
    out += '-';
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (char c : mantissa)
    if (c != '.') digits += c;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // The three cases by example: 0.05 has digits "5" and pointAt -1, giving ".05"; 1200 has "12"
  // and 4, giving "1200"; 12.5 has "125" and 2, giving "12.5".
  const int pointAt = exponent + 1;  // digits before the point
  if (pointAt <= 0) {
    out += '.';
    out.append(static_cast<std::size_t>(-pointAt), '0');
    out += digits;
  } else if (static_cast<std::size_t>(pointAt) >= digits.size()) {
    out += digits;
    out.append(static_cast<std::size_t>(pointAt) - digits.size(), '0');
  } else {
    out.append(digits, 0, static_cast<std::size_t>(pointAt));
    out += '.';
    out.append(digits, static_cast<std::size_t>(pointAt));
  }
}

}  // namespace stankopis::core
