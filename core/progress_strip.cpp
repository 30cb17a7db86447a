/*
 * Begin saves the current width as a whole number before zeroing it, and Finish restores that
 * value, so Begin comes first.
 */
#include "core/progress_strip.h"

#include "core/number_text.h"

namespace stankopis::core {

void ProgressStrip::Begin(std::int64_t length) {
  step_ = length > 0 ? ToSingle(static_cast<double>(width_) / static_cast<double>(length)) : 0.0f;
  full_ = WholeNumber(width_);
  width_ = 0.0f;
}

void ProgressStrip::Finish(bool redraw) {
  width_ = static_cast<float>(full_);
  if (redraw) ++redraws_;
}

}  // namespace stankopis::core
