#pragma once
// "Убираем +" and "Пробелы": plus signs removed, words of a block separated.

#include <string>
#include <string_view>

#include "core/progress_observer.h"

namespace stankopis::core {

// Every "+" (code 43) removed; no progress is reported.
std::string RemovePlusSigns(std::string_view text);

// A blank put in front of every Latin letter but N/n that does not stand
// first or behind a blank. The walk over the bytes ends as the growing-text
// walk leaves it: when blanks went in, the text regrown to its new length,
// then finished without redraw. An empty text reports nothing.
std::string InsertSpaces(std::string_view text, ProgressObserver* progress = nullptr);

}  // namespace stankopis::core
