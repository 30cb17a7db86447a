#pragma once
// "1/100": every X, Y, Z, I, J, K and R value of a program (or the letters a
// machine profile names) divided by one divisor.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/number_text.h"
#include "core/text/program_comments.h"

namespace stankopis::core {

// What the divisor box and --divisor take as a divisor: a number as
// ReadTypedNumber reads it, its sign dropped (the divisor is its magnitude),
// so the text has no "-" (".001", "2.5", "0"). An empty text is 0, which
// divides by 100.
struct DivisorReading : TypedNumber {
  // A "-" was dropped from a divisor other than 0, which the user is told.
  bool signDropped = false;
};
DivisorReading ReadDivisorText(std::string_view text);
// "Знак делителя не учитывается: деление на 5" (UTF-8) for a reading whose
// sign was dropped, else empty.
std::string DivisorSignNotice(const DivisorReading& reading);
// UTF-8 messages for the box and the batch tool.
inline constexpr char kDivisorNotANumber[] = "Делитель должен быть числом, например 2.5";
inline constexpr char kDivisorOutOfRange[] =
    "Делитель слишком велик или слишком мал для числа двойной точности";

// The divisor box's value in double precision, so that ".001" multiplies by
// 1000 exactly enough; the caller takes 0 as 100.
double DivisorValue(std::string_view divisorText);

// The address letters scaling divides, in either case: Latin letters, each
// once (others are passed over), as a machine profile names them.
class ScaledLetters {
 public:
  explicit ScaledLetters(std::string_view letters = "XYZIJKR");

  // The bytes of a text that are one of the letters or may open a comment or
  // an expression, found 16 at a time; the last 16 looked at are kept, since
  // the walk goes on from a stop a few bytes further.
  class Stops {
   public:
    Stops(const ScaledLetters& letters, const char* data, std::size_t n)
        : letters_(letters), data_(data), n_(n) {}
    // The first stop at or after k, or n; k never goes back. Inline: most
    // stops are among the 16 bytes looked at last.
    std::size_t Next(std::size_t k) {
      if (k - base_ < 16)
        if (const unsigned ahead = mask_ >> (k - base_); ahead != 0)
          return k + static_cast<std::size_t>(__builtin_ctz(ahead));
      return NextLooking(k);
    }

   private:
    std::size_t NextLooking(std::size_t k);
    unsigned MaskAt(std::size_t k) const;
    const ScaledLetters& letters_;
    const char* data_;
    std::size_t n_;
    std::size_t base_ = ~std::size_t{0} - 32;  // far from any k, so that the first call looks
    unsigned mask_ = 0;
  };

 private:
  static constexpr int kLanes = 8;
  std::array<bool, 256> table_{};
  std::array<char, 26> lowers_{};
  int count_ = 0;
  // The first eight letters, each repeated over a block of 16 bytes.
  alignas(16) std::array<std::array<char, 16>, kLanes> lanes_{};
};

// Each scaled letter followed, behind any blanks (which stay), by its run of
// "+-0123456789.", the run rewritten: a leading "-" or "+" is kept as its
// head, the value of the rest (its leading number: a sign, digits, one
// point) divided by divisor (0 becomes 100 in the caller's variable), with
// "0" in front when the quotient is below 1, in plain decimal without
// trailing fraction zeros (never the exponent form, which no control reads).
// The divisor is the shortest decimal that reads back as the double. A power
// of ten moves the point and keeps every digit; any other divisor gives the
// quotient rounded to max(7, the number's significant digits as written)
// significant digits, ties to even. The search for a letter resumes one past the character
// that ended its last run, so "XX5" and the second X of "X5X7" are left
// alone. No letter of an expression (from a "[" outside comments to its
// matching "]", or its line's end) is a word. Comments (see
// program_comments.h) are copied as they stand unless inComments is Change.
// A scaled letter followed by "#" or "[" (a parameter, an expression) is not
// scaled; its line (from 0) goes to unscaledLines, once. The result is
// appended to out. No run, comment or expression reaches past a CR LF, so a
// text cut after its CR LFs gives, part by part, the whole text's result.
void AppendScaledCoordinates(std::string_view text, double& divisor, std::string& out,
                             InComments inComments = InComments::Leave,
                             const ScaledLetters& letters = ScaledLetters(),
                             std::vector<std::int64_t>* unscaledLines = nullptr);

// What the window and the batch tool say of the lines (from 0) whose axis
// words could not be scaled; empty when there are none. UTF-8.
std::string UnscaledLinesNotice(const std::vector<std::int64_t>& lines);

}  // namespace stankopis::core
