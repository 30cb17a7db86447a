// "Убираем +": every "+" (code 43) removed, inside comments too or not, but
// those of an expression: from a "[" outside comments to its matching "]"
// (or the end of its line) a "+" adds, and the text stands as it is.

#include "core/operations/operation_catalogue.h"
#include "core/operations/stage_kernels.h"

namespace stankopis::core {

namespace {

using namespace stage_kernels;

class PlusRemoval final : public TextStage {
 public:
  void Feed(std::string_view piece, std::string& out) override {
    const char* in = piece.data();
    const std::size_t n = piece.size();
    char* const to = Grow(out, n + kBlockRoom);
    std::size_t i = 0, j = 0;
#if defined(__SSE2__)
    const __m128i plus = _mm_set1_epi8('+');
    // Blocks of 64 go out a stretch between plus signs at a time.
    for (; i + kBlockReach <= n; i += 64) {
      std::uint64_t pluses = 0;
      for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 16 * k));
        pluses |= MaskOf(_mm_cmpeq_epi8(v, plus)) << (16 * k);
      }
      j = static_cast<std::size_t>(PutKept(to + j, reinterpret_cast<const unsigned char*>(in + i), pluses) -
                                   to);
    }
    // Then most blocks of 16 hold no plus sign and are stored whole; j never
    // passes i, so a whole store stays inside the room.
    for (; i + 16 <= n; i += 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(block, plus)) == 0) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + j), block);
        j += 16;
        continue;
      }
      for (std::size_t k = i; k < i + 16; ++k) {
        to[j] = in[k];
        j += static_cast<std::size_t>(in[k] != '+');
      }
    }
#endif
    for (; i < n; ++i) {
      to[j] = in[i];
      j += static_cast<std::size_t>(in[i] != '+');
    }
    Cut(out, to + j);
  }
  void Finish(std::string&) override {}

 private:
  // What PutKept may write past the bytes it keeps, and how far from a
  // block's start it reads.
  static constexpr std::size_t kBlockRoom = 31;
  static constexpr std::size_t kBlockReach = 95;
};

// The kernel run only outside expressions, whose text it is given as it
// stands. Under CommentsLeft it sees no comment's inside, so every "[" it
// meets is outside comments; a "[" nothing closes ends with its line's CR LF.
template <class Kernel>
class ExpressionsLeft final : public TextStage {
 public:
  void Feed(std::string_view piece, std::string& out) override {
    const char* const data = piece.data();
    const std::size_t n = piece.size();
    std::size_t i = 0;
    while (i < n) {
      if (depth_ == 0) {
        const std::size_t open = FindEither(data, i, n, '[', '[');
        kernel_.Feed(piece.substr(i, open - i), out);
        if (open == n) return;
        depth_ = 1;
        i = open + 1;
        out.push_back('[');
        continue;
      }
      const std::size_t from = i;
      i = SpanEnd(data, i, n);
      out.append(data + from, i - from);
    }
  }
  void Finish(std::string& out) override {
    depth_ = 0;
    heldCr_ = false;
    kernel_.Finish(out);
  }

 private:
  // One past where the expression met at i ends, or n with it still open.
  std::size_t SpanEnd(const char* data, std::size_t i, std::size_t n) {
    if (heldCr_) {
      heldCr_ = false;
      if (data[i] == '\n') {
        depth_ = 0;
        return i + 1;
      }
    }
    for (; i < n; ++i) {
      const char c = data[i];
      if (c == '[') {
        ++depth_;
      } else if (c == ']') {
        if (--depth_ == 0) return i + 1;
      } else if (c == '\r') {
        if (i + 1 == n) {
          heldCr_ = true;
        } else if (data[i + 1] == '\n') {
          depth_ = 0;
          return i + 2;
        }
      }
    }
    return n;
  }

  Kernel kernel_;
  std::size_t depth_ = 0;  // of the brackets open where the last piece ended
  bool heldCr_ = false;    // that piece ended in an expression's CR
};

// A comment's inside with its plus signs gone, for the operation that
// changes comments too: a comment inside an expression is still a comment.
struct InsidePlusRemoved {
  static void Put(std::string& out, const char* data, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k)
      if (data[k] != '+') out.push_back(data[k]);
  }
};

}  // namespace

std::unique_ptr<TextStage> PlusRemovalStage(InComments inComments) {
  if (inComments == InComments::Change)
    return std::make_unique<CommentsLeft<ExpressionsLeft<PlusRemoval>, InsidePlusRemoved>>();
  return std::make_unique<CommentsLeft<ExpressionsLeft<PlusRemoval>>>();
}

}  // namespace stankopis::core
