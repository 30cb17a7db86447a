/*
 * Replaces the matches of a search text, compared in Windows-1251 lower case, in one pass from
 * left to right that does not search what it has put in.
 */
#include "core/text/code_page.h"
#include "reference.h"

namespace stankopis::reference {

std::string ReplaceAll(std::string_view text, std::string_view search, std::string_view replacement) {
  if (search.empty()) return std::string(text);
  auto same = [](char a, char b) {
    return core::Lower1251(static_cast<unsigned char>(a)) == core::Lower1251(static_cast<unsigned char>(b));
  };
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    bool match = i + search.size() <= text.size();
    for (std::size_t k = 0; match && k < search.size(); ++k) match = same(text[i + k], search[k]);
    if (match) {
      out.append(replacement);
      // Matches do not overlap: "aa" is found once in "aaa".
      i += search.size();
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

}  // namespace stankopis::reference
