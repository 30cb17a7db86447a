#include "core/coordinate_modes.h"

#include <array>
#include <vector>

#include "core/exact_decimal.h"
#include "core/program_words.h"

namespace stankopis::core {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// What a byte starts on a line: nothing, a comment, a G word, or an X, Y or Z word.
enum ByteClass : unsigned char { kPlain, kComment, kGWord, kAxisX, kAxisY, kAxisZ };

constexpr std::array<unsigned char, 256> MakeByteClasses() {
  std::array<unsigned char, 256> classes{};
  classes['('] = classes[';'] = kComment;
  classes['G'] = classes['g'] = kGWord;
  classes['X'] = classes['x'] = kAxisX;
  classes['Y'] = classes['y'] = kAxisY;
  classes['Z'] = classes['z'] = kAxisZ;
  return classes;
}
constexpr auto kByteClasses = MakeByteClasses();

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

// An X, Y or Z word, or the last digit of a G90 or G91, in order on its line.
struct LineEvent {
  int axis;  // 0 to 2; -1 for a mode word
  std::size_t letter;
  AxisWord word;
};

class Converter {
 public:
  Converter(std::string_view text, LineMode target) : text_(text), target_(target) {
    // Positions are often longer than the increments they replace; growing
    // the result on the way would copy it.
    out_.reserve(text.size() + text.size() / 2);
  }

  ModeConversion Run(ProgressObserver* progress) {
    if (progress) progress->Begin(static_cast<std::int64_t>(text_.size()));
    // Until the first mode word the program is taken to be in the other
    // mode; a first word of the target mode has those lines done again.
    const LineMode other = target_ == LineMode::Absolute ? LineMode::Incremental : LineMode::Absolute;
    LineMode mode = other;
    bool modeSeen = false;
    ModeConversion result;
    std::int64_t line = 1;
    for (std::size_t start = 0;; ++line) {
      const std::size_t end = LineEnd(text_, start);
      LineCodes codes = Collect(start, end);
      if (codes.mode != LineMode::None) {
        if (!modeSeen && codes.mode != other) {
          RedoAsTarget(start);
          codes = Collect(start, end);
        }
        modeSeen = true;
        mode = codes.mode;
      }
      if (codes.setsPositions) {
        if (result.firstPositionLine == 0) result.firstPositionLine = line;
        FollowLine(LineMode::Absolute);
        Copy(start, end);
      } else if (mode == target_) {
        FollowLine(mode);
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

  // The lines before `until`, which stand in the target mode: copied, and their positions followed.
  void RedoAsTarget(std::size_t until) {
    out_.assign(text_.data(), until);
    positions_ = {};
    for (std::size_t start = 0; start < until;) {
      const std::size_t end = LineEnd(text_, start);
      const LineCodes codes = Collect(start, end);
      FollowLine(codes.setsPositions ? LineMode::Absolute : target_);
      start = end + 2;
    }
  }

  // The line's words and codes, outside comments.
  LineCodes Collect(std::size_t start, std::size_t end) {
    events_.clear();
    LineCodes codes;
    const std::string_view line = text_.substr(0, end);
    for (std::size_t p = start; p < end; ++p) {
      const unsigned char kind = kByteClasses[static_cast<unsigned char>(text_[p])];
      if (kind == kPlain) continue;
      if (kind == kComment) {
        p = CommentEnd(text_, p, end) - 1;
      } else if (kind == kGWord) {
        std::size_t q = p + 1;
        const int code = ReadGCode(line, q);
        ApplyGCode(code, codes);
        if (code == 90 || code == 91) {
          std::size_t digit = p + 1;
          while (text_[digit] == ' ') ++digit;
          while (digit + 1 < end && IsDigit(text_[digit + 1])) ++digit;
          events_.push_back({-1, digit, {}});
        }
        p = q - 1;
      } else {
        const AxisWord word = ReadAxisWord(text_, p, end);
        events_.push_back({kind - kAxisX, p, word});
        p = word.end - 1;
      }
    }
    return codes;
  }

  // The positions after a line that is copied as it stands.
  void FollowLine(LineMode mode) {
    for (const LineEvent& event : events_) {
      if (event.axis < 0 || !HasDigit(event.word.number)) continue;
      const Decimal value = ReadDecimal(event.word.number);
      Decimal& position = positions_[static_cast<std::size_t>(event.axis)];
      position = mode == LineMode::Absolute ? value : Sum(position, value);
    }
  }

  void RewriteLine(std::size_t start, std::size_t end, LineMode mode) {
    std::size_t copied = start;
    for (const LineEvent& event : events_) {
      if (event.axis < 0) {
        // A G90 or G91 takes the target's last digit.
        Copy(copied, event.letter);
        out_ += target_ == LineMode::Absolute ? '0' : '1';
        copied = event.letter + 1;
        continue;
      }
      const AxisWord& word = event.word;
      if (!HasDigit(word.number)) continue;
      const Decimal value = ReadDecimal(word.number);
      Decimal& position = positions_[static_cast<std::size_t>(event.axis)];
      Decimal written;
      if (mode == LineMode::Absolute) {
        written = Difference(value, position);
        position = value;
      } else {
        position = Sum(position, value);
        written = position;
      }
      // The letter and the blanks behind it stay; a "+" goes with the number.
      std::size_t replaced = word.numberStart;
      if (replaced > event.letter + 1 && text_[replaced - 1] == '+') --replaced;
      Copy(copied, replaced);
      const std::size_t numberLength = LeadingNumberLength(word.number);
      const std::string_view number = word.number.substr(0, numberLength);
      AppendPlainDecimal(out_, written, number.find('.') != std::string_view::npos);
      copied = word.numberStart + numberLength;
    }
    Copy(copied, end);
  }

  std::string_view text_;
  LineMode target_;
  std::string out_;
  std::vector<LineEvent> events_;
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
