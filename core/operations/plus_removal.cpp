// "Убираем +": every "+" (code 43) removed, inside comments too or not.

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

}  // namespace

std::unique_ptr<TextStage> PlusRemovalStage(InComments inComments) {
  if (inComments == InComments::Change) return std::make_unique<PlusRemoval>();
  return std::make_unique<CommentsLeft<PlusRemoval>>();
}

}  // namespace stankopis::core
