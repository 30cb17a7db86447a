// The number reader and writer: reading never leaves the finite range, the
// short reader agrees with the full one wherever it answers, and a written
// number reads back as its value to the precision it is written with.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/operations/scaling.h"
#include "core/text/number_text.h"
#include "fuzz/fuzz_support.h"

namespace core = stankopis::core;

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void CheckRead(std::string_view text) {
  const double value = core::TextValue(text);
  FUZZ_REQUIRE(std::isfinite(value));
  const core::ShortNumber shortNumber = core::ReadShortNumber(text);
  if (!shortNumber.ok) return;
  FUZZ_REQUIRE(shortNumber.value == value);
  FUZZ_REQUIRE(shortNumber.decimals >= 0 && shortNumber.decimals <= 22);
  FUZZ_REQUIRE(std::llabs(shortNumber.mantissa) < 1000000000000000LL);
  FUZZ_REQUIRE(static_cast<double>(shortNumber.mantissa) / std::pow(10.0, shortNumber.decimals) == value);
  FUZZ_REQUIRE(text.empty() || text.front() != ' ');
}

// "-" or a blank, then digits with at most one point and no zero in front of
// it, or d[.ddd]E+-dd; no trailing fraction zeros; at most digits significant.
void CheckForm(std::string_view text, int digits) {
  FUZZ_REQUIRE(text.size() >= 2 && (text.front() == ' ' || text.front() == '-'));
  std::string_view body = text.substr(1);
  if (body == "0") {
    FUZZ_REQUIRE(text.front() == ' ');
    return;
  }
  std::string_view mantissa = body;
  if (const std::size_t e = body.find('E'); e != std::string_view::npos) {
    mantissa = body.substr(0, e);
    const std::string_view exponent = body.substr(e + 1);
    FUZZ_REQUIRE(exponent.size() >= 3 && (exponent[0] == '+' || exponent[0] == '-'));
    for (const char c : exponent.substr(1)) FUZZ_REQUIRE(IsDigit(c));
    FUZZ_REQUIRE(mantissa.size() >= 1 && mantissa[0] >= '1' && mantissa[0] <= '9');
    FUZZ_REQUIRE(mantissa.size() == 1 || (mantissa.size() >= 3 && mantissa[1] == '.'));
  }
  FUZZ_REQUIRE(!mantissa.empty() && mantissa.front() != '0');
  const std::size_t point = mantissa.find('.');
  if (point != std::string_view::npos) {
    FUZZ_REQUIRE(point + 1 < mantissa.size() && mantissa.back() != '0');
    FUZZ_REQUIRE(mantissa.find('.', point + 1) == std::string_view::npos);
  }
  int significant = 0;
  bool leading = true;
  for (const char c : mantissa) {
    if (c == '.') continue;
    FUZZ_REQUIRE(IsDigit(c));
    leading = leading && c == '0';
    if (!leading) ++significant;
  }
  FUZZ_REQUIRE(significant >= 1 && significant <= digits);
}

// Within half a unit of the last written digit (relative 5 x 10^-digits),
// plus the rounding of reading it back.
bool CloseTo(double readBack, double value, double relative, double absolute) {
  return std::fabs(readBack - value) <= relative * std::fabs(value) + absolute;
}
constexpr double kDoubleClose = 5e-15 + 2.3e-16;
constexpr double kSingleClose = 5e-7 + 2.3e-16;

// Below the normal range fewer than fifteen digits survive, so a written
// value need not read back to itself there.
bool HoldsFifteenDigits(double value) { return value == 0 || std::fabs(value) >= DBL_MIN; }

void CheckDouble(double value) {
  const std::string text = core::NumberText(value);
  CheckForm(text, 15);
  CheckRead(text);
  CheckRead(core::Trimmed(text));
  FUZZ_REQUIRE(core::TrimmedNumberText(value) == core::Trimmed(text));
  const double readBack = core::TextValue(text);
  if (std::isnan(value)) {
    FUZZ_REQUIRE(readBack == 0.0);
    return;
  }
  const double expected = std::isinf(value) ? std::copysign(DBL_MAX, value) : value;
  FUZZ_REQUIRE(CloseTo(readBack, expected, kDoubleClose, 5e-324));
  // Fifteen digits survive double precision, so the text is a fixed point.
  if (HoldsFifteenDigits(expected)) FUZZ_REQUIRE(core::NumberText(readBack) == text);

  const double rounded = std::nearbyint(expected);
  const std::int32_t whole = core::WholeNumber(value);
  if (expected >= INT32_MAX)
    FUZZ_REQUIRE(whole == INT32_MAX);
  else if (expected <= INT32_MIN)
    FUZZ_REQUIRE(whole == INT32_MIN);
  else
    FUZZ_REQUIRE(whole == rounded && std::fabs(whole - expected) <= 0.5);

  const float single = core::ToSingle(value);
  FUZZ_REQUIRE(std::isfinite(single));
  if (std::fabs(expected) <= FLT_MAX) FUZZ_REQUIRE(single == static_cast<float>(expected));

  for (int decimals = -3; decimals <= 12; decimals += 3) {
    const double r = core::RoundDecimals(expected, decimals);
    const double step = std::pow(10.0, -decimals);
    FUZZ_REQUIRE(std::fabs(r - expected) <= 0.5 * step * (1 + 1e-9) + std::fabs(expected) * 4e-16);
  }
}

