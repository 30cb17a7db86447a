// Every operation of the catalogue, run on fuzzed source text with fuzzed
// inputs, each held to the rule its header states: renumbering twice equals
// once, plus removal removes exactly the plus signs, space insertion only adds
// blanks, zero removal only shortens digit runs, and so on.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/operations/coordinate_scan.h"
#include "core/operations/line_insertion.h"
#include "core/operations/operation_catalogue.h"
#include "core/operations/scaling.h"
#include "core/operations/text_stages.h"
#include "core/text/code_page.h"
#include "core/text/number_text.h"
#include "fuzz/fuzz_support.h"
#include "reference.h"

namespace core = stankopis::core;
using core::OperationId;
using core::OperationResult;
using stankopis::fuzz::ProgressChecker;
using stankopis::fuzz::SplitAtCrLf;
using stankopis::fuzz::Without;

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string JoinedByCrLf(const std::vector<std::string>& lines) { return core::JoinLines(lines, "\r\n"); }

std::string Run(OperationId id, std::string_view source, const core::OperationInputs& inputs = {}) {
  return core::RunOperation(id, source, inputs).text;
}

// The bytes an operation must leave as they stand: those in comments, unless
// it is to rewrite them too.
std::vector<bool> Untouched(std::string_view source, const core::OperationInputs& inputs) {
  return inputs.inComments == core::InComments::Leave ? stankopis::reference::CommentBytes(source)
                                                      : std::vector<bool>(source.size(), false);
}

void CheckZeroRemoval(std::string_view source, const core::OperationInputs& inputs,
                      const std::string& result) {
  // Non-digits stay, so the digit runs of the source and the result pair up;
  // a comment's digits stay too, and no run reaches into a comment.
  const std::vector<bool> untouched = Untouched(source, inputs);
  std::size_t j = 0;
  for (std::size_t i = 0; i < source.size();) {
    if (!IsDigit(source[i]) || untouched[i]) {
      FUZZ_REQUIRE(j < result.size() && result[j] == source[i]);
      ++i, ++j;
      continue;
    }
    std::size_t end = i;
    while (end < source.size() && IsDigit(source[end])) ++end;
    std::string_view run = source.substr(i, end - i);
    const char before = i > 0 ? source[i - 1] : '\0';
    if (before == '.') {
      while (run.size() > 1 && run.back() == '0') run.remove_suffix(1);
    } else if (before != 'M' && before != 'G') {
      while (run.size() > 1 && run.front() == '0') run.remove_prefix(1);
    }
    FUZZ_REQUIRE(result.compare(j, run.size(), run) == 0);
    j += run.size();
    FUZZ_REQUIRE(j == result.size() || !IsDigit(result[j]));
    i = end;
  }
  FUZZ_REQUIRE(j == result.size());
  FUZZ_REQUIRE(Run(OperationId::RemoveZeros, result, inputs) == result);
}

void CheckRenumbering(std::string_view source, const std::string& result) {
  std::vector<std::string> expected;
  std::int64_t count = 0;
  for (const std::string_view piece : SplitAtCrLf(source)) {
    const std::string_view line = core::Trimmed(piece);
    if (line.empty() || (line.front() != 'N' && line.front() != 'n')) {
      expected.emplace_back(line);
      continue;
    }
    std::size_t rest = 1;
    while (rest < line.size() && IsDigit(line[rest])) ++rest;
    expected.push_back("N" + std::to_string(++count) + std::string(line.substr(rest)));
  }
  FUZZ_REQUIRE(result == JoinedByCrLf(expected));
  FUZZ_REQUIRE(Run(OperationId::Renumber, result) == result);
}

bool IsSpacedLetter(char c) {
  return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && c != 'N' && c != 'n';
}

