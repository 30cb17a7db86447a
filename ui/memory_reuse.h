#pragma once

namespace stankopis::ui {

// Large buffers (a program's text, a result) are taken from and given back
// to the heap instead of being mapped afresh each time: every fresh page of
// a 40 MB text costs a page fault, which made each click cost more per byte
// the larger the program. Call once at start.
void ReuseLargeAllocations();

}  // namespace stankopis::ui
