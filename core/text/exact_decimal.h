#pragma once
// Decimal numbers held exactly, as units of their smallest decimal place, so
// that positions and increments of a program add up without binary rounding.
// A value that would leave 38 significant digits goes on in double precision
// from then on; exact is then false.

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/text/number_text.h"

namespace stankopis::core {

struct Decimal {
  __extension__ typedef __int128 Units;
  Units units = 0;
  int scale = 0;  // units are 10^-scale
  bool exact = true;
  double approx = 0.0;  // the same value in double precision, kept all along

  // The leading number of a number text as TextValue reads it (sign, digits,
  // one point); value is what TextValue gives for it.
  static Decimal FromText(std::string_view numberText, double value);
  static Decimal FromShort(const ShortNumber& number);

  // The nearest double, or near it.
  double Value() const;
};

Decimal Sum(const Decimal& a, const Decimal& b);
Decimal Difference(const Decimal& a, const Decimal& b);

// Sum and Difference into a given place, inline on their common path: both
// exact, b at a's scale or one it is brought to within 64 bits, no overflow. Set field by field: a whole
// Decimal built and copied goes through memory in pieces narrower than it is read back in. A running sum is
// mostly at a finer scale than the number added to it, which is brought to the sum's scale here as Sum would
// bring it.
inline void SetSum(Decimal& into, const Decimal& a, const Decimal& b) {
  static constexpr std::int64_t kScales[] = {1,
                                             10,
                                             100,
                                             1000,
                                             10000,
                                             100000,
                                             1000000,
                                             10000000,
                                             100000000,
                                             1000000000,
                                             10000000000,
                                             100000000000,
                                             1000000000000,
                                             10000000000000,
                                             100000000000000,
                                             1000000000000000,
                                             10000000000000000,
                                             100000000000000000,
                                             1000000000000000000};
  if (a.exact && b.exact) {
    const int finer = a.scale - b.scale;
    bool common = finer == 0;
    Decimal::Units added = b.units;
    if (b.units == 0) {
      common = true;  // Sum keeps a as it is
    } else if (finer > 0 && finer <= 18 && a.units != 0 && b.units > INT64_MIN && b.units < INT64_MAX) {
      common = true;
      added = b.units * kScales[finer];
    }
    Decimal::Units units;
    if (common && !__builtin_add_overflow(a.units, added, &units)) {
      into.approx = std::clamp(a.approx + b.approx, -DBL_MAX, DBL_MAX);
      into.units = units;
      into.scale = a.scale;
      into.exact = true;
      return;
    }
  }
  into = Sum(a, b);
}
inline void SetDifference(Decimal& into, const Decimal& a, const Decimal& b) {
  Decimal::Units units;
  if (a.exact && b.exact && a.scale == b.scale && !__builtin_sub_overflow(a.units, b.units, &units)) {
    into.approx = std::clamp(a.approx - b.approx, -DBL_MAX, DBL_MAX);
    into.units = units;
    into.scale = a.scale;
    into.exact = true;
    return;
  }
  into = Difference(a, b);
}

// Plain decimal, never the exponent form: "-" when negative, "0" before a
// point below 1, no trailing fraction zeros, "0" for zero. With keepPoint a
// point stands even for a whole value, with one digit behind it ("5.0").
void AppendPlainDecimal(std::string& out, const Decimal& value, bool keepPoint);
// The same text of an exact value put at p, which has room for
// kPlainDecimalRoom bytes; returns its end.
inline constexpr std::size_t kPlainDecimalRoom = 96;
char* PutPlainDecimal(char* p, const Decimal& value, bool keepPoint);

// Plain decimal of a double with up to significant digits, no exponent:
// "-" or nothing in front, no zero before the point, no trailing zeros.
void AppendPlainDouble(std::string& out, double value, int significant);

}  // namespace stankopis::core
