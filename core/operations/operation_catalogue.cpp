#include "core/operations/operation_catalogue.h"

#include "core/conversions/coordinate_modes.h"
#include "core/operations/coordinate_scan.h"
#include "core/operations/line_insertion.h"

namespace stankopis::core {

namespace {

OperationResult Replacing(std::string text) {
  return {OperationResult::Effect::ReplaceResult, std::move(text), {}, {}, {}};
}

OperationResult Nothing(std::string reason) {
  return {OperationResult::Effect::NoResult, {}, std::move(reason), {}, {}};
}

}  // namespace

OperationResult RunRenumbering(std::string_view source, const OperationInputs& inputs,
                               const OperationContext& context) {
  if (source.empty()) return Nothing({});
  return RunStageOf(Operation(OperationId::Renumber), source, inputs, context);
}

InputProblem CheckSearchReplace(const OperationInputs& inputs) {
  if (inputs.searchText.empty()) return {"пустой текст поиска", kSearchText};
  return {};
}

InputProblem CheckLineInsertion(const OperationInputs& inputs) {
  if (inputs.beforeText.empty() && inputs.afterText.empty())
    return {"Необходимо заполнить поля для вставки.", kBeforeText | kAfterText};
  return {};
}

OperationResult RunScaling(std::string_view source, const OperationInputs& inputs,
                           const OperationContext& context) {
  ProgressObserver* const progress = context.progress;
  if (progress) progress->Begin(static_cast<std::int64_t>(source.size()));
  std::vector<std::string> notices;
  const std::unique_ptr<TextStage> stage = Operation(OperationId::Scale).stage({inputs, &notices});
  std::string text;
  text.reserve(source.size() + source.size() / 8 + 16);
  stage->Feed(source, text);
  stage->Finish(text);
  // The walk's searches end by finding nothing, which sets the bar to 0.
  if (progress) progress->At(0);
  if (progress) progress->Finish(true);
  OperationResult result = Replacing(std::move(text));
  if (!notices.empty()) result.notice = notices.front();
  return result;
}

OperationResult RunSumCheck(std::string_view source, const OperationInputs& inputs,
                            const OperationContext& context) {
  ProgressObserver* const progress = context.progress;
  if (progress) progress->Begin(static_cast<std::int64_t>(source.size()));
  ScanSums ownSums;
  ScanSums& sums = context.sums != nullptr ? *context.sums : ownSums;
  const std::unique_ptr<TextStage> stage =
      Operation(OperationId::SumCheck).stage({inputs, nullptr, nullptr, &sums});
  std::string text, gathered;
  text.reserve(source.size() / 2 + 256);
  stage->Feed(source, text);
  // The stage gives the report ahead of the listing; the window shows the
  // report in a message and appends only the listing, so the report is
  // passed over as it comes rather than cut from the front of the listing.
  std::vector<std::string> reportLines;
  std::size_t reportLeft = 0;
  stage->FinishGiving(gathered, [&](std::string_view piece) {
    if (reportLines.empty()) {
      reportLines = SumReportLines(sums);
      for (const std::string& line : reportLines) reportLeft += line.size() + 2;
    }
    const std::size_t passed = std::min(reportLeft, piece.size());
    reportLeft -= passed;
    text.append(piece.substr(passed));
    return true;
  });
  if (reportLines.empty()) reportLines = SumReportLines(sums);
  if (progress && !source.empty()) progress->At(static_cast<std::int64_t>(source.size()));
  if (progress) progress->Finish(false);
  return {OperationResult::Effect::AppendToResult, std::move(text), {}, std::move(reportLines), {}};
}

namespace {

// The conversion's stage over the whole source, or its refusal; the strip
// walks the source once.
OperationResult Converted(OperationId id, std::string_view source, const OperationInputs& inputs,
                          const OperationContext& context) {
  ProgressObserver* const progress = context.progress;
  if (progress) progress->Begin(static_cast<std::int64_t>(source.size()));
  std::vector<std::string> notices;
  std::string refusal;
  const std::unique_ptr<TextStage> stage = Operation(id).stage({inputs, &notices, &refusal});
  std::string text;
  // Positions are often longer than the increments they replace.
  text.reserve(source.size() + source.size() / 2);
  stage->Feed(source, text);
  stage->Finish(text);
  if (progress && !source.empty()) progress->At(static_cast<std::int64_t>(source.size()));
  if (progress) progress->Finish(false);
  if (!refusal.empty()) return Nothing(std::move(refusal));
  OperationResult result = Replacing(std::move(text));
  for (const std::string& notice : notices)
    result.notice.append(result.notice.empty() ? "" : "\n").append(notice);
  return result;
}

}  // namespace

OperationResult RunToIncremental(std::string_view source, const OperationInputs& inputs,
                                 const OperationContext& context) {
  return Converted(OperationId::ToIncremental, source, inputs, context);
}

OperationResult RunToAbsolute(std::string_view source, const OperationInputs& inputs,
                              const OperationContext& context) {
  return Converted(OperationId::ToAbsolute, source, inputs, context);
}

const OperationEntry& Operation(OperationId id) {
  for (const OperationEntry& entry : kOperations) {
    if (entry.id == id) return entry;
  }
  // Every id has an entry; the catalogue test walks them all.
  __builtin_unreachable();
}

OperationResult RunOperation(OperationId id, std::string_view source, const OperationInputs& inputs,
                             const OperationContext& context) {
  const OperationEntry& entry = Operation(id);
  if (entry.check != nullptr) {
    if (InputProblem problem = entry.check(inputs)) return Nothing(std::move(problem.message));
  }
  return entry.run(source, inputs, context);
}

bool ConvertsModes(const OperationEntry& entry) {
  return entry.id == OperationId::ToIncremental || entry.id == OperationId::ToAbsolute;
}

namespace {

// Where the walks of a whole-text run leave the strip: they report nothing on
// the way, so only their ends show. sourceLines counts the lines the source
// is cut into, for a walk over them.
void MoveStrip(StripMove move, std::int64_t sourceBytes, bool cutAlready, std::int64_t sourceLines,
               ProgressObserver& progress) {
  switch (move) {
    case StripMove::Still:
    case StripMove::OwnWalk:
      return;
    case StripMove::Bytes:
    case StripMove::BytesRedrawn:
      if (sourceBytes == 0) return;
      progress.Begin(sourceBytes);
      progress.Finish(move == StripMove::BytesRedrawn);
      return;
    case StripMove::BytesThenLines:
      if (sourceLines == 0) return;
      if (!cutAlready) {
        progress.Begin(sourceBytes);
        progress.At(sourceBytes);
        progress.Finish(false);
      }
      progress.Begin(sourceLines);
      progress.At(sourceLines);
      progress.Finish(false);
      return;
  }
}

}  // namespace

OperationResult RunStageOf(const OperationEntry& entry, std::string_view source,
                           const OperationInputs& inputs, const OperationContext& context) {
  const std::unique_ptr<TextStage> stage = entry.stage({inputs, nullptr});
  std::string text;
  const auto sourceBytes = static_cast<std::int64_t>(source.size());
  std::int64_t sourceLines = 0;
  if (inputs.insertionLines != nullptr && entry.strip == StripMove::BytesThenLines) {
    // The lines the window cut, joined back into the source they were cut
    // from: one piece goes faster than a piece a line.
    const std::vector<std::string>& lines = *inputs.insertionLines;
    std::string joined = JoinLines(lines, "\r\n");
    // An empty last line was cut from a CR LF at the very end.
    if (!lines.empty() && lines.back().empty()) joined.append("\r\n");
    text.reserve(joined.size());
    stage->Feed(joined, text);
    sourceLines = static_cast<std::int64_t>(lines.size());
  } else {
    text.reserve(source.size());
    stage->Feed(source, text);
    if (entry.strip == StripMove::BytesThenLines)
      sourceLines = static_cast<std::int64_t>(CountInsertionLines(source));
  }
  stage->Finish(text);
  if (context.progress != nullptr)
    MoveStrip(entry.strip, sourceBytes, inputs.insertionLines != nullptr, sourceLines, *context.progress);
  return Replacing(std::move(text));
}

std::unique_ptr<TextStage> LineByLineStage(OperationId id, InComments inComments) {
  const OperationEntry& entry = Operation(id);
  if ((entry.inputs & ~kInComments) != kNoInputs || entry.strip == StripMove::OwnWalk) return nullptr;
  OperationInputs inputs;
  inputs.inComments = inComments;
  return entry.stage({inputs, nullptr});
}

void RunInPieces(OperationId id, std::string_view source, const std::function<void(std::string_view)>& take,
                 ProgressObserver* progress, InComments inComments) {
  const std::unique_ptr<TextStage> stage = LineByLineStage(id, inComments);
  if (stage == nullptr || source.empty()) return;
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  std::string out;
  for (std::size_t start = 0; start < source.size(); start += kPiece) {
    out.clear();
    stage->Feed(source.substr(start, kPiece), out);
    if (!out.empty()) take(out);
  }
  out.clear();
  stage->Finish(out);
  if (!out.empty()) take(out);
  if (progress != nullptr)
    MoveStrip(Operation(id).strip, static_cast<std::int64_t>(source.size()), false, 0, *progress);
}

std::string JoinLines(std::span<const std::string> lines, std::string_view separator) {
  std::size_t size = 0;
  for (const std::string& line : lines) size += line.size() + separator.size();
  std::string joined;
  joined.reserve(size + 2);  // and a CR LF the caller may add
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) joined.append(separator);
    joined.append(lines[i]);
  }
  return joined;
}

}  // namespace stankopis::core
