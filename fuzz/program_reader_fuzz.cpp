// The program reader over any bytes: each line trimmed, nothing but blanks and
// line ends dropped, and a saved text read back unchanged.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/text/program_reader.h"
#include "fuzz/fuzz_support.h"

namespace core = stankopis::core;
using stankopis::fuzz::SplitAtCrLf;

namespace {

std::string WithoutBlanksAndLineEnds(std::string_view text) {
  std::string out;
  for (const char c : text)
    if (c != ' ' && c != '\r' && c != '\n') out.push_back(c);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const core::ProgramText read = core::ParseProgram(bytes);

  const auto lines = SplitAtCrLf(read.text);
  for (const std::string_view line : lines) {
    FUZZ_REQUIRE(line.find_first_of("\r\n") == std::string_view::npos);
    FUZZ_REQUIRE(line.empty() || (line.front() != ' ' && line.back() != ' '));
  }
  // Leading empty lines leave no line; every other line is one.
  FUZZ_REQUIRE(read.text.empty() || !lines.front().empty());
  FUZZ_REQUIRE(read.lineCount >= (read.text.empty() ? 0 : static_cast<std::int32_t>(lines.size())));
  FUZZ_REQUIRE((read.lineCount == 0) == bytes.empty());
  FUZZ_REQUIRE(WithoutBlanksAndLineEnds(read.text) == WithoutBlanksAndLineEnds(bytes));

  // Saving and opening again keeps every line of a text the reader produced.
  const core::ProgramText again = core::ParseProgram(core::ProgramFileBytes(read.text));
  FUZZ_REQUIRE(again.text == read.text);
  FUZZ_REQUIRE(again.lineCount == static_cast<std::int32_t>(lines.size()));
  return 0;
}
