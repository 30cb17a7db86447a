#include "ui/memory_reuse.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace stankopis::ui {

void ReuseLargeAllocations() {
#if defined(__GLIBC__)
  // glibc maps anything above its threshold (at most 32 MiB by its own
  // adjustment) and unmaps it on free; a fixed, higher threshold keeps such
  // blocks in the heap, and the trim threshold keeps the freed heap for the
  // next operation instead of returning and faulting it in again.
  constexpr int kLimit = 256 << 20;
  mallopt(M_MMAP_THRESHOLD, kLimit);
  mallopt(M_TRIM_THRESHOLD, kLimit);
#endif
}

}  // namespace stankopis::ui
