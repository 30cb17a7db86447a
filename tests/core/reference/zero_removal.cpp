#include "reference.h"

namespace stankopis::reference {

namespace {

inline bool IsDigit(unsigned char c) { return static_cast<unsigned char>(c - '0') < 10; }

inline bool IsCodeLetter(unsigned char c) { return c == 'M' || c == 'G'; }

}  // namespace

std::string RemoveZeros(std::string_view text, InComments inComments) {
  const std::vector<bool> untouched =
      inComments == InComments::Leave ? CommentBytes(text) : std::vector<bool>(text.size(), false);
  // No run grows when normalised, so the result never outgrows the text.
  std::string result(text.size(), '\0');
  const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = begin + text.size();
  const auto* p = begin;
  char* out = result.data();

  // Digits are copied byte by byte: runs are short, and a memcpy call per
  // run costs more than the copy.
  while (p < end) {
    // A comment's opener and end are no digits: no run reaches into one.
    if (!IsDigit(*p) || untouched[static_cast<std::size_t>(p - begin)]) {
      *out++ = static_cast<char>(*p++);
      continue;
    }
    // A digit behind a non-digit (or at the start) always begins a new run.
    const unsigned char before = p > begin ? p[-1] : 0;
    if (before == '.') {
      // Fraction digits: only trailing zeros are insignificant; one digit stays.
      *out++ = static_cast<char>(*p++);
      char* kept = out;
      while (p < end && IsDigit(*p)) {
        const unsigned char c = *p++;
        *out++ = static_cast<char>(c);
        if (c != '0') kept = out;
      }
      out = kept;
    } else {
      // Behind M or G the code's first digit is exempt and the rest of the
      // code is copied as it stands, so G107 keeps its value. Any other run
      // keeps every digit from its first significant one, whatever its
      // length: for up to 15 digits that is the trimmed NumberText of its value.
      if (!IsCodeLetter(before)) {
        while (*p == '0' && p + 1 < end && IsDigit(p[1])) ++p;
      }
      while (p < end && IsDigit(*p)) *out++ = static_cast<char>(*p++);
    }
  }

  result.resize(static_cast<std::size_t>(out - result.data()));
  return result;
}

}  // namespace stankopis::reference
