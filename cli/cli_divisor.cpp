#include "cli/cli_divisor.h"

#include <cmath>

#include "core/number_text.h"

namespace stankopis::cli {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// An optional sign, digits with at most one point, an optional exponent: all
// that TextValue reads, and nothing behind it.
bool IsWholeNumber(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') ++i;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t exponentStart = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    if (i == exponentStart) return false;
  }
  return i == text.size();
}

}  // namespace

std::string DivisorUsageError(std::string_view text) {
  const std::string_view trimmed = core::Trimmed(text);
  if (!IsWholeNumber(trimmed)) return "--divisor: нужно число, например 100 или 2.5";
  const double value = std::fabs(core::TextValue(trimmed));
  if (value != 0.0 && core::ToSingle(value) == 0.0f)
    return "--divisor: делитель слишком мал, в одинарной точности он стал бы нулём";
  return {};
}

}  // namespace stankopis::cli
