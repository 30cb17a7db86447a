#include "core/text/number_text.h"

#include "core/text/characters.h"
#include "core/text/exact_decimal.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace stankopis::core {

static_assert(std::endian::native == std::endian::little, "digit words are stored lowest byte first");

std::uint64_t EightDigits(std::uint32_t n) {
  // Two lanes of four digits, then four of two, then eight of one, each split
  // by a multiply and shift that is exact below the lane's bound.
  const std::uint64_t fours = (n / 10000) | (static_cast<std::uint64_t>(n % 10000) << 32);
  const std::uint64_t hundreds = ((fours * 5243) >> 19) & 0x0000007F0000007FULL;
  const std::uint64_t twos = hundreds | ((fours - hundreds * 100) << 16);
  const std::uint64_t tens = ((twos * 103) >> 10) & 0x000F000F000F000FULL;
  return tens | ((twos - tens * 10) << 8);
}

std::size_t WriteShortSingle(char* to, float value, bool trimmed) {
  // Seven significant digits of |value| for 1e-5 <= |value| < 1e7 as
  // NumberText writes them; there |value| x 10^k (k <= 11) is exact in double,
  // so rounding it to a whole number is the correctly rounded decimal.
  const double magnitude = std::fabs(static_cast<double>(value));
  if (!(magnitude >= 1e-5 && magnitude < 1e7)) return 0;
  // The decade from the binary exponent, which puts it at e2 x log10(2)
  // (1233 / 4096 from below) or one above, settled by one compare: no branch
  // that the decade of the number before could teach.
  static constexpr double kDecades[] = {1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
  const int binaryExponent = static_cast<int>((std::bit_cast<std::uint32_t>(value) >> 23) & 0xFF) - 127;
  const int below = (binaryExponent * 1233) >> 12;  // from -6 to 6 here
  int exponent = below + (magnitude >= kDecades[below + 6]);
  // Adding and taking away 2^52 rounds a value below 2^52 to a whole number
  // as nearbyint does, ties to even, without a library call.
  const double scaled = magnitude * kShortPowersOfTen[6 - exponent];
  double rounded = (scaled + 0x1p52) - 0x1p52;
  if (rounded >= 1e7) {  // rounded up into the next decade
    if (++exponent >= 7) return 0;
    rounded = 1e6;
  }
  // The seven digits behind five zeros, in a register: the point stands
  // behind place 6 + exponent, and the text runs from the first digit or
  // the point, whichever comes first, to the last non-zero digit. Shifts,
  // stores of fixed size and lengths worked out: no branch on the decade.
  const std::uint64_t digitValues = EightDigits(static_cast<std::uint32_t>(rounded)) >> 8;
  const int count = (71 - std::countl_zero(digitValues)) / 8;  // the last non-zero digit's place, from 1
  constexpr std::uint64_t kZeros = 0x3030303030303030ULL;
  __extension__ typedef unsigned __int128 Places;
  const Places places = (kZeros >> 24) | (static_cast<Places>(digitValues + kZeros) << 40);
  const int point = 6 + exponent;  // from 1 to 12
  const int start = std::min(5, point);
  const int whole = point - start;
  const int fraction = std::max(5 + count - point, 0);
  const auto wholeBytes = static_cast<std::uint64_t>(places >> (8 * start));
  const Places fractionBytes = places >> (8 * point);
  char* p = to;
  *p = value < 0 ? '-' : ' ';
  p += value < 0 || !trimmed;
  // At most sign, 7 digits, point and 16 bytes: the caller gives room for
  // kShortSingleRoom bytes.
  std::memcpy(p, &wholeBytes, 8);
  p[whole] = '.';
  std::memcpy(p + whole + 1, &fractionBytes, 16);
  p += whole + (fraction > 0) * (fraction + 1);
  return static_cast<std::size_t>(p - to);
}

namespace {

// Writes the magnitude of a finite non-zero value with the given number of
// significant digits, in plain form where the decimal exponent allows it.
template <typename T>
std::string Magnitude(T magnitude, int digits) {
  char buffer[64];
  // d.ddddde[+-]xx, correctly rounded from the exact binary value.
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, digits - 1);
  const std::string_view sci(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const std::size_t ePos = sci.find('e');
  std::string mantissa;
  mantissa.reserve(static_cast<std::size_t>(digits));
  for (char c : sci.substr(0, ePos))
    if (c != '.') mantissa.push_back(c);
  while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();
  int exponent = 0;
  std::from_chars(sci.data() + ePos + 1 + (sci[ePos + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);

  std::string out;
  const int count = static_cast<int>(mantissa.size());
  if (exponent >= digits || exponent < -5) {
    out.push_back(mantissa[0]);
    if (count > 1) {
      out.push_back('.');
      out.append(mantissa, 1);
    }
    out.push_back('E');
    out.push_back(exponent < 0 ? '-' : '+');
    const int absExp = std::abs(exponent);
    if (absExp < 10) out.push_back('0');
    out += std::to_string(absExp);
  } else if (exponent < 0) {
    out.push_back('.');
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += mantissa;
  } else {
    const int whole = exponent + 1;
    if (count <= whole) {
      out += mantissa;
      out.append(static_cast<std::size_t>(whole - count), '0');
    } else {
      out.append(mantissa, 0, static_cast<std::size_t>(whole));
      out.push_back('.');
      out.append(mantissa, static_cast<std::size_t>(whole));
    }
  }
  return out;
}

template <typename T>
std::string FractionalText(T value, int digits) {
  if (std::isnan(value)) return " 0";
  if (std::isinf(value)) value = value < 0 ? -std::numeric_limits<T>::max() : std::numeric_limits<T>::max();
  if (value == 0) return " 0";  // a negative zero is written as zero
  std::string out(1, value < 0 ? '-' : ' ');
  out += Magnitude(std::fabs(value), digits);
  return out;
}

}  // namespace

double TextValue(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Leading zeros carry no value; skipping them keeps long runs cheap.
  std::string number;
  bool anyDigit = false;
  bool point = false;
  while (i < n && text[i] == '0') {
    anyDigit = true;
    ++i;
  }
  for (; i < n; ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      anyDigit = true;
      number.push_back(c);
    } else if (c == '.' && !point) {
      point = true;
      number.push_back(c);
    } else {
      break;
    }
  }
  if (!anyDigit) return 0.0;
  // An exponent counts only when digits follow it.
  if (i + 1 < n && (text[i] == 'E' || text[i] == 'e')) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < n && (text[j] == '+' || text[j] == '-')) exponent.push_back(text[j++]);
    std::size_t digitsAt = j;
    while (j < n && IsDigit(text[j])) ++j;
    if (j > digitsAt) {
      // Very long exponents saturate; five digits already pass every range.
      std::string_view expDigits = text.substr(digitsAt, j - digitsAt);
      while (expDigits.size() > 1 && expDigits.front() == '0') expDigits.remove_prefix(1);
      exponent += expDigits.size() > 6 ? std::string("999999") : std::string(expDigits);
      number += exponent;
    }
  }
  if (number.empty() || number == "." || number[0] == 'e') return 0.0;
  if (number[0] == '.' && (number.size() == 1 || !IsDigit(number[1]))) {
    // "0." or "0.e5": zero whatever the exponent.
    return negative ? -0.0 : 0.0;
  }
  double value = 0.0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Tell overflow from underflow by the decimal exponent of the text.
    const std::size_t ePos = number.find('e');
    const std::string_view mant(number.data(), ePos == std::string::npos ? number.size() : ePos);
    long exp10 = 0;
    if (ePos != std::string::npos) exp10 = std::strtol(number.c_str() + ePos + 1, nullptr, 10);
    const std::size_t dot = mant.find('.');
    long intDigits = static_cast<long>(dot == std::string_view::npos ? mant.size() : dot);
    if (intDigits == 0) {
      std::size_t k = 1;
      while (k < mant.size() && mant[k] == '0') ++k;
      intDigits = -static_cast<long>(k - 1);
    }
    value = (intDigits + exp10 > 0) ? DBL_MAX : 0.0;
  }
  return negative ? -value : value;
}

