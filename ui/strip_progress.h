#pragma once
// The width of the progress strip in twips, as the walks of the operations
// report their progress: the strip's arithmetic and its end states.

#include <cstdint>

#include "core/operations/progress_observer.h"

namespace stankopis::ui {

class ProgressStrip : public core::ProgressObserver {
 public:
  static constexpr float kInitialWidth = 4755.0f;

  explicit ProgressStrip(float width = kInitialWidth) : width_(width) {}

  float Width() const { return width_; }
  void SetWidth(float width) { width_ = width; }

  // step = width / length (single), full = the width as a whole number, width
  // becomes 0. A length of 0 gives a step of 0.
  void Begin(std::int64_t length) override;
  // Width = step x position, in single precision.
  void At(std::int64_t position) override;
  // Width becomes the saved whole width; redraw asks the window to paint the
  // strip at once.
  void Finish(bool redraw) override;

  int RedrawRequests() const { return redraws_; }

 private:
  float width_;
  float step_ = 0.0f;
  std::int32_t full_ = 0;
  int redraws_ = 0;
};

}  // namespace stankopis::ui
