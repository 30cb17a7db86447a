#pragma once
// Numbers as a person types them into the divisor box and the viewer's
// offset boxes: read when the box is left or its value is used, never at
// every key.

#include <optional>
#include <string>
#include <string_view>

namespace stankopis::ui {

// The plain decimal a typed text stands for: blanks around it are dropped,
// a comma is read as the decimal point, one "-" or "+" may lead, then digits
// with at most one point and at least one digit. Leading zeros, trailing
// fraction zeros and a trailing point go ("0.50" is ".5", "-0" is "0"), and
// every digit typed stays. Nothing when the text is no such number ("abc",
// "1.2.3", "5x", "1e3").
std::optional<std::string> ParseTypedNumber(std::string_view typed);

// The divisor box's text as scaling takes it: the number without its sign,
// and an empty box as 0 (which divides by 100).
std::optional<std::string> ParseDivisorText(std::string_view typed);

}  // namespace stankopis::ui
