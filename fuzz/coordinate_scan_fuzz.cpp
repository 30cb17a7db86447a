// The coordinate scan and the block texts: a scan replaces what the table
// held before, its listing is the table's rows, exact sums do not depend on
// the order of adding or on which reader supplied the number.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/operations/coordinate_scan.h"
#include "core/text/number_text.h"
#include "fuzz/fuzz_support.h"

namespace core = stankopis::core;
using stankopis::fuzz::ProgressChecker;
using stankopis::fuzz::SplitAtCrLf;

namespace {

bool IsNumberCharacter(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; }

std::string ListingOf(const core::BlockTable& table) {
  std::string listing;
  for (std::int32_t b = 0; b < table.blockCount; ++b) {
    listing += "X" + core::NumberText(table.blockX[b]) + ",Y" + core::NumberText(-table.blockY[b]) + ",Z" +
               core::NumberText(table.blockZ[b]) + "\r\n";
  }
  return listing;
}

bool SameRows(const core::BlockTable& a, const core::BlockTable& b) {
  if (a.blockCount != b.blockCount || a.peakX != b.peakX || a.peakY != b.peakY) return false;
  for (std::int32_t r = 0; r < a.blockCount; ++r) {
    if (a.blockX[r] != b.blockX[r] || a.blockY[r] != b.blockY[r] || a.blockZ[r] != b.blockZ[r]) return false;
  }
  return true;
}

core::ScanOutput CheckedScan(std::string_view text, core::BlockTable& table, core::ScanSums& sums) {
  ProgressChecker progress;
  const std::uint64_t generation = table.generation;
  const std::vector<std::string> textsBefore = table.blockText;
  core::ScanOutput out = core::ScanCoordinates(text, table, sums, &progress);
  // The texts are the split's; the scan leaves them alone.
  FUZZ_REQUIRE(table.blockText == textsBefore);
  FUZZ_REQUIRE(progress.Done() && progress.Walks() == 1);
  FUZZ_REQUIRE(table.generation == generation + 1);
  FUZZ_REQUIRE(table.blockCount >= 0);
  if (table.blockCount > 0) {
    const auto rows = static_cast<std::size_t>(table.blockCount);
    FUZZ_REQUIRE(table.blockX.size() == rows && table.blockY.size() == rows && table.blockZ.size() == rows);
    FUZZ_REQUIRE(table.blockLine.size() == rows);
    for (std::size_t r = 1; r < rows; ++r) FUZZ_REQUIRE(table.blockLine[r - 1] <= table.blockLine[r]);
  }
  FUZZ_REQUIRE(out.listing == ListingOf(table));
  FUZZ_REQUIRE(out.report == core::SumReport(sums));
  const std::vector<std::string> lines = core::SumReportLines(sums);
  FUZZ_REQUIRE(lines.size() == (sums.absoluteBlocks > 0 ? 7u : 6u));
  std::string joined = lines[0];
  for (std::size_t k = 1; k < lines.size(); ++k) joined += "\r\n" + lines[k];
  FUZZ_REQUIRE(core::SumReport(sums, "\r\n") == joined);
  FUZZ_REQUIRE(sums.countX >= 0 && sums.countY >= 0 && sums.countZ >= 0);
  return out;
}

// Every CR LF-ended line, then a non-empty last line.
std::vector<std::string> ExpectedBlockTexts(std::string_view text) {
  std::vector<std::string> entries;
  const auto pieces = SplitAtCrLf(text);
  for (std::size_t k = 0; k + 1 < pieces.size(); ++k) entries.emplace_back(pieces[k]);
  if (!pieces.back().empty()) entries.emplace_back(pieces.back());
  return entries;
}

void CheckSplit(std::string_view text, core::BlockTable& table) {
  const std::vector<std::string> before = table.blockText;
  const std::uint64_t generation = table.generation;
  ProgressChecker progress;
  core::SplitBlockTexts(text, table, &progress);
  FUZZ_REQUIRE(progress.Done() && progress.Walks() == 1);
  FUZZ_REQUIRE(table.generation == generation + 1);
  const std::vector<std::string> expected = ExpectedBlockTexts(text);
  FUZZ_REQUIRE(table.blockText == (expected.empty() ? before : expected));
}

// A sign in front of a sign reads as no number, so "--5" and "+-5" are both zero.
std::string Negated(std::string_view number) {
  if (!number.empty() && number.front() == '-') return "+" + std::string(number.substr(1));
  return "-" + std::string(number);
}

// The sums' arithmetic on the runs of number characters in the text.
void CheckSums(std::string_view text) {
  std::vector<std::string_view> numbers;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t end = i;
    while (end < text.size() && IsNumberCharacter(text[end])) ++end;
    if (end > i) numbers.push_back(text.substr(i, end - i));
    i = end + 1;
  }
  core::DecimalSum byText, byShortReader, backwards, withNegations;
  for (const std::string_view number : numbers) {
    const double value = core::TextValue(number);
    byText.Add(number, value);
    const core::ShortNumber shortNumber = core::ReadShortNumber(number);
    if (shortNumber.ok)
      byShortReader.Add(shortNumber.mantissa, shortNumber.decimals, shortNumber.value);
    else
      byShortReader.Add(number, value);
    withNegations.Add(number, value);
  }
  for (auto k = numbers.size(); k-- > 0;) backwards.Add(numbers[k], core::TextValue(numbers[k]));
  for (const std::string_view number : numbers) {
    const std::string negated = Negated(number);
    withNegations.Add(negated, core::TextValue(negated));
  }
  FUZZ_REQUIRE(byShortReader.exact == byText.exact);
  if (byText.exact) {
    FUZZ_REQUIRE(byShortReader.Text() == byText.Text());
    if (backwards.exact) FUZZ_REQUIRE(backwards.Text() == byText.Text());
    if (withNegations.exact) FUZZ_REQUIRE(withNegations.Text() == " 0");
    // Every significant decimal, in NumberText's form.
    const std::string sum = byText.Text();
    FUZZ_REQUIRE(sum.size() >= 2 && (sum.front() == ' ' || sum.front() == '-'));
    const std::string_view body = std::string_view(sum).substr(1);
    FUZZ_REQUIRE(body == "0" || (body.front() != '0' && body.back() != '.'));
    if (body.find('.') != std::string_view::npos) FUZZ_REQUIRE(body.back() != '0');
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // A first text fills the table, the second is scanned into it and into a fresh one.
  const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
  const std::string_view first = input.substr(0, cut);
  const std::string_view second = input.substr(cut);

  core::BlockTable reused;
  core::ScanSums reusedSums;
  CheckedScan(first, reused, reusedSums);
  CheckSplit(first, reused);
  const core::ScanOutput again = CheckedScan(second, reused, reusedSums);

  core::BlockTable fresh;
  core::ScanSums freshSums;
  const core::ScanOutput once = CheckedScan(second, fresh, freshSums);
  FUZZ_REQUIRE(again.listing == once.listing && again.report == once.report);
  FUZZ_REQUIRE(SameRows(reused, fresh));
  CheckSplit(second, reused);
  CheckSplit(second, fresh);

  CheckSums(input);
  return 0;
}
