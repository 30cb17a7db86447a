#pragma once
// Which lines of a result are not in the source, for the marks in the result
// pane's margin. Lines end at CR LF, a lone CR or a lone LF, as the panes
// count them; an empty line after the last break is not counted.

#include <QColor>
#include <QString>
#include <string_view>
#include <vector>

namespace stankopis::core {
struct LineComparison;
}

namespace stankopis::ui {

// What a mark in a pane's margin says of its line.
enum class LineMark : char {
  Changed,    // differs from the line it faces (or is new in a result)
  OnlyLeft,   // a comparison's line that only the left program has
  OnlyRight,  // and one that only the right program has
};
// The mark's colour, the same in the margins and in the legend.
QColor MarkColour(LineMark mark);

enum class ResultKind {
  // Line i of the result came from line i of the source.
  LineKeeping,
  // The source's lines in order with lines put between them.
  Insertion,
  // Added behind what the pane held (the scan's listing): nothing to mark.
  Appended,
};

struct ChangedLines {
  std::vector<long> lines;      // 0-based lines of the result
  std::vector<LineMark> marks;  // one for each line, or none when all are Changed
  long resultLines = 0;
};

// Linear in the texts' length: line-keeping results compare line by line,
// insertions walk both texts once, taking a result line as the next source
// line whenever it equals it.
ChangedLines FindChangedLines(std::string_view source, std::string_view result, ResultKind kind);

// "Изменено строк: N из M"
QString ChangedLinesText(const ChangedLines& changed);

// The marks of both panes for a comparison: the lines of a difference paired
// as changed, the rest of the longer side only on that side.
struct ComparisonMarks {
  ChangedLines left, right;
};
ComparisonMarks MarksOfComparison(const core::LineComparison& comparison);

// "Различий: K (строк: слева L, справа R)"
QString ComparisonText(const core::LineComparison& comparison);

}  // namespace stankopis::ui
