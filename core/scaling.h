#pragma once
// "1/100": every X, Y, Z, I and J value of a program divided by one divisor.

#include <string>
#include <string_view>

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

// The divisor box's value in double precision, so that ".001" multiplies by
// 1000 exactly enough; the caller takes 0 as 100.
double DivisorValue(std::string_view divisorText);

// One number run rewritten: a leading "-" or "+" is kept as its head, the
// value of the rest divided by divisor (0 becomes 100 in the caller's
// variable) in single precision, written in plain decimal with up to 7
// significant digits (never the exponent form, which no control reads), with
// "0" in front when the quotient is below 1. Quotients beyond the single range
// are written as +-FLT_MAX.
std::string DivideNumberText(std::string_view numberText, double& divisor);

// The scaled letters xyzij in either case, each followed by its run of
// "+-0123456789."; the search for a letter resumes one past the character that
// ended its last run, so "XX5" and the second X of "X5X7" are left alone.
// One walk over the text; its end is at position 0 (every search ends
// by finding nothing), finished with a redraw.
std::string ScaleCoordinates(std::string_view text, double divisor, ProgressObserver* progress = nullptr);

// The same appended to out. No run reaches past a line feed, so a text cut
// after its line feeds gives, part by part, the whole text's result.
void AppendScaledCoordinates(std::string_view text, double& divisor, std::string& out);

}  // namespace stankopis::core
