/*
 * Finds where a comment stops in one search, FindCommentInsideEnd, from which both CommentEnd
 * overloads make the place to read on from; when nothing is found, that is the end they were
 * bounded by.
 */
#include "core/text/program_comments.h"

#include "core/text/byte_search.h"

namespace stankopis::core {

CommentInsideEnd FindCommentInsideEnd(const char* data, std::size_t i, std::size_t n, bool parenthesis) {
  for (;;) {
    // A comment may be long: its end is searched for 16 bytes at a time.
    const std::size_t at = FindEither(data, i, n, parenthesis ? ')' : '\r', '\r');
    if (at == n) return {n, false, false};
    if (data[at] == ')') return {at, true, false};
    // Without the next byte this CR cannot be told from a lone one, so it is reported, not
    // decided.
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
