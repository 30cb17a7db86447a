// The coordinate scan and the viewer's list of lines: the scan's fast paths
// (its stops found 16 bytes at a time, the one-walk word reader, the
// listing's writer, the stage's batches read on several threads) give what
// the plain line-by-line sum check gives, exact sums do not depend on the
// order of adding or on which reader supplied the number.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/operations/coordinate_scan.h"
#include "core/operations/number_stages.h"
#include "core/text/number_text.h"
#include "core/text/program_words.h"
#include "fuzz/fuzz_support.h"
#include "reference.h"

namespace core = stankopis::core;
namespace reference = stankopis::reference;
using stankopis::fuzz::ProgressChecker;
using stankopis::fuzz::SplitAtCrLf;

namespace {

// A plus sign ends a run, so "1+2" gives CheckSums the two numbers "1" and "2".
bool IsNumberCharacter(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; }

bool SameSum(const core::DecimalSum& a, const core::DecimalSum& b) {
  return a.exact == b.exact && a.Text() == b.Text();
}

core::ScanOutput CheckedScan(std::string_view text, core::ScanSums& sums) {
  ProgressChecker progress;
  core::ScanOutput out = core::ScanCoordinates(text, sums, &progress);
  FUZZ_REQUIRE(progress.Done() && progress.Walks() == 1);
  const reference::SumCheckResult plain = reference::SumCheck(text);
  FUZZ_REQUIRE(out.listing == plain.listing);
  FUZZ_REQUIRE(out.report == core::SumReport(plain.sums));
  FUZZ_REQUIRE(SameSum(sums.sumX, plain.sums.sumX) && SameSum(sums.sumY, plain.sums.sumY) &&
               SameSum(sums.sumZ, plain.sums.sumZ));
  FUZZ_REQUIRE(out.report == core::SumReport(sums));
  const std::vector<std::string> lines = core::SumReportLines(sums);
  FUZZ_REQUIRE(lines.size() == (sums.absoluteBlocks > 0 ? 7u : 6u));
  std::string joined = lines[0];
  for (std::size_t k = 1; k < lines.size(); ++k) joined += "\r\n" + lines[k];
  FUZZ_REQUIRE(core::SumReport(sums, "\r\n") == joined);
  FUZZ_REQUIRE(sums.countX >= 0 && sums.countY >= 0 && sums.countZ >= 0);
  return out;
}

// The stage, its batches cut small and read on several threads, fed in two
// pieces cut anywhere: the report's lines, then the listing.
void CheckStage(std::string_view text, std::size_t cut, const core::ScanOutput& whole,
                const core::ScanSums& sums) {
  const std::unique_ptr<core::TextStage> stage = core::SumCheckStage({64, 3, 1});
  std::string out;
  stage->Feed(text.substr(0, cut), out);
  stage->Feed(text.substr(cut), out);
  stage->Finish(out);
  std::string expected;
  for (const std::string& line : core::SumReportLines(sums)) expected.append(line).append("\r\n");
  FUZZ_REQUIRE(out == expected + whole.listing);
}

// At every X, Y and Z: the one-walk reader gives the run ReadAxisWord gives,
// and where it reads the number, what ReadShortNumber and FromShort make of it.
void CheckAxisWords(std::string_view text) {
  for (std::size_t p = 0; p < text.size(); ++p) {
    if ((text[p] | 0x20) < 'x' || (text[p] | 0x20) > 'z') continue;
    const core::ShortAxisWord read = core::ReadShortAxisWord(text, p);
    const core::AxisWord word = core::ReadAxisWord(text, p, text.size());
    FUZZ_REQUIRE(read.word.numberStart == word.numberStart && read.word.end == word.end);
    FUZZ_REQUIRE(read.word.number == word.number);
    const core::ShortNumber number = core::ReadShortNumber(word.number);
    FUZZ_REQUIRE(read.ok == number.ok);
    if (!read.ok) continue;
    FUZZ_REQUIRE(read.value == number.value && read.value == core::TextValue(word.number));
    const core::Decimal exact = core::Decimal::FromShort(number);
    FUZZ_REQUIRE(read.units == exact.units && read.scale == exact.scale);
  }
}

// Every CR LF-ended line, then a non-empty last line.
void CheckListedLines(std::string_view text) {
  std::vector<std::string_view> expected;
  const auto pieces = SplitAtCrLf(text);
  for (std::size_t k = 0; k + 1 < pieces.size(); ++k) expected.push_back(pieces[k]);
  if (!pieces.back().empty()) expected.push_back(pieces.back());
  ProgressChecker progress;
  const std::vector<std::size_t> starts = core::ListedLineStarts(text, &progress);
  FUZZ_REQUIRE(progress.Done() && progress.Walks() == 1);
  FUZZ_REQUIRE(starts.size() == expected.size());
  for (std::size_t k = 0; k < starts.size(); ++k)
    FUZZ_REQUIRE(core::ListedLine(text, starts, k) == expected[k]);
}

// A sign in front of a sign reads as no number, so "--5" and "+-5" are both zero.
std::string Negated(std::string_view number) {
  // The minus is swapped, not doubled, so that "-5" becomes "+5" and cancels the original.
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
    // The character at end is known not to belong to a number, so it can be skipped. In "X12Y-3"
    // the runs are "12" and "-3", and i finishes one past the size, which the loop condition
    // allows.
    i = end + 1;
  }
  // Four sums over the same numbers: read from text, through the short reader, in reverse order,
  // and with each number's negation added afterwards.
  core::DecimalSum byText, byShortReader, backwards, withNegations;
  for (const std::string_view number : numbers) {
    const double value = core::TextValue(number);
    byText.Add(number, value);
    // Where the short reader declines, the number is added from its text, so both sums still cover
    // the same numbers.
    const core::ShortNumber shortNumber = core::ReadShortNumber(number);
    if (shortNumber.ok)
      byShortReader.Add(shortNumber.mantissa, shortNumber.decimals, shortNumber.value);
    else
      byShortReader.Add(number, value);
    withNegations.Add(number, value);
  }
  // The test comes before the decrement, so the body sees size - 1 down to 0 and an empty list is
  // skipped without the unsigned index wrapping into it.
  for (auto k = numbers.size(); k-- > 0;) backwards.Add(numbers[k], core::TextValue(numbers[k]));
  for (const std::string_view number : numbers) {
    const std::string negated = Negated(number);
    withNegations.Add(negated, core::TextValue(negated));
  }
  // Exactness itself must agree between the two readers, not just the text.
  FUZZ_REQUIRE(byShortReader.exact == byText.exact);
  if (byText.exact) {
    FUZZ_REQUIRE(byShortReader.Text() == byText.Text());
    // Another order or the added negations may pass through other partial sums, so these two are
    // compared only if they stayed exact as well.
    if (backwards.exact) FUZZ_REQUIRE(backwards.Text() == byText.Text());
    if (withNegations.exact) FUZZ_REQUIRE(withNegations.Text() == " 0");
    // Every significant decimal, in NumberText's form.
    const std::string sum = byText.Text();
    FUZZ_REQUIRE(sum.size() >= 2 && (sum.front() == ' ' || sum.front() == '-'));
    const std::string_view body = std::string_view(sum).substr(1);
    // A fraction below one starts with its point, as in ".5", so a leading zero is allowed only in
    // "0" itself.
    FUZZ_REQUIRE(body == "0" || (body.front() != '0' && body.back() != '.'));
    // Trailing zeros are wrong only behind a point: "100" passes, ".50" does not.
    if (body.find('.') != std::string_view::npos) FUZZ_REQUIRE(body.back() != '0');
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);

  // A scan starts afresh, whatever the sums held before.
  core::ScanSums sums;
  CheckedScan(input.substr(0, cut), sums);
  const core::ScanOutput again = CheckedScan(input, sums);
  core::ScanSums freshSums;
  const core::ScanOutput once = CheckedScan(input, freshSums);
  FUZZ_REQUIRE(again.listing == once.listing && again.report == once.report);
  CheckStage(input, cut, once, freshSums);
  FUZZ_REQUIRE(core::SumReport(core::SumCoordinates(input)) == once.report);

  CheckAxisWords(input);
  CheckListedLines(input);
  CheckSums(input);
  return 0;
}
