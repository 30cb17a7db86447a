#include "reference.h"

#include <charconv>
#include <cstring>

#include "core/number_text.h"

namespace stankopis::reference {

namespace {

inline bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// One line: trimmed, and numbered if it begins with a block letter.
void RenumberLine(std::string_view line, std::int64_t& blockCount, std::string& out) {
  const std::string_view s = core::Trimmed(line);
  if (s.empty() || (s.front() != 'N' && s.front() != 'n')) {
    out.append(s);
    return;
  }
  ++blockCount;
  // Room for "N", a 64-bit counter and the rest of the line.
  char number[24];
  number[0] = 'N';
  const auto written = std::to_chars(number + 1, number + sizeof number, blockCount);
  out.append(number, written.ptr);
  std::size_t j = 1;
  while (j < s.size() && IsDigit(s[j])) ++j;
  out.append(s.substr(j));
}

}  // namespace

std::string RenumberBlocks(std::string_view text) {
  std::string result;
  // Longer numbers can make it grow; appends stay amortised linear.
  result.reserve(text.size() + text.size() / 8 + 32);
  std::int64_t blockCount = 0;
  const char* const end = text.data() + text.size();
  const char* lineBegin = text.data();
  const char* p = lineBegin;
  while (true) {
    const auto* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(end - p)));
    if (cr == nullptr) break;
    if (cr + 1 < end && cr[1] == '\n') {
      RenumberLine(std::string_view(lineBegin, static_cast<std::size_t>(cr - lineBegin)), blockCount, result);
      result.append("\r\n", 2);
      lineBegin = cr + 2;
    }
    // A CR without LF is an ordinary character of its line.
    p = cr + 1;
  }
  if (lineBegin < end) {
    RenumberLine(std::string_view(lineBegin, static_cast<std::size_t>(end - lineBegin)), blockCount, result);
  }

  return result;
}

}  // namespace stankopis::reference
