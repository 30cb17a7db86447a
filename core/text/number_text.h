#pragma once
// Reading numbers out of program text and writing them back, the same way
// for every operation and independent of the C locale: the point is ".".

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace stankopis::core {

// Value of the leading number of text: blanks (code 32) skipped, optional
// sign, digits with at most one point, optional exponent "E[+-]digits".
// 0 when no digit was read; out of range values clamp to +-DBL_MAX.
double TextValue(std::string_view text);

// A number as text: "-" or a blank in front, no zero before ".", no trailing
// fraction zeros. Fractional values get 15 (double) or 7 (single) significant
// digits; beyond that magnitude range they use the form "1.5E+20", "2E-07".
std::string NumberText(double value);
std::string NumberText(float value);
std::string NumberText(std::int32_t value);
std::string NumberText(std::int16_t value);
std::string NumberText(std::int64_t value);

// The value TextValue reads, on its common path and without allocating: an
// optional sign, at most 15 significant digits and 22 decimals, no blank in
// front and no exponent. Where ok is false only TextValue can read it.
struct ShortNumber {
  bool ok = false;
  double value = 0.0;
  std::int64_t mantissa = 0;  // value = mantissa / 10^decimals, exactly
  int decimals = 0;
};
ShortNumber ReadShortNumber(std::string_view text);
// The powers of ten a short number is divided by.
inline constexpr double kShortPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The eight decimal digits of n < 10^8 as byte values 0 to 9, the first
// (leading zeros included) in the lowest byte: stored as is, they read in order.
std::uint64_t EightDigits(std::uint32_t n);

// NumberText(value), trimmed if asked, written at to for 1e-5 <= |value| < 1e7;
// its length, or 0 outside that range. to must have kShortSingleRoom bytes.
inline constexpr std::size_t kShortSingleRoom = 32;
std::size_t WriteShortSingle(char* to, float value, bool trimmed);

// NumberText without its leading blank.
std::string TrimmedNumberText(double value);
std::string TrimmedNumberText(float value);
std::string TrimmedNumberText(std::int32_t value);

// Nearest 32-bit whole number, ties to even; clamps outside the range, NaN is 0.
std::int32_t WholeNumber(double value);

// Rounded to n decimals, ties to even.
double RoundDecimals(double value, int decimals);
float RoundDecimals(float value, int decimals);

// Conversion to single precision that never leaves the finite range:
// beyond +-FLT_MAX it clamps, NaN gives 0. Inline: every number read takes it.
inline float ToSingle(double value) {
  if (value != value) return 0.0f;
  if (value > FLT_MAX) return FLT_MAX;
  if (value < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(value);
}

// Blanks (code 32 only) removed at both ends.
std::string_view Trimmed(std::string_view text);

// A number box's text as a person types it: blanks around, an optional
// sign, digits with at most one "." or "," (a comma is read as the point)
// and at least one digit, nothing else: no exponent, no letters. An empty
// text is 0. The value is rounded to 15 significant digits, ties to even; a
// non-zero value beyond a double's normal range is OutOfRange.
struct TypedNumber {
  enum class Status { Number, NotANumber, OutOfRange };
  Status status = Status::Number;
  // For a Number, the text the box shows: plain decimal, "-" in front of a
  // negative value, no zero before the point, no trailing fraction zeros
  // ("-.5", "2.5", "1000", "0").
  std::string text;
  double value = 0.0;  // TextValue(text)
};
TypedNumber ReadTypedNumber(std::string_view text);

// Whole number in plain decimal form, for messages and labels.
std::string PlainDecimal(std::int64_t value);

}  // namespace stankopis::core
