#pragma once
// "1/100": every X, Y, Z, I and J value of a program divided by one divisor.

#include <string>
#include <string_view>

#include "core/program_comments.h"
#include "core/progress_observer.h"

namespace stankopis::core {

// The divisor box's text made a trimmed number text of a value of zero or
// more: a minus is dropped, text behind the number cut, an empty text is "0".
std::string NormaliseDivisorText(std::string_view text);

// The same while the user types: digits with one point ("2.", "0.50", ".")
// are kept as typed, so that a fractional divisor can be typed key by key;
// a minus, text behind the number and leading zeros of a whole number go at
// once, as above.
std::string NormaliseTypedDivisorText(std::string_view text);

// What the divisor box and --divisor take as a divisor: a number as
// ReadTypedNumber reads it, its sign dropped (the divisor is its magnitude).
// An empty text is 0, which divides by 100.
struct DivisorReading {
  enum class Status { Number, NotANumber, OutOfRange };
  Status status = Status::Number;
  // For a Number, the text the box shows: plain decimal, no zero before the
  // point, no trailing fraction zeros (".001", "2.5", "0").
  std::string text;
  double value = 0.0;  // DivisorValue(text)
};
DivisorReading ReadDivisorText(std::string_view text);
// UTF-8 messages for the box and the batch tool.
inline constexpr char kDivisorNotANumber[] = "Делитель должен быть числом, например 2.5";
inline constexpr char kDivisorOutOfRange[] =
    "Делитель слишком велик или слишком мал для числа двойной точности";

// The divisor box's value in double precision, so that ".001" multiplies by
// 1000 exactly enough; the caller takes 0 as 100.
double DivisorValue(std::string_view divisorText);

// One number run rewritten: a leading "-" or "+" is kept as its head, the
// value of the rest (its leading number, as TextValue reads it) divided by
// divisor (0 becomes 100 in the caller's variable), with "0" in front when
// the quotient is below 1, in plain decimal without trailing fraction zeros
// (never the exponent form, which no control reads). The divisor is the
// shortest decimal that reads back as the double. A power of ten moves the
// point and keeps every digit; any other divisor gives the quotient rounded
// to max(7, the number's significant digits as written) significant digits,
// ties to even.
std::string DivideNumberText(std::string_view numberText, double& divisor);

// The scaled letters xyzij in either case, each followed by its run of
// "+-0123456789."; the search for a letter resumes one past the character that
// ended its last run, so "XX5" and the second X of "X5X7" are left alone.
// Comments (see program_comments.h) are copied as they stand unless
// inComments is Change. One walk over the text; its end is at position 0
// (every search ends by finding nothing), finished with a redraw.
std::string ScaleCoordinates(std::string_view text, double divisor, ProgressObserver* progress = nullptr,
                             InComments inComments = InComments::Leave);

// The same appended to out. No run or comment reaches past a CR LF, so a text
// cut after its CR LFs gives, part by part, the whole text's result.
void AppendScaledCoordinates(std::string_view text, double& divisor, std::string& out,
                             InComments inComments = InComments::Leave);

}  // namespace stankopis::core
