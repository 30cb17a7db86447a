#include "core/zero_removal.h"

#include <cstring>

namespace stankopis::core {

namespace {

inline bool IsDigit(unsigned char c) { return static_cast<unsigned char>(c - '0') < 10; }

inline bool IsCodeLetter(unsigned char c) { return c == 'M' || c == 'G'; }

}  // namespace

std::string RemoveZeros(std::string_view text, ProgressStrip& strip) {
  const auto n = static_cast<std::int64_t>(text.size());
  if (n == 0) return {};
  strip.Begin(n);

  // No run grows when normalised, so the result never outgrows the text.
  std::string result(text.size(), '\0');
  const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = begin + text.size();
  const auto* p = begin;
  char* out = result.data();

  while (p < end) {
    if (!IsDigit(*p)) {
      *out++ = static_cast<char>(*p++);
      continue;
    }
    // A digit behind a non-digit (or at the start) always begins a new run.
    const unsigned char before = p > begin ? p[-1] : 0;
    const auto* runBegin = p;
    if (IsCodeLetter(before)) ++runBegin;  // the code's first digit is exempt
    const auto* runEnd = runBegin;
    while (runEnd < end && IsDigit(*runEnd)) ++runEnd;

    const auto* keepBegin = p;
    const auto* keepEnd = runEnd;
    if (before == '.') {
      // Fraction digits: only trailing zeros are insignificant.
      while (keepEnd - keepBegin > 1 && keepEnd[-1] == '0') --keepEnd;
    } else if (!IsCodeLetter(before)) {
      // Whole digits: every digit of the value is kept, whatever its length,
      // which for up to 15 digits equals the trimmed NumberText of its value.
      while (keepEnd - keepBegin > 1 && *keepBegin == '0') ++keepBegin;
    }
    const auto length = static_cast<std::size_t>(keepEnd - keepBegin);
    std::memcpy(out, keepBegin, length);
    out += length;
    p = runEnd;
  }

  result.resize(static_cast<std::size_t>(out - result.data()));
  strip.Finish(true);
  return result;
}

}  // namespace stankopis::core