ShortNumber ReadShortNumber(std::string_view text) {
  // One walk that gathers the digits as it finds them; a number with more
  // than 15 significant digits wraps the mantissa, but is declined before
  // the mantissa is used.
  ShortNumber n;
  const char* p = text.data();
  const char* const end = p + text.size();
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  const char* const start = p;
  while (p < end && *p == '0') ++p;
  const char* const wholeFrom = p;
  std::uint64_t m = 0;
  unsigned digit;
  while (p < end && (digit = static_cast<unsigned char>(*p) - '0') < 10) m = m * 10 + digit, ++p;
  const auto wholeDigits = p - wholeFrom;
  const bool anyWhole = p > start;
  const char* fractionFrom = p;
  bool point = false;
  // Zeros at the front of the fraction of a number below 1 are not significant.
  std::ptrdiff_t leadingZeros = 0;
  if (p < end && *p == '.') {
    point = true;
    fractionFrom = ++p;
    if (wholeDigits == 0)
      while (p < end && *p == '0') ++p;
    leadingZeros = p - fractionFrom;
    while (p < end && (digit = static_cast<unsigned char>(*p) - '0') < 10) m = m * 10 + digit, ++p;
  }
  const auto decimals = p - fractionFrom;
  const bool anyDigit = anyWhole || decimals > 0;
  if (p < end && (*p == 'E' || *p == 'e' || (*p == ' ' && !anyDigit && !point))) return n;
  if (wholeDigits + decimals - leadingZeros > 15 || decimals > 22) return n;
  n.decimals = static_cast<int>(decimals);
  const auto mantissa = static_cast<std::int64_t>(m);
  const double value = static_cast<double>(mantissa) / kShortPowersOfTen[n.decimals];
  n.ok = true;
  n.value = negative && anyDigit ? -value : value;
  n.mantissa = negative ? -mantissa : mantissa;
  return n;
}

