/*
 * Works on the characters alone and never goes through a floating-point type, so no typed digit is
 * rounded: ParseTypedNumber gathers the digits before and after the point separately, and
 * ParseDivisorText answers for blank text itself and passes the rest on to it.
 */
#include "ui/typed_number.h"

namespace stankopis::ui {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<std::string> ParseTypedNumber(std::string_view typed) {
  std::string_view text = TrimBlanks(typed);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::string whole, fraction;
  bool point = false;
  for (const char c : text) {
    if (IsDigit(c)) {
      (point ? fraction : whole) += c;
    } else if ((c == '.' || c == ',') && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  if (whole.empty() && fraction.empty()) return std::nullopt;
  whole.erase(
      0, whole.find_first_not_of('0') == std::string::npos ? whole.size() : whole.find_first_not_of('0'));
  // Without a nonzero digit the search gives npos, and npos + 1 wraps to 0, so "000" goes
  // entirely, while "50" keeps its "5".
  fraction.erase(fraction.find_last_not_of('0') + 1);
  // Zero is answered before the sign is applied, so "-0.0" cannot become "-0".
  if (whole.empty() && fraction.empty()) return std::string("0");
  std::string out = negative ? "-" : "";
  out += whole;
  if (!fraction.empty()) out += '.' + fraction;
  return out;
}

std::optional<std::string> ParseDivisorText(std::string_view typed) {
  if (TrimBlanks(typed).empty()) return std::string("0");
  std::optional<std::string> number = ParseTypedNumber(typed);
  // A parsed number has at least one character, so front() always has one to read.
  if (number && number->front() == '-') number->erase(0, 1);
  return number;
}

}  // namespace stankopis::ui
