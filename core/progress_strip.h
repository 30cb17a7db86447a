#pragma once
// The width of the progress bar, as the walks of the operations move it.
// Walks process no window events, so only the state a walk leaves behind is
// ever seen; operations may report their position as often as they like.

#include <cstdint>

namespace stankopis::core {

class ProgressStrip {
 public:
  static constexpr float kInitialWidth = 4755.0f;

  explicit ProgressStrip(float width = kInitialWidth) : width_(width) {}

  float Width() const { return width_; }
  void SetWidth(float width) { width_ = width; }

  // The shared pattern: step = width / length (single), full = WholeNumber(width),
  // width becomes 0. A length of 0 gives a step of 0.
  void Begin(std::int64_t length);
  // Width = step x position, in single precision.
  void At(std::int64_t position) {
    width_ = static_cast<float>(static_cast<double>(step_) * static_cast<double>(position));
  }
  void SetStep(float step) { step_ = step; }
  float Step() const { return step_; }
  std::int32_t Full() const { return full_; }
  // Width becomes the saved whole width; redraw asks the window to paint the
  // strip at once.
  void Finish(bool redraw = false);

  int RedrawRequests() const { return redraws_; }

 private:
  float width_;
  float step_ = 0.0f;
  std::int32_t full_ = 0;
  int redraws_ = 0;
};

}  // namespace stankopis::core