std::string NumberText(double value) { return FractionalText(value, 15); }
std::string NumberText(float value) { return FractionalText(value, 7); }

std::string NumberText(std::int64_t value) {
  std::string out(1, value < 0 ? '-' : ' ');
  char buffer[24];
  const std::uint64_t magnitude =
      value < 0 ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude);
  out.append(buffer, result.ptr);
  return out;
}
std::string NumberText(std::int32_t value) { return NumberText(static_cast<std::int64_t>(value)); }
std::string NumberText(std::int16_t value) { return NumberText(static_cast<std::int64_t>(value)); }

std::string TrimmedNumberText(double value) { return std::string(Trimmed(NumberText(value))); }
std::string TrimmedNumberText(float value) { return std::string(Trimmed(NumberText(value))); }
std::string TrimmedNumberText(std::int32_t value) { return std::string(Trimmed(NumberText(value))); }

std::int32_t WholeNumber(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(std::nearbyint(value));  // default mode: ties to even
}

double RoundDecimals(double value, int decimals) {
  if (!std::isfinite(value)) return value;
  if (decimals > 300) return value;
  const double scale = std::pow(10.0, decimals);
  const double scaled = value * scale;
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 4503599627370496.0) return value;
  return std::nearbyint(scaled) / scale;
}

float RoundDecimals(float value, int decimals) {
  return ToSingle(RoundDecimals(static_cast<double>(value), decimals));
}

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

namespace {

// The decimal digits of a typed number rounded to 15 significant digits,
// ties to even; digits then holds no leading or trailing zero and the value
// is digits x 10^exponent (digits empty for zero).
void RoundToFifteen(std::string& digits, std::int64_t& exponent) {
  constexpr std::size_t kKept = 15;
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) {
    digits.clear();
    return;
  }
  digits.erase(0, first);
  if (digits.size() > kKept) {
    const bool tieOrMore = digits[kKept] >= '5';
    const bool moreThanTie =
        digits[kKept] > '5' || digits.find_first_not_of('0', kKept + 1) != std::string::npos;
    exponent += static_cast<std::int64_t>(digits.size() - kKept);
    digits.resize(kKept);
    if (tieOrMore && (moreThanTie || (digits.back() - '0') % 2 == 1)) {
      std::size_t k = kKept;
      while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
      if (k == 0)
        digits.insert(digits.begin(), '1');
      else
        ++digits[k - 1];
    }
  }
  while (digits.back() == '0') digits.pop_back(), ++exponent;
}

// digits x 10^exponent (at most 15 digits, the first and last not 0, the
// exponent within a double's range) in plain decimal without a zero before the point.
std::string PlainDigits(const std::string& digits, std::int64_t exponent) {
  const auto length = static_cast<std::int64_t>(digits.size());
  const std::int64_t whole = length + exponent;  // digits before the point
  std::string out;
  if (whole <= 0) return out.append(".").append(static_cast<std::size_t>(-whole), '0').append(digits);
  if (whole >= length) return out.append(digits).append(static_cast<std::size_t>(whole - length), '0');
  const auto split = static_cast<std::size_t>(whole);
  return out.append(digits, 0, split).append(".").append(digits, split);
}

}  // namespace

TypedNumber ReadTypedNumber(std::string_view text) {
  TypedNumber number;
  const std::string_view typed = Trimmed(text);
  std::size_t i = 0;
  bool negative = false;
  if (i < typed.size() && (typed[i] == '-' || typed[i] == '+')) negative = typed[i++] == '-';
  std::string digits;
  std::int64_t exponent = 0;
  bool point = false;
  for (; i < typed.size(); ++i) {
    const char c = typed[i];
    if (IsDigit(c)) {
      digits += c;
      if (point) --exponent;
    } else if ((c == '.' || c == ',') && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (i < typed.size() || (digits.empty() && !typed.empty())) {
    number.status = TypedNumber::Status::NotANumber;
    return number;
  }
  RoundToFifteen(digits, exponent);
  if (digits.empty()) {
    number.text.assign(1, '0');
    return number;
  }
  // Far beyond the double range either way, the exact figure does not matter.
  const std::int64_t shown = std::clamp<std::int64_t>(exponent, -100000, 100000);
  std::string scientific = digits;
  scientific.append("e").append(std::to_string(shown));
  double value = 0.0;
  const auto read = std::from_chars(scientific.data(), scientific.data() + scientific.size(), value);
  if (read.ec != std::errc{} || !std::isnormal(value)) {
    number.status = TypedNumber::Status::OutOfRange;
    return number;
  }
  if (negative) number.text.push_back('-');
  number.text.append(PlainDigits(digits, exponent));
  number.value = TextValue(number.text);
  return number;
}

std::string PlainDecimal(std::int64_t value) { return std::string(Trimmed(NumberText(value))); }

}  // namespace stankopis::core
