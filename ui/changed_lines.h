#pragma once
// Which lines of a result are not in the source, for the marks in the result
// pane's margin. Lines end at CR LF, a lone CR or a lone LF, as the panes
// count them; an empty line after the last break is not counted.

#include <QString>
#include <string_view>
#include <vector>

namespace stankopis::ui {

enum class ResultKind {
  // Line i of the result came from line i of the source.
  LineKeeping,
  // The source's lines in order with lines put between them.
  Insertion,
  // Added behind what the pane held (the scan's listing): nothing to mark.
  Appended,
};

struct ChangedLines {
  std::vector<long> lines;  // 0-based lines of the result
  long resultLines = 0;
};

// Linear in the texts' length: line-keeping results compare line by line,
// insertions walk both texts once, taking a result line as the next source
// line whenever it equals it.
ChangedLines FindChangedLines(std::string_view source, std::string_view result, ResultKind kind);

// "Изменено строк: N из M"
QString ChangedLinesText(const ChangedLines& changed);

}  // namespace stankopis::ui
