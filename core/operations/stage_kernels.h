#pragma once
// What the stages of the operations share: making room in their output, and
// finding bytes 16 or 64 at a time with SSE2 where the processor has it. For
// the files of the stages only.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/operations/text_stages.h"
#include "core/text/byte_search.h"
#include "core/text/characters.h"
#include "core/text/program_comments.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace stankopis::core::stage_kernels {

// Room for n more bytes at the end of out; the caller writes them and then
// cuts out back to what it wrote.
inline char* Grow(std::string& out, std::size_t n) {
  const std::size_t old = out.size();
  out.resize(old + n);
  return out.data() + old;
}

inline void Cut(std::string& out, const char* end) { out.resize(static_cast<std::size_t>(end - out.data())); }

#if defined(__SSE2__)
inline std::uint64_t MaskOf(__m128i bytes) { return static_cast<std::uint16_t>(_mm_movemask_epi8(bytes)); }

// Copies n bytes in blocks of 16 with the first two unconditional: from may
// be read and to written up to 31 bytes past n.
inline char* PutStretch(char* to, const unsigned char* from, std::size_t n) {
  for (std::size_t k = 0; k < 32; k += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k)));
  for (std::size_t k = 32; k < n; k += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k)));
  return to + n;
}

// The 64 bytes at from but those whose bit is set in dropped, a stretch of
// kept bytes at a time: from may be read and to written 31 bytes past them.
inline char* PutKept(char* to, const unsigned char* from, std::uint64_t dropped) {
  if (dropped == 0) return PutStretch(to, from, 64);
  const std::uint64_t kept = ~dropped;
  std::uint64_t starts = kept & ~(kept << 1), ends = dropped & (kept << 1);
  while (starts != 0) {
    const auto first = static_cast<std::size_t>(__builtin_ctzll(starts));
    const std::size_t last = ends != 0 ? static_cast<std::size_t>(__builtin_ctzll(ends)) : 64;
    to = PutStretch(to, from + first, last - first);
    starts &= starts - 1;
    ends &= ends - 1;
  }
  return to;
}

#endif

// Finds the next CR LF at or after from; the end of text when there is none.
// Scanned inline: lines are short, and a memchr call per line costs more.
inline std::size_t NextCrLf(std::string_view text, std::size_t from) {
  const char* const data = text.data();
  const std::size_t n = text.size();
  while (from + 1 < n) {
    const std::size_t at = FindEither(data, from, n - 1, '\r', '\r');
    if (at == n - 1) break;
    if (data[at + 1] == '\n') return at;
    from = at + 1;
  }
  return n;
}

// The CR LFs of a text one after another from a place on, found 64 bytes at
// a time: a line's end then costs a few instructions and no mispredicted
// branch at the end of a search.
class CrLfScan {
 public:
  CrLfScan(std::string_view text, std::size_t from) : text_(text), base_(from) { Load(); }
  // The next CR LF; the end of the text when there is none.
  std::size_t Next() {
    for (;;) {
      if (found_ != 0) {
        const std::size_t at = base_ + static_cast<std::size_t>(__builtin_ctzll(found_));
        found_ &= found_ - 1;
        return at;
      }
      if (!inBlocks_) break;
      base_ += 64;
      Load();
    }
    const std::size_t at = NextCrLf(text_, base_);
    base_ = std::min(at + 2, text_.size());
    return at;
  }

 private:
  // The CR LFs of the block at base_, which needs its 64 bytes and one more;
  // past the last such block the rest is searched.
  void Load() {
#if defined(__SSE2__)
    if (base_ + 65 <= text_.size()) {
      const char* const p = text_.data() + base_;
      const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
      std::uint64_t crs = 0, lfs = 0;
      for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        crs |= MaskOf(_mm_cmpeq_epi8(v, cr)) << (16 * k);
        lfs |= MaskOf(_mm_cmpeq_epi8(v, lf)) << (16 * k);
      }
      found_ = crs & ((lfs >> 1) | (std::uint64_t{p[64] == '\n'} << 63));
      return;
    }
#endif
    inBlocks_ = false;
  }

  std::string_view text_;
  std::size_t base_;
  std::uint64_t found_ = 0;  // CR LFs of the block not yet given, bit k for base_ + k
  bool inBlocks_ = true;
};

