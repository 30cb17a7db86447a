/*
 * Computes the sum check one line at a time. SumCheck cuts the text at CR LF and feeds each line
 * to PlainSumCheck, whose Line reads the mode first, then passes axis words to Word and lets
 * Record write at most one listing row. Mode, sums and the open-block state carry over from line
 * to line, so lines must come in program order and Finish last.
 */
#include <array>
#include <string>

#include "core/text/number_text.h"
#include "core/text/program_words.h"
#include "reference.h"

namespace stankopis::reference {

namespace {

// The rules of the sum check over one line and the state it carries on.
class PlainSumCheck {
 public:
  explicit PlainSumCheck(std::string_view text) : numbered_(HasN(text)) {}

  void Line(std::string_view line) {
    const core::LineCodes codes = core::ReadLineCodes(line);
    // The mode is taken from the whole line before its words are read, so in "X5 G90 X7" X5 is
    // absolute already.
    if (codes.mode != core::LineMode::None) absolute_ = codes.mode == core::LineMode::Absolute;
    for (std::size_t p = 0; p < line.size();) {
      const char c = line[p];
      if (core::OpensComment(c)) {
        p = core::CommentEnd(line, p, line.size());
      } else if (const int axis = AxisOf(c); axis >= 0) {
        const core::AxisWord word = core::ReadAxisWord(line, p, line.size());
        Word(static_cast<std::size_t>(axis), word.number, codes.setsOrigin);
        p = word.end;
      } else {
        if (c == 'N') {
          // An N drops the words before it from the row, though they stay in sums and counts: "X1
          // N2 Y3" lists X as 0.
          has_ = {};
          inBlocks_ = hasN_ = true;
        }
        ++p;
      }
    }
    Record();
    has_ = {};
    hasN_ = false;
  }

  SumCheckResult Finish() {
    result_.sums.countX = Saturated(counts_[0]);
    result_.sums.countY = Saturated(counts_[1]);
    result_.sums.countZ = Saturated(counts_[2]);
    result_.sums.absoluteBlocks = absoluteBlocks_;
    return result_;
  }

 private:
  static int AxisOf(char c) {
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
  static std::int32_t Saturated(std::int64_t count) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(count, INT32_MAX));
  }
  // Whether an N stands outside comments: the blocks then start at the first.
  static bool HasN(std::string_view text) {
    const std::vector<bool> comment = CommentBytes(text);
    for (std::size_t p = 0; p < text.size(); ++p)
      if (text[p] == 'N' && !comment[p]) return true;
    return false;
  }

  void Word(std::size_t axis, std::string_view number, bool setsOrigin) {
    std::array<core::DecimalSum*, 3> sums{&result_.sums.sumX, &result_.sums.sumY, &result_.sums.sumZ};
    core::DecimalSum& sum = *sums[axis];
    const double value = core::TextValue(number);
    float increment = 0.0f;
    if (setsOrigin) {
      if (core::HasDigit(number)) {
        const core::Decimal target = core::ReadDecimal(number);
        // The sum jumps here without a move, so the jump is gathered in renamed: from X1, G92 X5
        // adds 4, and a later X7 has moved 7 - 4 = 3.
        result_.sums.renamed[axis] = core::Sum(result_.sums.renamed[axis], core::Difference(target, sum));
        static_cast<core::Decimal&>(sum) = target;
      }
    } else if (!absolute_) {
      increment = core::ToSingle(value);
      sum.Add(number, value);
    } else if (core::HasDigit(number)) {
      const core::Decimal target = core::ReadDecimal(number);
      increment = core::ToSingle(core::Difference(target, sum).Value());
      // Only the Decimal base is assigned; fields that DecimalSum adds to it keep their values.
      static_cast<core::Decimal&>(sum) = target;
    }
    ++counts_[axis];
    last_[axis] = increment;
    has_[axis] = true;
  }

  void Record() {
    const bool hasWord = has_[0] || has_[1] || has_[2];
    if (numbered_) {
      // With an N somewhere in the program, lines before the first one reach the sums but not the
      // listing.
      if (!inBlocks_) return;
      if (!hasWord && !hasN_) {
        // A line with neither word nor N closes the blocks until the next N.
        inBlocks_ = false;
        return;
      }
    } else if (!hasWord) {
      return;
    }
    for (std::size_t a = 0; a < 3; ++a) {
      result_.listing += a == 0 ? "X" : a == 1 ? ",Y" : ",Z";
      // Of several words for one axis the last one's increment is listed; an axis without a word
      // gives 0.
      result_.listing += core::NumberText(has_[a] ? last_[a] : 0.0f);
    }
    result_.listing += "\r\n";
    if (absolute_) ++absoluteBlocks_;
  }

  SumCheckResult result_;
  const bool numbered_;
  bool inBlocks_ = false, hasN_ = false, absolute_ = false;
  std::array<bool, 3> has_{};
  std::array<float, 3> last_{};
  std::array<std::int64_t, 3> counts_{};
  std::int64_t absoluteBlocks_ = 0;
};

}  // namespace

SumCheckResult SumCheck(std::string_view text) {
  PlainSumCheck check(text);
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find("\r\n", start);
    check.Line(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 2;
  }
  return check.Finish();
}

}  // namespace stankopis::reference
