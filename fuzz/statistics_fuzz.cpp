// The statistics over any bytes: the same fed in two pieces as whole, and
// figures that a count, a length or a time can be.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/moves/program_statistics.h"
#include "fuzz/fuzz_support.h"

namespace core = stankopis::core;

namespace {

void RequirePlausible(const core::ProgramStatistics& s) {
  FUZZ_REQUIRE(s.blocks >= 0 && s.blocks <= s.lines);
  for (const double value :
       {s.rapidLength, s.feedLength, s.cuttingSeconds, s.rapidSeconds, s.dwellSeconds, s.toolChangeSeconds})
    FUZZ_REQUIRE(std::isfinite(value) && value >= 0.0);
  FUZZ_REQUIRE(s.accelSeconds.has_value());
  // Speeding up and slowing down only ever add time.
  FUZZ_REQUIRE(*s.accelSeconds >= s.TotalSeconds() * (1.0 - 1e-9) - 1e-9);
  for (const core::ValueRange& range : s.bounds) FUZZ_REQUIRE(!range.seen || range.min <= range.max);
  FUZZ_REQUIRE(s.toolChanges == static_cast<std::int64_t>(s.toolsInOrder.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t cut = data[0] * text.size() / 255;
  const core::MachineRates rates{5000.0, 5.0, 500.0};
  const core::ProgramStatistics whole = core::ReadStatistics(text, {}, rates);
  RequirePlausible(whole);

  core::StatisticsReader reader({}, rates);
  reader.Feed(text.substr(0, cut));
  reader.Feed(text.substr(cut));
  const core::ProgramStatistics pieces = reader.Finish();
  FUZZ_REQUIRE(pieces.lines == whole.lines && pieces.blocks == whole.blocks);
  FUZZ_REQUIRE(pieces.feedLength == whole.feedLength && pieces.rapidLength == whole.rapidLength);
  FUZZ_REQUIRE(pieces.TotalSeconds() == whole.TotalSeconds() && pieces.unread.size() == whole.unread.size());
  return 0;
}