void CheckFloat(float value) {
  const std::string text = core::NumberText(value);
  CheckForm(text, 7);
  CheckRead(text);
  FUZZ_REQUIRE(core::TrimmedNumberText(value) == core::Trimmed(text));
  for (const bool trimmed : {false, true}) {
    // The sum listing's writer: NumberText's text, or nothing outside its range.
    char buffer[core::kShortSingleRoom];
    const std::size_t n = core::WriteShortSingle(buffer, value, trimmed);
    const double magnitude = std::fabs(static_cast<double>(value));
    if (magnitude >= 1e-5 && magnitude < 9999999.5) FUZZ_REQUIRE(n > 0);
    if (n > 0)
      FUZZ_REQUIRE(std::string_view(buffer, n) == (trimmed ? core::Trimmed(text) : std::string_view(text)));
  }
  const double readBack = core::TextValue(text);
  if (std::isnan(value)) {
    FUZZ_REQUIRE(readBack == 0.0);
    return;
  }
  const double expected = std::isinf(value) ? std::copysign(double{FLT_MAX}, double{value}) : value;
  FUZZ_REQUIRE(CloseTo(readBack, expected, kSingleClose, 0));
}

void CheckWhole(std::int64_t value) {
  const std::string text = core::NumberText(value);
  CheckForm(text, 19);
  FUZZ_REQUIRE(core::TextValue(text) == static_cast<double>(value));
  FUZZ_REQUIRE(core::PlainDecimal(value) == core::Trimmed(text));
  const auto narrow = static_cast<std::int32_t>(value);
  FUZZ_REQUIRE(core::NumberText(narrow) == core::NumberText(std::int64_t{narrow}));
  FUZZ_REQUIRE(core::TrimmedNumberText(narrow) == core::PlainDecimal(narrow));
  const auto shortWhole = static_cast<std::int16_t>(value);
  FUZZ_REQUIRE(core::NumberText(shortWhole) == core::NumberText(std::int64_t{shortWhole}));
}

void CheckDivisorBox(std::string_view text) {
  const core::DivisorReading reading = core::ReadDivisorText(text);
  if (reading.status != core::DivisorReading::Status::Number) return;
  // The box's text is a number of zero or more that reads back as itself.
  FUZZ_REQUIRE(!reading.text.empty() && reading.text.front() != '-' && reading.text.front() != ' ');
  FUZZ_REQUIRE(reading.value >= 0 && reading.value == core::DivisorValue(reading.text));
  const core::DivisorReading again = core::ReadDivisorText(reading.text);
  FUZZ_REQUIRE(again.status == core::DivisorReading::Status::Number && again.text == reading.text);
}

void CheckTrimmed(std::string_view text) {
  const std::string_view trimmed = core::Trimmed(text);
  FUZZ_REQUIRE(trimmed.empty() || (trimmed.front() != ' ' && trimmed.back() != ' '));
  FUZZ_REQUIRE(text.find(trimmed) != std::string_view::npos);
  FUZZ_REQUIRE(trimmed.empty() == (text.find_first_not_of(' ') == std::string_view::npos));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckRead(text);
  CheckDivisorBox(text);
  CheckTrimmed(text);

  // The same bytes taken as binary values, so every bit pattern is written.
  unsigned char bits[8] = {};
  std::memcpy(bits, data, std::min<std::size_t>(size, sizeof bits));
  double asDouble;
  float asFloat;
  std::int64_t asWhole;
  std::memcpy(&asDouble, bits, sizeof asDouble);
  std::memcpy(&asFloat, bits, sizeof asFloat);
  std::memcpy(&asWhole, bits, sizeof asWhole);
  CheckDouble(asDouble);
  CheckFloat(asFloat);
  CheckWhole(asWhole);
  // And the value the text reads, written again.
  const double read = core::TextValue(text);
  CheckDouble(read);
  CheckFloat(core::ToSingle(read));
  return 0;
}
