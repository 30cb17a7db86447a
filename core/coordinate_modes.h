#pragma once
// Rewriting a program between absolute (G90) and incremental (G91)
// coordinates, exactly in decimal. Lines are CR LF-ended; the mode is modal
// and read as the sum check reads it.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/progress_observer.h"

namespace stankopis::core {

struct ModeConversion {
  std::string text;
  // The first line (from 1) with G28, G30, G53 or G92, copied as it stands,
  // whose words set the positions after it; 0 when there is none.
  std::int64_t firstPositionLine = 0;
};

// Lines already in the target mode are copied byte for byte; in the others a
// G90 or G91 word gets the target's last digit and each X, Y, Z number is
// rewritten (a "+" and trailing fraction zeros dropped, a point kept where
// the word had one). The program starts in its first mode word's mode, or in
// the mode other than the target when it has none.
ModeConversion ConvertToIncremental(std::string_view text, ProgressObserver* progress = nullptr);
ModeConversion ConvertToAbsolute(std::string_view text, ProgressObserver* progress = nullptr);

}  // namespace stankopis::core
