/*
 * Finds which lines of two texts differ and supplies the wording and colours for showing them.
 * FindChangedLines reads a source and a result side by side through two LineReaders and records
 * result lines by number, counted from zero. MarksOfComparison starts from a finished comparison
 * instead and fills one ChangedLines for each side, adding a mark for each line. The functions
 * share no state, and the views passed in must stay valid during the call.
 */
#include "ui/changed_lines.h"

#include <algorithm>
#include <cstring>

#include "core/compare/line_compare.h"

namespace stankopis::ui {

namespace {

// Lines one at a time, without their breaks. The next CR and the next LF
// are each found by memchr and kept until passed, so the text is searched
// once for each.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text), nextCr_(Find('\r')), nextLf_(Find('\n')) {}

  bool Next(std::string_view& line) {
    // A break at the very end opens no further line: "a\n" gives one line, and an empty text gives
    // none.
    if (position_ >= text_.size()) return false;
    if (nextCr_ < position_) nextCr_ = Find('\r');
    if (nextLf_ < position_) nextLf_ = Find('\n');
    std::size_t end = std::min(nextCr_, nextLf_);
    line = text_.substr(position_, end - position_);
    // For "a\r\nb" the CR is at 1 and the LF at 2, so the next line starts at 3. A lone CR or LF
    // is stepped over by one.
    if (end < text_.size()) end += end == nextCr_ && nextLf_ == end + 1 ? 2 : 1;
    position_ = end;
    return true;
  }

 private:
  std::size_t Find(char c) const {
    if (position_ >= text_.size()) return text_.size();
    const void* at = std::memchr(text_.data() + position_, c, text_.size() - position_);
    return at ? static_cast<std::size_t>(static_cast<const char*>(at) - text_.data()) : text_.size();
  }

  std::string_view text_;
  // Must stay declared before nextCr_ and nextLf_: their initialisers call Find, which reads it.
  std::size_t position_ = 0;
  std::size_t nextCr_, nextLf_;
};

}  // namespace

ChangedLines FindChangedLines(std::string_view source, std::string_view result, ResultKind kind) {
  ChangedLines changed;
  LineReader sourceLines(source), resultLines(result);
  std::string_view sourceLine, resultLine;
  bool haveSource = sourceLines.Next(sourceLine);
  for (; resultLines.Next(resultLine); ++changed.resultLines) {
    if (kind == ResultKind::Appended) continue;
    const bool same = haveSource && sourceLine == resultLine;
    if (!same) changed.lines.push_back(changed.resultLines);
    // An inserted line leaves the source line waiting for a later result line.
    if (kind == ResultKind::LineKeeping || same) haveSource = haveSource && sourceLines.Next(sourceLine);
  }
  return changed;
}

QString ChangedLinesText(const ChangedLines& changed) {
  return QStringLiteral("Изменено строк: %1 из %2")
      .arg(static_cast<qlonglong>(changed.lines.size()))
      .arg(static_cast<qlonglong>(changed.resultLines));
}

QColor MarkColour(LineMark mark) {
  switch (mark) {
    case LineMark::OnlyLeft:
      return {220, 60, 60};
    case LineMark::OnlyRight:
      return {40, 160, 70};
    case LineMark::Changed:
      break;
  }
  return {230, 140, 30};
}

ComparisonMarks MarksOfComparison(const core::LineComparison& comparison) {
  ComparisonMarks marks;
  marks.left.resultLines = static_cast<long>(comparison.leftLines);
  marks.right.resultLines = static_cast<long>(comparison.rightLines);
  auto mark = [](ChangedLines& side, std::int64_t start, std::int64_t count, std::int64_t paired,
                 LineMark alone) {
    for (std::int64_t i = 0; i < count; ++i) {
      side.lines.push_back(static_cast<long>(start + i));
      side.marks.push_back(i < paired ? LineMark::Changed : alone);
    }
  };
  for (const core::LineDifference& d : comparison.differences) {
    // With three lines on the left and one on the right, the first left line is Changed and the
    // other two are OnlyLeft.
    const std::int64_t paired = std::min(d.leftCount, d.rightCount);
    mark(marks.left, d.leftStart, d.leftCount, paired, LineMark::OnlyLeft);
    mark(marks.right, d.rightStart, d.rightCount, paired, LineMark::OnlyRight);
  }
  return marks;
}

QString ComparisonText(const core::LineComparison& comparison) {
  return QStringLiteral("Различий: %1 (строк: слева %2, справа %3)")
      .arg(static_cast<qlonglong>(comparison.differences.size()))
      .arg(static_cast<qlonglong>(comparison.LeftDifferentLines()))
      .arg(static_cast<qlonglong>(comparison.RightDifferentLines()));
}

}  // namespace stankopis::ui
