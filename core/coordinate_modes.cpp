#include "core/coordinate_modes.h"

#include <array>

#include "core/exact_decimal.h"
#include "core/program_words.h"

namespace stankopis::core {

namespace {

int AxisOf(char c) {
  switch (c | 0x20) {
    case 'x':
      return 0;
    case 'y':
      return 1;
    case 'z':
      return 2;
    default:
      return -1;
  }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of a run's leading number: sign, digits, one point, digits.
std::size_t LeadingNumberLength(std::string_view number) {
  std::size_t i = 0;
  if (i < number.size() && number[i] == '-') ++i;
  while (i < number.size() && IsDigit(number[i])) ++i;
  if (i < number.size() && number[i] == '.') {
    ++i;
    while (i < number.size() && IsDigit(number[i])) ++i;
  }
  return i;
}

LineMode FirstMode(std::string_view text) {
  for (std::size_t start = 0;;) {
    const std::size_t end = LineEnd(text, start);
    const LineMode mode = ReadLineCodes(text.substr(start, end - start)).mode;
    if (mode != LineMode::None) return mode;
    if (end >= text.size()) return LineMode::None;
    start = end + 2;
  }
}

class Converter {
 public:
  Converter(std::string_view text, LineMode target) : text_(text), target_(target) {
    out_.reserve(text.size() + text.size() / 16);
  }

  ModeConversion Run(ProgressObserver* progress) {
    if (progress) progress->Begin(static_cast<std::int64_t>(text_.size()));
    LineMode mode = FirstMode(text_);
    if (mode == LineMode::None)
      mode = target_ == LineMode::Absolute ? LineMode::Incremental : LineMode::Absolute;
    ModeConversion result;
    std::int64_t line = 1;
    for (std::size_t start = 0;; ++line) {
      const std::size_t end = LineEnd(text_, start);
      const LineCodes codes = ReadLineCodes(text_.substr(start, end - start));
      if (codes.mode != LineMode::None) mode = codes.mode;
      if (codes.setsPositions) {
        if (result.firstPositionLine == 0) result.firstPositionLine = line;
        FollowLine(start, end, LineMode::Absolute);
        Copy(start, end);
      } else if (mode == target_) {
        FollowLine(start, end, mode);
        Copy(start, end);
      } else {
        RewriteLine(start, end, mode);
      }
      if (end >= text_.size()) break;
      Copy(end, end + 2);
      start = end + 2;
    }
    if (progress && !text_.empty()) progress->At(static_cast<std::int64_t>(text_.size()));
    if (progress) progress->Finish(false);
    result.text = std::move(out_);
    return result;
  }

 private:
  void Copy(std::size_t from, std::size_t to) { out_.append(text_.data() + from, to - from); }

  // The positions after a line that is copied as it stands.
  void FollowLine(std::size_t start, std::size_t end, LineMode mode) {
    for (std::size_t p = start; p < end; ++p) {
      const char c = text_[p];
      if (c == '(' || c == ';') {
        p = CommentEnd(text_, p, end) - 1;
        continue;
      }
      const int axis = AxisOf(c);
      if (axis < 0) continue;
      const AxisWord word = ReadAxisWord(text_, p, end);
      if (HasDigit(word.number)) {
        const Decimal value = ReadDecimal(word.number);
        positions_[axis] = mode == LineMode::Absolute ? value : Sum(positions_[axis], value);
      }
      p = word.end - 1;
    }
  }

  void RewriteLine(std::size_t start, std::size_t end, LineMode mode) {
    std::size_t copied = start;
    for (std::size_t p = start; p < end; ++p) {
      const char c = text_[p];
      if (c == '(' || c == ';') {
        p = CommentEnd(text_, p, end) - 1;
        continue;
      }
      if (c == 'G' || c == 'g') {
        p = RewriteModeWord(p, end, copied) - 1;
        continue;
      }
      const int axis = AxisOf(c);
      if (axis < 0) continue;
      const std::size_t letter = p;
      const AxisWord word = ReadAxisWord(text_, p, end);
      p = word.end - 1;
      if (!HasDigit(word.number)) continue;
      const Decimal value = ReadDecimal(word.number);
      const std::size_t numberLength = LeadingNumberLength(word.number);
      Decimal written;
      if (mode == LineMode::Absolute) {
        written = Difference(value, positions_[axis]);
        positions_[axis] = value;
      } else {
        positions_[axis] = Sum(positions_[axis], value);
        written = positions_[axis];
      }
      // The letter and the blanks behind it stay; a "+" goes with the number.
      std::size_t replaced = word.numberStart;
      if (replaced > letter + 1 && text_[replaced - 1] == '+') --replaced;
      Copy(copied, replaced);
      const std::string_view number = word.number.substr(0, numberLength);
      AppendPlainDecimal(out_, written, number.find('.') != std::string_view::npos);
      copied = word.numberStart + numberLength;
    }
    Copy(copied, end);
  }

  // A G90 or G91 word gets the target's last digit; one past the word.
  std::size_t RewriteModeWord(std::size_t p, std::size_t end, std::size_t& copied) {
    std::size_t q = p + 1;
    while (q < end && text_[q] == ' ') ++q;
    const std::size_t digitsStart = q;
    int code = 0;
    while (q < end && IsDigit(text_[q])) {
      if (code < 1000) code = code * 10 + (text_[q] - '0');
      ++q;
    }
    const std::size_t digitsEnd = q;
    bool whole = true;
    if (q < end && text_[q] == '.') {
      for (++q; q < end && IsDigit(text_[q]); ++q)
        if (text_[q] != '0') whole = false;
    }
    if (digitsEnd > digitsStart && whole && (code == 90 || code == 91)) {
      Copy(copied, digitsEnd - 1);
      out_ += target_ == LineMode::Absolute ? '0' : '1';
      copied = digitsEnd;
    }
    return q > p + 1 ? q : p + 1;
  }

  std::string_view text_;
  LineMode target_;
  std::string out_;
  std::array<Decimal, 3> positions_{};
};

}  // namespace

ModeConversion ConvertToIncremental(std::string_view text, ProgressObserver* progress) {
  return Converter(text, LineMode::Incremental).Run(progress);
}

ModeConversion ConvertToAbsolute(std::string_view text, ProgressObserver* progress) {
  return Converter(text, LineMode::Absolute).Run(progress);
}

}  // namespace stankopis::core
