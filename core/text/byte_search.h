#pragma once
// Finding one of two bytes 16 at a time with SSE2 where the processor has it:
// the search under the comment rule and the stages' line and bracket searches.

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace stankopis::core {

// The first of the two bytes at or after i; n when neither is there.
inline std::size_t FindEither(const char* data, std::size_t i, std::size_t n, char a, char b) {
#if defined(__SSE2__)
  const __m128i wantA = _mm_set1_epi8(a), wantB = _mm_set1_epi8(b);
  for (; i + 16 <= n; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const int mask =
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, wantA), _mm_cmpeq_epi8(block, wantB)));
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  for (; i < n; ++i) {
    if (data[i] == a || data[i] == b) return i;
  }
  return n;
}

}  // namespace stankopis::core
