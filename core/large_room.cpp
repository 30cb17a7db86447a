#include "core/large_room.h"

#include <algorithm>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace stankopis::core {

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

// Advice only: where the kernel has no large pages, nothing changes.
void AskLargePages(char* data, std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t end = (begin + size) & ~(kLargePage - 1);
  if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace

void ReserveLarge(std::string& text, std::size_t size) {
  if (size <= text.capacity()) return;
  const std::size_t room = std::max(size, 2 * text.capacity());
  if (room < 2 * kLargePage) {
    text.reserve(room);
    return;
  }
  // Advised before the text is copied in, so that the copy touches large pages.
  std::string larger;
  larger.reserve(room);
  AskLargePages(larger.data(), larger.capacity());
  larger.append(text);
  text.swap(larger);
}

}  // namespace stankopis::core
