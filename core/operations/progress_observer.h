#pragma once
// How far a walk over a text has got, in the walk's own units (bytes or
// lines), for whoever shows it. Walks process no window events, so only the
// state a walk leaves behind is ever seen; a walk may report as often as it
// likes. Every walk takes an optional observer: nullptr when no one watches.

#include <cstdint>

namespace stankopis::core {

class ProgressObserver {
 public:
  virtual ~ProgressObserver() = default;
  // A walk over length units begins (length may be 0).
  virtual void Begin(std::int64_t length) = 0;
  // The walk has reached position.
  virtual void At(std::int64_t position) = 0;
  // The walk is done; redraw asks that its end be shown at once.
  virtual void Finish(bool redraw) = 0;
};

}  // namespace stankopis::core