// Copies n bytes in blocks of 16, at most 64 of them in four blocks without
// a branch: to has room for 64 bytes more, and from may be read up to the
// end of its text, fromEnd.
inline char* PutBytes(char* to, const char* from, std::size_t n, const char* fromEnd) {
#if defined(__SSE2__)
  // Nothing may come from anywhere, even a null pointer.
  if (n == 0) return to;
  if (n <= 64 && fromEnd - from >= 64) {
    for (std::size_t k = 0; k < 64; k += 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k)));
    return to + n;
  }
  if (from + n + 15 <= fromEnd) {
    for (std::size_t k = 0; k < n; k += 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k)));
    return to + n;
  }
#endif
  static_cast<void>(fromEnd);
  return std::copy_n(from, n, to);
}

// A kernel stage (a final TextStage) run only outside comments, as
// program_comments.h reads them: the text inside a comment is copied byte
// for byte. The kernel is fed the text outside comments with each comment's
// opener and its ")" (which no kernel changes) in one run, so it knows what
// stands in front of the text behind them and keeps its fast blocks; every
// opener in what it gives opens a comment, whose inside goes back behind it.
// A comment may open in one piece and end in a later one. Inside puts the
// inside of a comment into the result: as it stands, unless the operation
// changes comments in a way of their own.
struct InsideCopied {
  static void Put(std::string& out, const char* data, std::size_t n) { out.append(data, n); }
};

template <class Kernel, class Inside = InsideCopied>
class CommentsLeft final : public TextStage {
 public:
  // The kernel made of what it is handed.
  template <class... Made>
  explicit CommentsLeft(Made&&... made) : kernel_(std::forward<Made>(made)...) {}
  void Feed(std::string_view piece, std::string& out) override {
    const char* const data = piece.data();
    const std::size_t n = piece.size();
    if (n == 0) return;
    std::size_t i = 0;
    outside_.clear();
    if (heldCr_) {
      // The comment's last CR seen so far: a CR LF ends the comment's line.
      heldCr_ = false;
      if (data[0] == '\n') {
        inside_ = false;
        outside_.assign(1, '\r');
      } else {
        out.push_back('\r');
      }
    }
    if (inside_) {
      // The rest of a comment from an earlier piece comes before anything the
      // kernel gives: the kernel's text ended at its opener.
      i = InsideEnd(data, 0, n);
      Inside::Put(out, data, i);
      if (inside_) return;
    }
    const std::size_t first = FindEither(data, i, n, '(', ';');
    if (first == n && outside_.empty()) {
      // No comment: the kernel over the piece as it is, as if there were none.
      kernel_.Feed(piece.substr(i), out);
      return;
    }
    insides_.clear();
    std::size_t opener = first;
    for (;;) {
      outside_.append(data + i, std::min(opener + 1, n) - i);
      if (opener == n) break;
      parenthesis_ = data[opener] == '(';
      inside_ = true;
      const std::size_t begin = opener + 1;
      i = InsideEnd(data, begin, n);
      insides_.emplace_back(begin, i - begin);
      if (inside_) break;
      opener = FindEither(data, i, n, '(', ';');
    }
    given_.clear();
    kernel_.Feed(outside_, given_);
    std::size_t from = 0;
    for (const auto& [begin, length] : insides_) {
      const std::size_t at = FindEither(given_.data(), from, given_.size(), '(', ';') + 1;
      out.append(given_, from, at - from);
      Inside::Put(out, data + begin, length);
      from = at;
    }
    out.append(given_, from, given_.size() - from);
  }
  void Finish(std::string& out) override {
    // A CR at the very end ends no line: it is the comment's.
    if (heldCr_) out.push_back('\r');
    heldCr_ = false;
    inside_ = false;
    kernel_.Finish(out);
  }

 private:
  // One past the inside of the comment met at i: its ")" or the CR of a CR
  // LF, or n, inside_ then still set (with heldCr_ for a CR at n - 1, which
  // is then not counted).
  std::size_t InsideEnd(const char* data, std::size_t i, std::size_t n) {
    const CommentInsideEnd end = FindCommentInsideEnd(data, i, n, parenthesis_);
    if (end.found) inside_ = false;
    heldCr_ = end.heldCr;
    return end.at;
  }

  Kernel kernel_;
  bool inside_ = false;       // the last piece ended inside a comment
  bool parenthesis_ = false;  // that comment opened with "("
  bool heldCr_ = false;       // and its last byte is a CR not yet known to end the line
  // For one piece: the text outside its comments, what the kernel made of
  // it, and where each comment's inside stands in the piece.
  std::string outside_, given_;
  std::vector<std::pair<std::size_t, std::size_t>> insides_;
};

}  // namespace stankopis::core::stage_kernels
