/*
 * Walks the text from CR LF to CR LF, trims each line and gives those that start with N or n the
 * next number, counting from 1.
 */
#include <string>

#include "core/text/number_text.h"
#include "reference.h"

namespace stankopis::reference {

std::string RenumberBlocks(std::string_view text) {
  std::string result;
  long long count = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find("\r\n", start);
    const std::string_view line = core::Trimmed(
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    // A bare N counts too: as the third block, "n0070G1" becomes "N3G1" and "N X1" becomes "N3
    // X1".
    if (!line.empty() && (line[0] == 'N' || line[0] == 'n')) {
      std::size_t digits = 1;
      while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
      result += "N" + std::to_string(++count);
      result += line.substr(digits);
    } else {
      result += line;
    }
    if (end == std::string_view::npos) return result;
    result += "\r\n";
    start = end + 2;
  }
}

}  // namespace stankopis::reference
