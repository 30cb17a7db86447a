#include "reference.h"

#include <array>
#include <cstring>
#include <vector>

#include "core/code_page.h"

namespace stankopis::reference {

namespace {

struct FoldTable {
  std::array<unsigned char, 256> lower{};
  FoldTable() {
    for (int b = 0; b < 256; ++b) lower[b] = core::Lower1251(static_cast<unsigned char>(b));
  }
};

const FoldTable& Fold() {
  static const FoldTable table;
  return table;
}

}  // namespace

std::string ReplaceAll(std::string_view text, std::string_view search, std::string_view replacement) {
  const std::size_t m = search.size();
  if (m == 0 || text.size() < m) return std::string(text);
  const auto& lower = Fold().lower;

  // Knuth-Morris-Pratt over the folded bytes keeps the walk linear even for
  // search texts such as "AAAB" over long runs of "A".
  std::vector<unsigned char> pattern(m);
  for (std::size_t k = 0; k < m; ++k) pattern[k] = lower[static_cast<unsigned char>(search[k])];
  std::vector<std::size_t> border(m + 1, 0);
  for (std::size_t k = 1, b = 0; k < m; ++k) {
    while (b > 0 && pattern[k] != pattern[b]) b = border[b];
    if (pattern[k] == pattern[b]) ++b;
    border[k + 1] = b;
  }

  std::string out;
  out.reserve(text.size() + (replacement.size() > m ? text.size() / 8 : 0));
  const char* const data = text.data();
  const std::size_t n = text.size();
  const unsigned char first = pattern[0];
  std::size_t copied = 0;  // text[copied, i - matched) is not yet written out
  std::size_t matched = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c = lower[static_cast<unsigned char>(data[i])];
    if (matched == 0) {
      if (c != first) continue;
    } else {
      while (matched > 0 && c != pattern[matched]) matched = border[matched];
      if (c != pattern[matched]) continue;
    }
    if (++matched == m) {
      const std::size_t start = i + 1 - m;
      out.append(data + copied, start - copied);
      out.append(replacement);
      copied = i + 1;
      // Restart from scratch: occurrences do not overlap.
      matched = 0;
    }
  }
  out.append(data + copied, n - copied);
  return out;
}

}  // namespace stankopis::reference
