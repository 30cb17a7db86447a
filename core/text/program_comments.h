#pragma once
// Comments as the scan and the rewriting operations read them: "(" to the
// next ")" or the line's end, ";" to the line's end, where a line ends at
// CR LF (a lone CR or LF is an ordinary character). Operations that leave
// comments alone copy these spans byte for byte.

#include <cstddef>
#include <string_view>

namespace stankopis::core {

// Whether an operation rewrites the text inside comments as well.
enum class InComments { Leave, Change };

inline bool OpensComment(char c) { return c == '(' || c == ';'; }

// Where the inside of a comment, from i in data[0, n), ends: at its ")" when
// it opened with "(" (parenthesis), or at the CR of the CR LF that ends its
// line. Not found when neither stands before n; heldCr then says that the
// last byte is a CR whose LF may begin the next piece, and at is that CR
// (else n). The one reading of the comment rule: every other is built on it.
struct CommentInsideEnd {
  std::size_t at = 0;
  bool found = false;
  bool heldCr = false;
};
CommentInsideEnd FindCommentInsideEnd(const char* data, std::size_t i, std::size_t n, bool parenthesis);

// One past the comment that opens at p ("(" or ";") on a line that ends at
// lineEnd: one past its ")", or lineEnd.
std::size_t CommentEnd(std::string_view text, std::size_t p, std::size_t lineEnd);

// The same where the line's end is not known: one past the ")", or the CR
// of the CR LF that ends the line, or the text's end.
std::size_t CommentEnd(std::string_view text, std::size_t p);

}  // namespace stankopis::core