void CheckSpaceInsertion(std::string_view source, const core::OperationInputs& inputs,
                         const std::string& result, const ProgressChecker& progress) {
  // Every byte of the source in order, and a blank in front of exactly the
  // letters that need one: not first in the text or a line, not behind a
  // blank or a letter, not in a comment left alone.
  const std::vector<bool> untouched = Untouched(source, inputs);
  std::size_t j = 0;
  for (std::size_t i = 0; i < source.size(); ++i, ++j) {
    const bool lineStart = i == 0 || (i >= 2 && source[i - 2] == '\r' && source[i - 1] == '\n');
    const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (IsSpacedLetter(source[i]) && !lineStart && source[i - 1] != ' ' && !isLetter(source[i - 1]) &&
        !untouched[i]) {
      FUZZ_REQUIRE(j < result.size() && result[j] == ' ');
      ++j;
    }
    FUZZ_REQUIRE(j < result.size() && result[j] == source[i]);
  }
  FUZZ_REQUIRE(j == result.size());
  FUZZ_REQUIRE(Run(OperationId::InsertSpaces, result, inputs) == result);
  // The strip walks the source; the result's length is never its step.
  if (!source.empty()) FUZZ_REQUIRE(progress.Length() == static_cast<std::int64_t>(source.size()));
}

void CheckLineInsertion(std::string_view source, const core::OperationInputs& inputs,
                        const std::string& result) {
  std::vector<std::string> lines;
  for (const std::string_view piece : SplitAtCrLf(source)) lines.emplace_back(piece);
  if (source.empty() || lines.back().empty()) lines.pop_back();
  FUZZ_REQUIRE(core::SplitInsertionLines(source) == lines);

  std::vector<std::string> expected;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::vector<std::size_t>& ticks = inputs.ticked.Lines();
    const bool ticked = std::find(ticks.begin(), ticks.end(), i) != ticks.end();
    const std::string number = "N" + std::to_string(i) + " ";
    if (ticked && !inputs.beforeText.empty()) expected.push_back(number + inputs.beforeText);
    expected.push_back(lines[i]);
    if (ticked && !inputs.afterText.empty()) expected.push_back(number + inputs.afterText);
  }
  FUZZ_REQUIRE(result == JoinedByCrLf(expected));

  core::OperationInputs cut = inputs;
  cut.insertionLines = &lines;
  ProgressChecker progress;
  const OperationResult again =
      core::Operation(OperationId::InsertLines).run(source, cut, {&progress, nullptr});
  FUZZ_REQUIRE(again.text == result && progress.Done());
}

bool IsScaledLetter(char c) { return std::string_view("xyzijkrXYZIJKR").find(c) != std::string_view::npos; }

bool IsNumberCharacter(char c) { return IsDigit(c) || c == '.' || c == '-' || c == '+'; }

