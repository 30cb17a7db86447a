/*
 * Turns the positions of a walk into a bar width in twips.
 */
#include "ui/strip_progress.h"

#include "core/text/number_text.h"

namespace stankopis::ui {

void ProgressStrip::Begin(std::int64_t length) {
  // Must read width_ before it is zeroed: 4755 over a length of 100 steps by 47.55, so position 50
  // gives about 2377.5.
  step_ = length > 0 ? core::ToSingle(static_cast<double>(width_) / static_cast<double>(length)) : 0.0f;
  full_ = core::WholeNumber(width_);
  width_ = 0.0f;
}

void ProgressStrip::At(std::int64_t position) {
  width_ = static_cast<float>(static_cast<double>(step_) * static_cast<double>(position));
}

void ProgressStrip::Finish(bool redraw) {
  width_ = static_cast<float>(full_);
  if (redraw) ++redraws_;
}

}  // namespace stankopis::ui
