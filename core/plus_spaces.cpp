#include "core/plus_spaces.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/number_text.h"
#include "core/spaced_letters.h"

namespace stankopis::core {

std::string RemovePlusSigns(std::string_view text) {
  std::string result(text.size(), '\0');
  char* out = result.data();
  std::size_t j = 0;
  // Branch-free: every byte is stored, the index moves only past non-plus ones.
  for (const char c : text) {
    out[j] = c;
    j += static_cast<std::size_t>(c != '+');
  }
  result.resize(j);
  return result;
}

std::string InsertSpaces(std::string_view text, ProgressObserver* progress) {
  const auto n = static_cast<std::int64_t>(text.size());
  if (n == 0) return {};
  if (progress) progress->Begin(n);

  // Built chunk by chunk through a buffer twice the chunk's size, so the
  // result only ever holds bytes actually written.
  constexpr std::size_t kChunk = 1 << 14;
  char buffer[2 * kChunk];
  std::string result;
  result.reserve(text.size() + text.size() / 4 + 16);
  const auto* const data = reinterpret_cast<const unsigned char*>(text.data());
  std::int64_t insertions = 0;
  // The first character of the text never gets a blank: it "follows" one.
  unsigned char previous = ' ';
  for (std::size_t chunkBegin = 0; chunkBegin < text.size(); chunkBegin += kChunk) {
    const std::size_t chunkEnd = std::min(text.size(), chunkBegin + kChunk);
    std::size_t j = 0;
    for (std::size_t i = chunkBegin; i < chunkEnd; ++i) {
      const unsigned char c = data[i];
      buffer[j] = ' ';
      j += static_cast<std::size_t>(kSpacedLetter[c] & (previous != ' '));
      buffer[j++] = static_cast<char>(c);
      previous = c;
    }
    insertions += static_cast<std::int64_t>(j - (chunkEnd - chunkBegin));
    result.append(buffer, j);
  }

  if (progress && insertions > 0) progress->Regrown(n + insertions);
  if (progress) progress->Finish(false);
  return result;
}

}  // namespace stankopis::core
