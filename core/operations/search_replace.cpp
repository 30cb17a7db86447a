// Search and replace: every occurrence of a text, found without regard to
// case by the Windows-1251 case pairs, replaced by another text. Occurrences
// are taken from the start to the end without overlapping, and the inserted
// text is never searched again; Knuth-Morris-Pratt over the folded bytes keeps
// the walk linear even for search texts such as "AAAB" over runs of "A".

#include <array>
#include <vector>

#include "core/operations/operation_catalogue.h"
#include "core/operations/stage_kernels.h"
#include "core/text/code_page.h"

namespace stankopis::core {

namespace {

using namespace stage_kernels;

// The places of either of two bytes one after another, found 64 bytes at a
// time: a search per place would end in a mispredicted branch each.
class EitherScan {
 public:
  EitherScan(std::string_view text, char a, char b) : text_(text), a_(a), b_(b) { Load(); }
  // The first place at or after from; the end of the text when there is none.
  std::size_t From(std::size_t from) {
    if (from >= base_ + 64) {
      base_ = from;
      Load();
    } else if (from > base_) {
      found_ &= ~std::uint64_t{0} << (from - base_);
    }
    for (;;) {
      if (found_ != 0) return base_ + static_cast<std::size_t>(__builtin_ctzll(found_));
      if (!inBlocks_) return FindEither(text_.data(), std::max(from, base_), text_.size(), a_, b_);
      base_ += 64;
      Load();
    }
  }

 private:
  // The places in the 64 bytes at base_; past the last such block the rest
  // is searched.
  void Load() {
    found_ = 0;
#if defined(__SSE2__)
    if (base_ + 64 <= text_.size()) {
      const __m128i a = _mm_set1_epi8(a_), b = _mm_set1_epi8(b_);
      for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text_.data() + base_ + 16 * k));
        found_ |= MaskOf(_mm_or_si128(_mm_cmpeq_epi8(v, a), _mm_cmpeq_epi8(v, b))) << (16 * k);
      }
      return;
    }
#endif
    inBlocks_ = false;
  }

  std::string_view text_;
  char a_, b_;
  std::size_t base_ = 0;
  std::uint64_t found_ = 0;  // bit k for base_ + k
  bool inBlocks_ = true;
};

class Replacement final : public TextStage {
 public:
  Replacement(std::string_view search, std::string_view replacement)
      : padded_(std::string(replacement) + std::string(kRoom, '\0')), replacementSize_(replacement.size()) {
    const std::size_t m = search.size();
    for (int b = 0; b < 256; ++b)
      lower_[static_cast<std::size_t>(b)] = Lower1251(static_cast<unsigned char>(b));
    pattern_.resize(m);
    for (std::size_t k = 0; k < m; ++k) pattern_[k] = lower_[static_cast<unsigned char>(search[k])];
    // The bytes an occurrence can begin with: a letter and its other case.
    for (int b = 0; b < 256; ++b) {
      if (lower_[static_cast<std::size_t>(b)] != pattern_[0]) continue;
      if (firstCount_ < 2) firstBytes_[firstCount_] = static_cast<char>(b);
      ++firstCount_;
    }
    border_.assign(m + 1, 0);
    for (std::size_t k = 1, b = 0; k < m; ++k) {
      while (b > 0 && pattern_[k] != pattern_[b]) b = border_[b];
      if (pattern_[k] == pattern_[b]) ++b;
      border_[k + 1] = b;
    }
  }

  // Positions count from the start of the held bytes, which go before the
  // piece: the walk is ReplaceAll's over held + piece.
  void Feed(std::string_view piece, std::string& out) override {
    const std::size_t m = pattern_.size(), h = held_.size(), n = piece.size();
    const char* const data = piece.data();
    // Written into room made ahead, which a long replacement may outgrow.
    std::size_t used = out.size();
    Grow(out, h + n + kRoom);
    auto put = [&](const char* from, std::size_t length, const char* fromEnd) {
      if (out.size() - used < length + kRoom) {
        out.resize(used);
        Grow(out, std::max(length, used) + kRoom);
      }
      used = static_cast<std::size_t>(PutBytes(out.data() + used, from, length, fromEnd) - out.data());
    };
    auto copy = [&](std::size_t from, std::size_t to) {
      if (from < h) {
        put(held_.data() + from, std::min(to, h) - from, held_.data() + h);
        from = h;
      }
      if (to > from) put(data + (from - h), to - from, data + n);
    };
    const unsigned char first = pattern_[0];
    std::size_t copied = 0;  // [copied, position - matched) is not yet written out
    std::size_t matched = held_.size();
    EitherScan firsts(piece, firstBytes_[0], firstBytes_[std::min<std::size_t>(firstCount_, 2) - 1]);
    for (std::size_t i = 0; i < n; ++i) {
      if (matched == 0 && firstCount_ <= 2) {
        // The byte found begins an occurrence.
        i = firsts.From(i);
        if (i == n) break;
      } else {
        const unsigned char c = lower_[static_cast<unsigned char>(data[i])];
        if (matched == 0) {
          if (c != first) continue;
        } else {
          while (matched > 0 && c != pattern_[matched]) matched = border_[matched];
          if (c != pattern_[matched]) continue;
        }
      }
      if (++matched == m) {
        copy(copied, h + i + 1 - m);
        put(padded_.data(), replacementSize_, padded_.data() + padded_.size());
        copied = h + i + 1;
        matched = 0;
      }
    }
    // What may still begin an occurrence is held for the next piece.
    const std::size_t heldFrom = h + n - matched;
    copy(copied, heldFrom);
    out.resize(used);
    std::string held;
    if (heldFrom < h) held.assign(held_, heldFrom);
    held.append(data + (std::max(heldFrom, h) - h), h + n - std::max(heldFrom, h));
    held_ = std::move(held);
  }
  void Finish(std::string& out) override {
    out.append(held_);
    held_.clear();
  }

 private:
  std::array<unsigned char, 256> lower_{};
  std::array<char, 2> firstBytes_{};
  std::size_t firstCount_ = 0;  // more than 2: no scan ahead
  std::vector<unsigned char> pattern_;
  std::vector<std::size_t> border_;
  // What PutBytes may write past its bytes.
  static constexpr std::size_t kRoom = 64;

  std::string padded_;  // the replacement and room for PutBytes to read past it
  std::size_t replacementSize_;
  std::string held_;  // the start of an occurrence, as many bytes as are matched
};

// An empty search text finds nothing: the text as it stands.
class NothingToFind final : public TextStage {
 public:
  void Feed(std::string_view piece, std::string& out) override { out.append(piece); }
  void Finish(std::string&) override {}
};

}  // namespace

std::unique_ptr<TextStage> ReplacementStage(std::string_view search, std::string_view replacement) {
  if (search.empty()) return std::make_unique<NothingToFind>();
  return std::make_unique<Replacement>(search, replacement);
}

}  // namespace stankopis::core
