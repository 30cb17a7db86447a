#pragma once
// An observer that writes down what a walk reports, to hold walks to the
// events the window's strip turns into widths.

#include <cstdint>
#include <string>

#include "core/operations/progress_observer.h"

namespace stankopis::core::testing {

class ProgressRecorder : public ProgressObserver {
 public:
  void Begin(std::int64_t length) override {
    Add("Begin " + std::to_string(length));
    length_ = length;
  }
  void At(std::int64_t position) override { Add("At " + std::to_string(position)); }
  void Finish(bool redraw) override { Add(redraw ? "Finish redraw" : "Finish"); }

  // "Begin 8, At 8, Finish redraw"; "" when nothing was reported.
  const std::string& Log() const { return log_; }
  // The length of the last Begin: what the strip's step is made of.
  std::int64_t Length() const { return length_; }

 private:
  void Add(const std::string& event) { log_.append(log_.empty() ? "" : ", ").append(event); }
  std::string log_;
  std::int64_t length_ = -1;
};

}  // namespace stankopis::core::testing
