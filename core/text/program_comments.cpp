#include "core/text/program_comments.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace stankopis::core {

namespace {

// The first ")" (when wanted) or CR at or after i, or n; 16 bytes at a time,
// since comments may be long.
std::size_t NextCloseOrReturn(const char* data, std::size_t i, std::size_t n, bool parenthesis) {
  const char close = parenthesis ? ')' : '\r';
#if defined(__SSE2__)
  const __m128i wantClose = _mm_set1_epi8(close), cr = _mm_set1_epi8('\r');
  for (; i + 16 <= n; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const int mask =
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, wantClose), _mm_cmpeq_epi8(block, cr)));
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  for (; i < n; ++i)
    if (data[i] == close || data[i] == '\r') return i;
  return n;
}

}  // namespace

CommentInsideEnd FindCommentInsideEnd(const char* data, std::size_t i, std::size_t n, bool parenthesis) {
  for (;;) {
    const std::size_t at = NextCloseOrReturn(data, i, n, parenthesis);
    if (at == n) return {n, false, false};
    if (data[at] == ')') return {at, true, false};
    if (at + 1 == n) return {at, false, true};
    if (data[at + 1] == '\n') return {at, true, false};
    i = at + 1;
  }
}

std::size_t CommentEnd(std::string_view text, std::size_t p, std::size_t lineEnd) {
  const CommentInsideEnd end = FindCommentInsideEnd(text.data(), p + 1, lineEnd, text[p] == '(');
  if (!end.found) return lineEnd;
  return text[end.at] == ')' ? end.at + 1 : end.at;
}

std::size_t CommentEnd(std::string_view text, std::size_t p) {
  const CommentInsideEnd end = FindCommentInsideEnd(text.data(), p + 1, text.size(), text[p] == '(');
  if (!end.found) return text.size();
  return text[end.at] == ')' ? end.at + 1 : end.at;
}

}  // namespace stankopis::core
