#include "core/text/program_comments.h"

#include <cstring>

namespace stankopis::core {

std::size_t CommentEnd(std::string_view text, std::size_t p, std::size_t lineEnd) {
  if (text[p] != '(') return lineEnd;
  const void* found = std::memchr(text.data() + p + 1, ')', lineEnd - p - 1);
  return found == nullptr ? lineEnd
                          : static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) + 1;
}

std::size_t CommentEnd(std::string_view text, std::size_t p) {
  const bool parenthesis = text[p] == '(';
  const char* const data = text.data();
  const std::size_t n = text.size();
  for (std::size_t q = p + 1; q < n; ++q) {
    if (parenthesis && data[q] == ')') return q + 1;
    if (data[q] == '\r' && q + 1 < n && data[q + 1] == '\n') return q;
  }
  return n;
}

}  // namespace stankopis::core
