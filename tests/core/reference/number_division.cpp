#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "reference.h"

namespace stankopis::reference {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// digits x 10^exponent, digits without a leading zero, written plain: "0"
// in front when negative or below 1, then "-" when negative.
std::string Plain(std::string digits, std::int64_t exponent, bool negative) {
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back(), ++exponent;
  const auto length = static_cast<std::int64_t>(digits.size());
  const std::int64_t whole = length + exponent;
  std::string out;
  if (negative || whole <= 0) out += '0';
  if (negative) out += '-';
  if (whole <= 0) return out + "." + std::string(static_cast<std::size_t>(-whole), '0') + digits;
  if (whole >= length) return out + digits + std::string(static_cast<std::size_t>(whole - length), '0');
  const auto split = static_cast<std::size_t>(whole);
  return out + digits.substr(0, split) + "." + digits.substr(split);
}

}  // namespace

std::string DivideNumberText(std::string_view numberText, double divisor) {
  std::string out;
  std::string_view rest = numberText;
  if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) {
    out += rest.front();
    rest.remove_prefix(1);
  }
  // The leading number of the rest: a sign, digits, one point.
  std::size_t i = 0;
  bool negative = false;
  if (i < rest.size() && (rest[i] == '-' || rest[i] == '+')) negative = rest[i++] == '-';
  std::string digits;
  std::int64_t exponent = 0;
  bool point = false;
  for (; i < rest.size(); ++i) {
    if (IsDigit(rest[i])) {
      if (!digits.empty() || rest[i] != '0') digits += rest[i];
      if (point) --exponent;
    } else if (rest[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits.empty()) return out + "00";
  // The divisor as its shortest decimal, mantissa x 10^divisorExponent.
  char buffer[48];
  const auto written =
      std::to_chars(buffer, buffer + sizeof buffer, std::fabs(divisor), std::chars_format::scientific);
  const std::string text(buffer, written.ptr);
  std::string mantissa;
  for (const char c : text.substr(0, text.find('e')))
    if (c != '.') mantissa += c;
  std::int64_t divisorExponent =
      std::stoll(text.substr(text.find('e') + 1)) - static_cast<std::int64_t>(mantissa.size() - 1);
  while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back(), ++divisorExponent;
  negative = negative != (divisor < 0);
  if (mantissa == "1") return out + Plain(digits, exponent - divisorExponent, negative);
  // Significant as written: trailing zeros count, leading ones do not.
  const std::size_t significant = std::max<std::size_t>(7, digits.size());
  const std::uint64_t m = std::stoull(mantissa);
  std::string quotient;
  std::uint64_t remainder = 0;
  std::int64_t zeros = 0;
  for (std::size_t k = 0; quotient.size() < significant; ++k) {
    const char digit = k < digits.size() ? digits[k] : '0';
    if (k >= digits.size()) ++zeros;
    remainder = remainder * 10 + static_cast<std::uint64_t>(digit - '0');
    const std::uint64_t d = remainder / m;
    remainder %= m;
    if (!quotient.empty() || d != 0) quotient += static_cast<char>('0' + d);
  }
  // Half a unit of the last digit or more goes up, a tie to the even digit.
  if (2 * remainder > m || (2 * remainder == m && (quotient.back() - '0') % 2 == 1)) {
    std::size_t k = quotient.size();
    while (k > 0 && quotient[k - 1] == '9') quotient[--k] = '0';
    if (k == 0)
      quotient.insert(quotient.begin(), '1');
    else
      ++quotient[k - 1];
  }
  return out + Plain(quotient, exponent - divisorExponent - zeros, negative);
}

}  // namespace stankopis::reference
