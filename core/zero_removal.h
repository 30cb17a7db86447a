#pragma once
// "Убираем нули": insignificant zeros stripped from the digit runs of a program.

#include <string>
#include <string_view>

#include "core/progress_observer.h"

namespace stankopis::core {

// A run behind "." keeps its digits up to the last non-zero one (at least one
// digit); a run behind the first digit of an M or G code is copied unchanged;
// any other run loses its leading zeros ("0" when nothing else is left).
// The walk over the bytes finishes with a redraw request; an empty text
// reports nothing.
std::string RemoveZeros(std::string_view text, ProgressObserver* progress = nullptr);

}  // namespace stankopis::core