// One search per letter after another, as the operation is defined: each
// takes the run behind its letter (and its blanks) and resumes one past the
// character that ended it. Letters inside comments ("(" to ")" or CR LF, ";"
// to CR LF) stay unless they are to be rewritten too; those of an
// expression ("[" outside comments to its matching "]" or CR LF) always.
std::string ScaledLetterByLetter(std::string_view source, double divisor, core::InComments inComments) {
  const bool leaveComments = inComments == core::InComments::Leave;
  if (divisor == 0.0) divisor = 100.0;
  std::string text(source);
  for (const char letter : {'x', 'y', 'z', 'i', 'j', 'k', 'r'}) {
    std::string out;
    std::size_t resume = 0;
    char comment = 0;       // the character that opened the comment we are in
    std::size_t depth = 0;  // of the expression we are in
    for (std::size_t k = 0; k < text.size(); ++k) {
      out.push_back(text[k]);
      if (text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n') comment = 0, depth = 0;
      if (comment == '(' && text[k] == ')')
        comment = 0;
      else if (comment == 0 && (text[k] == '(' || text[k] == ';'))
        comment = text[k];
      else if (comment == 0 && text[k] == '[')
        ++depth;
      else if (comment == 0 && text[k] == ']' && depth > 0)
        --depth;
      if ((leaveComments && comment != 0) || depth > 0 || k < resume || (text[k] | 0x20) != letter) continue;
      std::size_t start = k + 1;
      while (start < text.size() && text[start] == ' ') out.push_back(text[start++]);
      std::size_t end = start;
      while (end < text.size() && IsNumberCharacter(text[end])) ++end;
      if (end > start)
        out += stankopis::reference::DivideNumberText(std::string_view(text).substr(start, end - start),
                                                      divisor);
      resume = end + 1;
      k = end - 1;
    }
    text = std::move(out);
  }
  return text;
}

std::string WithoutNumberCharacters(std::string_view text) {
  std::string out;
  for (const char c : text)
    if (!IsNumberCharacter(c) && c != 'E') out.push_back(c);
  return out;
}

void CheckScaling(std::string_view source, const core::OperationInputs& inputs, const std::string& result) {
  FUZZ_REQUIRE(result ==
               ScaledLetterByLetter(source, core::DivisorValue(inputs.divisorText), inputs.inComments));
  FUZZ_REQUIRE(WithoutNumberCharacters(result) == WithoutNumberCharacters(source));
  bool anyLetter = false;
  for (const char c : source) anyLetter = anyLetter || IsScaledLetter(c);
  if (!anyLetter) FUZZ_REQUIRE(result == source);
}

void CheckSumCheck(std::string_view source, const OperationResult& result) {
  core::ScanSums sums;
  const core::ScanOutput scan = core::ScanCoordinates(source, sums);
  FUZZ_REQUIRE(result.effect == OperationResult::Effect::AppendToResult);
  FUZZ_REQUIRE(result.text == scan.listing);
  FUZZ_REQUIRE(result.reportLines == core::SumReportLines(sums));
}

void CheckResult(const core::OperationEntry& entry, std::string_view source,
                 const core::OperationInputs& inputs, const OperationResult& result,
                 const ProgressChecker& progress) {
  using Effect = OperationResult::Effect;
  if (entry.id == OperationId::SumCheck) return CheckSumCheck(source, result);
  if (entry.id == OperationId::Renumber && source.empty()) {
    FUZZ_REQUIRE(result.effect == Effect::NoResult && result.reason.empty());
    return;
  }
  if (core::ConvertsModes(entry) && result.effect == Effect::NoResult) {
    // A conversion refuses what it cannot keep the meaning of, by line, unless forced.
    FUZZ_REQUIRE(!inputs.force && result.reason.starts_with("Строка "));
    return;
  }
  FUZZ_REQUIRE(result.effect == Effect::ReplaceResult);
  switch (entry.id) {
    case OperationId::RemoveZeros:
      return CheckZeroRemoval(source, inputs, result.text);
    case OperationId::Renumber:
      return CheckRenumbering(source, result.text);
    case OperationId::RemovePlus: {
      // The plus signs outside what is left alone and outside expressions
      // go, and nothing else.
      const std::vector<bool> untouched = Untouched(source, inputs);
      const std::vector<bool> comment = stankopis::reference::CommentBytes(source);
      const std::vector<bool> expression = stankopis::reference::ExpressionBytes(source);
      std::string expected;
      for (std::size_t i = 0; i < source.size(); ++i)
        if (source[i] != '+' || untouched[i] || (expression[i] && !comment[i])) expected += source[i];
      FUZZ_REQUIRE(result.text == expected);
      if (std::find(source.begin(), source.end(), '[') == source.end() &&
          inputs.inComments == core::InComments::Change)
        FUZZ_REQUIRE(result.text == Without(source, '+'));
      return;
    }
    case OperationId::InsertSpaces:
      return CheckSpaceInsertion(source, inputs, result.text, progress);
    case OperationId::SearchReplace:
      FUZZ_REQUIRE(result.text ==
                   (inputs.searchText.empty()
                        ? std::string(source)
                        : stankopis::reference::ReplaceAll(source, inputs.searchText,
                                                           core::UpperCase1251(inputs.replacementText))));
      return;
    case OperationId::InsertLines:
      return CheckLineInsertion(source, inputs, result.text);
    case OperationId::Scale:
      return CheckScaling(source, inputs, result.text);
    case OperationId::ToIncremental:
    case OperationId::ToAbsolute:
      // Words are rewritten within their lines; no line is lost, and only
      // lines of a mode word alone are added.
      FUZZ_REQUIRE(std::count(result.text.begin(), result.text.end(), '\n') >=
                   std::count(source.begin(), source.end(), '\n'));
      return;
    default:
      // An operation without a rule of its own here is held to those of every entry.
      return;
  }
}

// The batch tool's way: the entry's stage fed the source in pieces of any
// size gives the window's result.
void CheckInPieces(const core::OperationEntry& entry, std::string_view source,
                   const core::OperationInputs& inputs, const OperationResult& result,
                   std::size_t pieceSize) {
  if (result.effect != OperationResult::Effect::ReplaceResult || (entry.check && entry.check(inputs))) return;
  const std::unique_ptr<core::TextStage> stage = entry.stage({inputs, nullptr});
  FUZZ_REQUIRE(core::RunInPieces(*stage, source, pieceSize) == result.text);
}

std::string Slice(std::string_view source, std::size_t at, std::size_t length) {
  if (source.empty()) return {};
  return std::string(source.substr(at % source.size(), length));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The whole input is the source; its last bytes also choose the inputs,
  // whose texts are taken from the source so that searches find something.
  const std::string source(reinterpret_cast<const char*>(data), size);
  const auto tail = [&](std::size_t k) -> unsigned { return k < size ? data[size - 1 - k] : 0u; };
  const auto slice = [&](std::size_t k) {
    return Slice(source, tail(k) | tail(k + 1) << 8, tail(k + 2) % 9);
  };

  core::OperationInputs inputs;
  inputs.searchText = slice(0);
  inputs.replacementText = slice(3);
  inputs.beforeText = slice(6);
  inputs.afterText = slice(9);
  std::vector<bool> ticks;
  for (std::size_t k = 0; k < tail(12); ++k) ticks.push_back((tail(13 + k % 8) >> (k / 8 % 8)) & 1);
  inputs.ticked = ticks;
  inputs.inComments = tail(30) % 2 == 0 ? core::InComments::Leave : core::InComments::Change;
  inputs.force = tail(31) % 2 == 1;
  inputs.dialect.defaultMode =
      tail(32) % 2 == 0 ? core::DistanceMode::Incremental : core::DistanceMode::Absolute;
  if (tail(21) % 3 == 0) {
    inputs.divisorText = slice(22);
  } else if (tail(21) % 3 == 1) {
    const std::uint32_t bits = tail(25) | tail(26) << 8 | tail(27) << 16 | tail(28) << 24;
    float divisor;
    std::memcpy(&divisor, &bits, sizeof divisor);
    inputs.divisorText = core::TrimmedNumberText(divisor);
  }

  for (const core::OperationEntry& entry : core::kOperations) {
    ProgressChecker progress;
    const OperationResult result = entry.run(source, inputs, {&progress, nullptr});
    FUZZ_REQUIRE(progress.Done());
    CheckResult(entry, source, inputs, result, progress);
    CheckInPieces(entry, source, inputs, result, 1 + tail(29) % 64);

    const OperationResult checked = core::RunOperation(entry.id, source, inputs);
    const core::InputProblem problem = entry.check ? entry.check(inputs) : core::InputProblem{};
    if (problem) {
      FUZZ_REQUIRE(checked.effect == OperationResult::Effect::NoResult && checked.reason == problem.message);
    } else {
      FUZZ_REQUIRE(checked.effect == result.effect && checked.text == result.text &&
                   checked.reason == result.reason && checked.reportLines == result.reportLines);
    }
  }
  return 0;
}
