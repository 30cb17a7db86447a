#include "core/operations/renumbering.h"

#include <array>
#include <charconv>
#include <cstring>

#include "core/operations/operation_catalogue.h"
#include "core/operations/stage_kernels.h"
#include "core/text/number_text.h"

namespace stankopis::core {

namespace {

using namespace stage_kernels;

// The end of the digit run from k on in text; the run stops at its end, n.
inline std::size_t DigitRunEnd(const char* text, std::size_t k, std::size_t n) {
#if defined(__SSE2__)
  const __m128i zero = _mm_set1_epi8('0'), bias = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i limit = _mm_set1_epi8(static_cast<char>(0x80 + 10));
  for (; k + 16 <= n; k += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + k));
    // Unsigned "below 10" through a signed compare, both sides shifted by 128.
    const auto digits = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmplt_epi8(_mm_xor_si128(_mm_sub_epi8(v, zero), bias), limit)));
    if (digits != 0xFFFF) return k + static_cast<std::size_t>(__builtin_ctz(~digits));
  }
#endif
  while (k < n && IsDigit(static_cast<unsigned char>(text[k]))) ++k;
  return k;
}

class Renumbering final : public TextStage {
 public:
  void Feed(std::string_view piece, std::string& out) override {
    const std::size_t n = piece.size();
    std::size_t start = 0;
    if (!line_.empty() && line_.back() == '\r' && n > 0 && piece.front() == '\n') {
      line_.pop_back();
      EndLine({}, out);
      start = 1;
    }
    if (!line_.empty()) {
      const std::size_t at = NextCrLf(piece, start);
      if (at == n) {
        line_.append(piece.substr(start));
        return;
      }
      EndLine(piece.substr(start, at - start), out);
      start = at + 2;
    }
    // Lines wholly inside the piece are written straight into room made for
    // them, with the counter's digits kept as text.
    std::size_t used = out.size();
    Grow(out, n + kSlack);
    // The counter in locals, as stores through o could alias the members.
    std::int64_t blockCount = blockCount_;
    std::size_t headCount = headCount_;
    char last = last_;
    CrLfScan lineEnds(piece, start);
    for (;;) {
      const std::size_t at = lineEnds.Next();
      if (at == n) break;
      std::string_view line = piece.substr(start, at - start);
      if (!line.empty() && (line.front() == ' ' || line.back() == ' ')) line = Trimmed(line);
      if (out.size() - used < line.size() + kSlack) {
        out.resize(used);
        Grow(out, n + line.size() + kSlack);
      }
      char* o = out.data() + used;
      std::size_t rest = 0;
      if (!line.empty() && (line.front() == 'N' || line.front() == 'n')) {
        ++blockCount;
        if (last != '9') {
          ++last;
        } else {
          last = '0';
          headCount = CarryIntoHead();
        }
        *o++ = 'N';
        // All the room of the digits in one fixed copy, of which headCount count.
        std::memcpy(o, head_.data(), kCounterRoom);
        o += headCount;
        *o++ = last;
        // The trimmed line is followed by a blank or its CR, so the run stops in it.
        rest = DigitRunEnd(piece.data(), static_cast<std::size_t>(line.data() - piece.data()) + 1, n) -
               static_cast<std::size_t>(line.data() - piece.data());
      }
      o = PutBytes(o, line.data() + rest, line.size() - rest, piece.data() + n);
      std::memcpy(o, "\r\n", 2);
      o += 2;
      used = static_cast<std::size_t>(o - out.data());
      start = at + 2;
    }
    blockCount_ = blockCount;
    headCount_ = headCount;
    last_ = last;
    out.resize(used);
    line_.append(piece.substr(start));
  }
  void Finish(std::string& out) override {
    RenumberLine(line_, blockCount_, out);
    line_.clear();
  }

 private:
  // The counter's digits at most.
  static constexpr std::size_t kCounterRoom = 20;
  // "N", the counter's room, CR LF and what PutBytes may write past its end.
  static constexpr std::size_t kSlack = 1 + kCounterRoom + 2 + 64;

  // The line held from earlier pieces, then rest, and the CR LF that ended it.
  void EndLine(std::string_view rest, std::string& out) {
    line_.append(rest);
    RenumberLine(line_, blockCount_, out);
    line_.clear();
    out.append("\r\n");
    const auto written = std::to_chars(head_.data(), head_.data() + head_.size(), blockCount_);
    headCount_ = static_cast<std::size_t>(written.ptr - head_.data()) - 1;
    last_ = head_[headCount_];
  }

  // The counter's digits but the last after the last went from 9 to 0, and
  // their new count. Nine times in ten only the last digit changes, and it is
  // kept apart from the others: a byte stored into them just before they are
  // copied whole would stall the copy.
  std::size_t CarryIntoHead() {
    std::size_t k = headCount_;
    while (k > 0 && head_[k - 1] == '9') head_[--k] = '0';
    if (k > 0) {
      ++head_[k - 1];
      return headCount_;
    }
    std::copy_backward(head_.data(), head_.data() + headCount_, head_.data() + headCount_ + 1);
    head_[0] = '1';
    return ++headCount_;
  }

  std::string line_;  // begun in an earlier piece, CR LF not yet seen
  std::int64_t blockCount_ = 0;
  std::array<char, 24> head_{};  // the counter's digits but the last
  std::size_t headCount_ = 0;
  char last_ = '0';
};

}  // namespace

void RenumberLine(std::string_view line, std::int64_t& blockCount, std::string& out) {
  const std::string_view s = Trimmed(line);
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
  while (j < s.size() && IsDigit(static_cast<unsigned char>(s[j]))) ++j;
  out.append(s.substr(j));
}

std::unique_ptr<TextStage> RenumberingStage() { return std::make_unique<Renumbering>(); }

}  // namespace stankopis::core
