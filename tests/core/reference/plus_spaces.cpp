/*
 * Plain versions of two clean-ups, removing plus signs and putting blanks before letters. Each
 * first marks, byte by byte, what lies in comments or bracketed expressions, then copies the text
 * once and consults those marks. The marks have the text's length, so one index serves both.
 */
#include "reference.h"

namespace stankopis::reference {

std::vector<bool> CommentBytes(std::string_view text) {
  std::vector<bool> inside(text.size(), false);
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '(' && text[i] != ';') {
      ++i;
      continue;
    }
    const bool parenthesis = text[i] == '(';
    std::size_t end = i + 1;
    while (end < text.size()) {
      if (parenthesis && text[end] == ')') {
        ++end;
        break;
      }
      // Only CR LF ends an unclosed comment, and its two bytes stay outside; a lone CR or LF is
      // part of the comment.
      if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') break;
      ++end;
    }
    for (std::size_t k = i; k < end; ++k) inside[k] = true;
    i = end;
  }
  return inside;
}

std::vector<bool> ExpressionBytes(std::string_view text) {
  const std::vector<bool> comment = CommentBytes(text);
  std::vector<bool> inside(text.size(), false);
  std::size_t depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool lineEnd = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
    // An unclosed bracket ends with its line, so it cannot reach the next one.
    if (depth > 0 && lineEnd) {
      inside[i] = inside[i + 1] = true;
      depth = 0;
      ++i;
      continue;
    }
    if (depth == 0 && (text[i] != '[' || comment[i])) continue;
    inside[i] = true;
    // Brackets in a comment do not change the depth, though the comment's bytes still count as
    // inside.
    if (comment[i]) continue;
    if (text[i] == '[') ++depth;
    if (text[i] == ']') --depth;
  }
  return inside;
}

namespace {

std::vector<bool> Untouched(std::string_view text, InComments inComments) {
  return inComments == InComments::Leave ? CommentBytes(text) : std::vector<bool>(text.size(), false);
}

}  // namespace

std::string RemovePlusSigns(std::string_view text, InComments inComments) {
  const std::vector<bool> untouched = Untouched(text, inComments);
  const std::vector<bool> expression = ExpressionBytes(text), comment = CommentBytes(text);
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The plus in "X[1+2]" is an operator and stays, while "X+1" becomes "X1". Within a comment,
    // brackets protect nothing: inComments alone decides.
    if (text[i] != '+' || untouched[i] || (expression[i] && !comment[i])) result += text[i];
  }
  return result;
}

std::string InsertSpaces(std::string_view text, InComments inComments) {
  const std::vector<bool> untouched = Untouched(text, inComments);
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto isLetter = [](char b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); };
    const bool first = i == 0 || (i >= 2 && text[i - 2] == '\r' && text[i - 1] == '\n');
    // "G1X5" becomes "G1 X5". Testing first before text[i - 1] keeps the index from going below
    // zero.
    if (isLetter(c) && c != 'N' && c != 'n' && !untouched[i] && !first && text[i - 1] != ' ' &&
        !isLetter(text[i - 1]))
      result += ' ';
    result += c;
  }
  return result;
}

}  // namespace stankopis::reference
