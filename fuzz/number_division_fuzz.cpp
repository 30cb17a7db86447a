// Scaling's division of a number run against long division a digit at a
// time: the quotient by the divisor's reciprocal, its correction and the
// text put in place give the same bytes for every run and divisor. The run
// stands behind a letter, as scaling finds it: its number characters only.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/operations/scaling.h"
#include "fuzz/fuzz_support.h"
#include "reference.h"

namespace core = stankopis::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The divisor as typed, up to the first blank; the run behind it.
  const std::size_t blank = input.find(' ');
  if (blank == std::string_view::npos) return 0;
  const core::DivisorReading reading = core::ReadDivisorText(input.substr(0, blank));
  if (reading.status != core::DivisorReading::Status::Number) return 0;
  std::string_view run = input.substr(blank + 1);
  run = run.substr(0, std::min(run.find_first_not_of("+-0123456789."), run.size()));
  if (run.empty()) return 0;
  double divisor = reading.value;
  std::string divided;
  core::AppendScaledCoordinates("X" + std::string(run), divisor, divided);
  FUZZ_REQUIRE(divisor != 0.0);
  FUZZ_REQUIRE(divided == "X" + stankopis::reference::DivideNumberText(run, divisor));
  return 0;
}
