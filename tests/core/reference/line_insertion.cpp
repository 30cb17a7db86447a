/*
 * Cuts a text into lines and joins lines again with numbered insertions around the ticked ones.
 */
#include <string>

#include "reference.h"

namespace stankopis::reference {

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Text ending in CR LF leaves start at its size and adds no line, while an empty line in between
  // is kept: "A", CR LF, CR LF, "B" gives "A", "", "B".
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string InsertLines(const std::vector<std::string>& lines, const std::vector<bool>& ticked,
                        std::string_view before, std::string_view after) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool isTicked = i < ticked.size() && ticked[i];
    // Counted from 0 over the given lines, not the inserted ones: a tick on the third line puts N2
    // on both insertions.
    const std::string number = "N" + std::to_string(i) + " ";
    if (isTicked && !before.empty()) out.push_back(number + std::string(before));
    out.push_back(lines[i]);
    if (isTicked && !after.empty()) out.push_back(number + std::string(after));
  }
  std::string joined;
  for (std::size_t i = 0; i < out.size(); ++i) joined += (i > 0 ? "\r\n" : "") + out[i];
  return joined;
}

}  // namespace stankopis::reference
