#pragma once
// "Вставка": given lines put before and after the blocks ticked in a list.
// Each ticked line i (1-based) gets "N<i-1> " + before on a line of its own
// in front of it and "N<i-1> " + after behind it; lines are joined by CR LF
// with none behind the last, and an empty text adds no line.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/operations/progress_observer.h"

namespace stankopis::core {

// The lines the panel lists: split at CR LF only (a lone CR or LF is an
// ordinary character); empty lines inside the text stay, a text ending with
// CR LF gives no empty last line. The walk goes over the characters; an empty
// text reports nothing.
std::vector<std::string> SplitInsertionLines(std::string_view text, ProgressObserver* progress = nullptr);

// How many lines SplitInsertionLines cuts the text into.
std::size_t CountInsertionLines(std::string_view text);

}  // namespace stankopis::core
