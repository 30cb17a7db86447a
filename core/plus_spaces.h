#pragma once
// "Убираем +" and "Пробелы": plus signs removed, words of a block separated.

#include <string>
#include <string_view>

#include "core/progress_strip.h"

namespace stankopis::core {

// Every "+" (code 43) removed; the strip is not used.
std::string RemovePlusSigns(std::string_view text);

// A blank put in front of every Latin letter but N/n that does not stand
// first or behind a blank. The strip ends at its full width with the step
// the growing-text walk leaves: full / new length after the last insertion.
// An empty text leaves it untouched.
std::string InsertSpaces(std::string_view text, ProgressStrip& strip);

}  // namespace stankopis::core
