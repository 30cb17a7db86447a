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

// One past the comment that opens at p ("(" or ";") on a line that ends at
// lineEnd: one past its ")", or lineEnd.
std::size_t CommentEnd(std::string_view text, std::size_t p, std::size_t lineEnd);

// The same where the line's end is not known: one past the ")", or the CR
// of the CR LF that ends the line, or the text's end.
std::size_t CommentEnd(std::string_view text, std::size_t p);

}  // namespace stankopis::core
