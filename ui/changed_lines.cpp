#include "ui/changed_lines.h"

namespace stankopis::ui {

namespace {

// Lines one at a time, without their breaks.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}

  bool Next(std::string_view& line) {
    if (position_ >= text_.size()) return false;
    std::size_t end = position_;
    while (end < text_.size() && text_[end] != '\r' && text_[end] != '\n') ++end;
    line = text_.substr(position_, end - position_);
    if (end < text_.size())
      end += text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n' ? 2 : 1;
    position_ = end;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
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

}  // namespace stankopis::ui
