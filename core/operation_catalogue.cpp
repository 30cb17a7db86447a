/*
 * Wraps the core text functions in the one run signature that kOperations stores, so callers can
 * treat them alike. RunOperation finds the entry by id, lets its check refuse the inputs, then
 * runs it; the OperationResult says whether its text replaces the result, is appended or does not
 * exist. RunInPieces is a second path for the operations that have a LineByLineStage, feeding the
 * source through a stage and handing the output on as it comes. The wrappers keep nothing between
 * calls; what outlives a run is in its result or in the objects the context points to.
 */
#include "core/operation_catalogue.h"

#include "core/code_page.h"
#include "core/coordinate_modes.h"
#include "core/coordinate_scan.h"
#include "core/line_insertion.h"
#include "core/number_text.h"
#include "core/plus_spaces.h"
#include "core/renumbering.h"
#include "core/scaling.h"
#include "core/search_replace.h"
#include "core/zero_removal.h"

namespace stankopis::core {

namespace {

// The braces fill OperationResult by position, here and in Nothing and RunSumCheck, so a change in
// the order of its members must be followed in all three.
OperationResult Replacing(std::string text) {
  return {OperationResult::Effect::ReplaceResult, std::move(text), {}, {}, {}};
}

OperationResult Nothing(std::string reason) {
  return {OperationResult::Effect::NoResult, {}, std::move(reason), {}, {}};
}

}  // namespace

OperationResult RunZeroRemoval(std::string_view source, const OperationInputs&,
                               const OperationContext& context) {
  return Replacing(RemoveZeros(source, context.progress));
}

OperationResult RunRenumbering(std::string_view source, const OperationInputs&,
                               const OperationContext& context) {
  // An empty text leaves the result pane as it was, without a word.
  if (source.empty()) return Nothing({});
  return Replacing(RenumberBlocks(source, context.progress));
}

// RemovePlusSigns takes no progress observer, which is why RunInPieces reports nothing for this
// operation either.
OperationResult RunPlusRemoval(std::string_view source, const OperationInputs&, const OperationContext&) {
  return Replacing(RemovePlusSigns(source));
}

OperationResult RunSpaceInsertion(std::string_view source, const OperationInputs&,
                                  const OperationContext& context) {
  return Replacing(InsertSpaces(source, context.progress));
}

OperationResult RunSearchReplace(std::string_view source, const OperationInputs& inputs,
                                 const OperationContext&) {
  // The search text goes in as typed and only the replacement is upper-cased. An empty search text
  // is refused by CheckSearchReplace, which a direct call to this function does not go through.
  return Replacing(ReplaceAll(source, inputs.searchText, UpperCase1251(inputs.replacementText)));
}

InputProblem CheckSearchReplace(const OperationInputs& inputs) {
  if (inputs.searchText.empty()) return {"пустой текст поиска", kSearchText};
  return {};
}

OperationResult RunLineInsertion(std::string_view source, const OperationInputs& inputs,
                                 const OperationContext& context) {
  // With lines already cut, source is not read at all, so they must come from the same text that
  // the ticks were set on.
  if (inputs.insertionLines != nullptr)
    return Replacing(InsertLines(*inputs.insertionLines, inputs.ticked, inputs.beforeText, inputs.afterText,
                                 context.progress));
  // These are views into source, which must stay alive until the insertion has built its own text.
  const std::vector<std::string_view> lines = SplitInsertionLineViews(source, context.progress);
  return Replacing(
      InsertViewedLines(lines, inputs.ticked, inputs.beforeText, inputs.afterText, context.progress));
}

InputProblem CheckLineInsertion(const OperationInputs& inputs) {
  // One filled box is enough; when both are empty, both are named as at fault. Ticks are not
  // checked here.
  if (inputs.beforeText.empty() && inputs.afterText.empty())
    return {"Необходимо заполнить поля для вставки.", kBeforeText | kAfterText};
  return {};
}

OperationResult RunScaling(std::string_view source, const OperationInputs& inputs,
                           const OperationContext& context) {
  // DivisorValue reads an empty text as 0, which the division takes as 100.
  return Replacing(ScaleCoordinates(source, DivisorValue(inputs.divisorText), context.progress));
}

OperationResult RunSumCheck(std::string_view source, const OperationInputs&,
                            const OperationContext& context) {
  BlockTable ownTable;
  ScanSums ownSums;
  // Table and sums are chosen separately: a caller may pass just one and the other is thrown away
  // after the run.
  BlockTable& table = context.table != nullptr ? *context.table : ownTable;
  ScanSums& sums = context.sums != nullptr ? *context.sums : ownSums;
  // The scan must come before SumReportLines below, which reads the sums it fills.
  ScanOutput out = ScanCoordinates(source, table, sums, context.progress);
  return {OperationResult::Effect::AppendToResult, std::move(out.listing), {}, SumReportLines(sums), {}};
}

namespace {

OperationResult Converted(ModeConversion conversion) {
  OperationResult result = Replacing(std::move(conversion.text));
  // Zero means there is no such line. The notice goes along with a converted text and does not
  // change the effect.
  if (conversion.firstPositionLine > 0) result.notice = PositionLinesNotice(conversion.firstPositionLine);
  return result;
}

}  // namespace

OperationResult RunToIncremental(std::string_view source, const OperationInputs&,
                                 const OperationContext& context) {
  return Converted(ConvertToIncremental(source, context.progress));
}

OperationResult RunToAbsolute(std::string_view source, const OperationInputs&,
                              const OperationContext& context) {
  return Converted(ConvertToAbsolute(source, context.progress));
}

const OperationEntry& Operation(OperationId id) {
  // Entries are found by id and not by position, so their order in kOperations is free.
  for (const OperationEntry& entry : kOperations) {
    if (entry.id == id) return entry;
  }
  // Every id has an entry; the catalogue test walks them all.
  __builtin_unreachable();
}

const OperationEntry* FindOperationByToolName(std::string_view toolName) {
  for (const OperationEntry& entry : kOperations) {
    // The match is exact, case included: "zeros" is found, "Zeros" is not.
    if (entry.toolName == toolName) return &entry;
  }
  return nullptr;
}

OperationResult RunOperation(OperationId id, std::string_view source, const OperationInputs& inputs,
                             const OperationContext& context) {
  const OperationEntry& entry = Operation(id);
  if (entry.check != nullptr) {
    // An InputProblem is true when something is wrong. Only its message goes into the result; a
    // caller that needs the inputs at fault must call the check itself.
    if (InputProblem problem = entry.check(inputs)) return Nothing(std::move(problem.message));
  }
  return entry.run(source, inputs, context);
}

std::unique_ptr<TextStage> LineByLineStage(OperationId id) {
  switch (id) {
    case OperationId::RemoveZeros:
      return ZeroRemovalStage();
    case OperationId::Renumber:
      return RenumberingStage();
    case OperationId::RemovePlus:
      return PlusRemovalStage();
    case OperationId::InsertSpaces:
      return SpaceInsertionStage();
    default:
      return nullptr;
  }
}

void RunInPieces(OperationId id, std::string_view source, const std::function<void(std::string_view)>& take,
                 ProgressObserver* progress) {
  const std::unique_ptr<TextStage> stage = LineByLineStage(id);
  // Here neither take nor progress is called.
  if (stage == nullptr || source.empty()) return;
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  std::string out;
  std::size_t given = 0;
  // Pieces are cut by size, even in mid-line, so the stage has to carry an unfinished line over. A
  // source of 2.5 MiB makes three Feed calls, the last with half a piece.
  for (std::size_t start = 0; start < source.size(); start += kPiece) {
    // Cleared before each call so that no output is handed on twice; the view given to take
    // therefore holds only until take returns.
    out.clear();
    stage->Feed(source.substr(start, kPiece), out);
    given += out.size();
    if (!out.empty()) take(out);
  }
  out.clear();
  // Brings out what the stage still holds after the last piece; without it the end of the text
  // could be lost.
  stage->Finish(out);
  given += out.size();
  if (!out.empty()) take(out);
  // The whole-text walks report nothing on the way: only their ends show.
  const auto length = static_cast<std::int64_t>(source.size());
  if (progress == nullptr || id == OperationId::RemovePlus) return;
  progress->Begin(length);
  // Growth is reported for spaces alone: 1000 bytes that became 1200 report 1200.
  if (id == OperationId::InsertSpaces && given > source.size())
    progress->Regrown(static_cast<std::int64_t>(given));
  progress->Finish(id == OperationId::RemoveZeros);
}

std::string JoinLines(std::span<const std::string> lines, std::string_view separator) {
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The separator stands only between lines: "A" and "B" with CR LF give "A\r\nB", with no break
    // at the end. An empty list gives an empty text.
    if (i > 0) joined.append(separator);
    joined.append(lines[i]);
  }
  return joined;
}

}  // namespace stankopis::core
