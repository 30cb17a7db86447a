#include "reference.h"

#include <charconv>
#include <cstring>

namespace stankopis::reference {

namespace {

template <typename Line>
std::vector<Line> Split(std::string_view text) {
  std::vector<Line> lines;
  const std::size_t n = text.size();
  if (n == 0) return lines;
  const char* const data = text.data();
  std::size_t start = 0;  // of the current line
  std::size_t from = 0;   // where to look for the next CR
  while (start < n) {
    // A CR as the last character cannot begin a pair.
    const void* cr = from + 1 < n ? std::memchr(data + from, '\r', n - 1 - from) : nullptr;
    if (cr == nullptr) {
      lines.emplace_back(data + start, n - start);
      break;
    }
    const auto at = static_cast<std::size_t>(static_cast<const char*>(cr) - data);
    if (data[at + 1] != '\n') {
      from = at + 1;
      continue;
    }
    lines.emplace_back(data + start, at - start);
    start = from = at + 2;
  }
  return lines;
}

// "N<number> " as the trimmed NumberText of a whole number writes it.
std::size_t AppendPrefix(char* out, std::size_t number) {
  out[0] = 'N';
  const auto [end, ec] = std::to_chars(out + 1, out + 24, number);
  *end = ' ';
  return static_cast<std::size_t>(end + 1 - out);
}

template <typename Line>
std::string Insert(const std::vector<Line>& lines, const std::vector<bool>& ticked, std::string_view before,
                   std::string_view after) {
  const std::size_t n = lines.size();
  if (n == 0) return {};
  constexpr std::size_t kPrefixMax = 24;
  std::size_t size = 0;
  std::size_t outputLines = 0;
  for (std::size_t i = 0; i < n; ++i) {
    size += lines[i].size();
    ++outputLines;
    if (i < ticked.size() && ticked[i]) {
      if (!before.empty()) size += kPrefixMax + before.size(), ++outputLines;
      if (!after.empty()) size += kPrefixMax + after.size(), ++outputLines;
    }
  }
  std::string result(size + 2 * outputLines, '\0');
  char* out = result.data();
  bool first = true;
  auto put = [&](const char* bytes, std::size_t length) {
    if (!first) *out++ = '\r', *out++ = '\n';
    first = false;
    std::memcpy(out, bytes, length);
    out += length;
  };
  auto putInserted = [&](std::size_t number, std::string_view inserted) {
    if (!first) *out++ = '\r', *out++ = '\n';
    first = false;
    out += AppendPrefix(out, number);
    std::memcpy(out, inserted.data(), inserted.size());
    out += inserted.size();
  };
  for (std::size_t i = 0; i < n; ++i) {
    const bool isTicked = i < ticked.size() && ticked[i];
    if (isTicked && !before.empty()) putInserted(i, before);
    put(lines[i].data(), lines[i].size());
    if (isTicked && !after.empty()) putInserted(i, after);
  }
  result.resize(static_cast<std::size_t>(out - result.data()));
  return result;
}

}  // namespace

std::vector<std::string> SplitLines(std::string_view text) { return Split<std::string>(text); }

std::string InsertLines(const std::vector<std::string>& lines, const std::vector<bool>& ticked,
                        std::string_view before, std::string_view after) {
  return Insert(lines, ticked, before, after);
}

}  // namespace stankopis::reference
