// "Пробелы": a blank put in front of every Latin letter but N/n that does not
// stand first in the text or in a line (behind a CR LF), behind a blank, or
// behind another letter: a word of letters ("repeat" of an o-word, "SIN" of
// an expression) is one word to the control.

#include <array>

#include "core/operations/operation_catalogue.h"
#include "core/operations/stage_kernels.h"

namespace stankopis::core {

namespace {

using namespace stage_kernels;

// The letters that get a blank in front: every Latin letter but the block letter N/n.
constexpr std::array<unsigned char, 256> MakeSpacedLetters() {
  std::array<unsigned char, 256> table{};
  for (int c = 'A'; c <= 'Z'; ++c) table[static_cast<std::size_t>(c)] = 1;
  for (int c = 'a'; c <= 'z'; ++c) table[static_cast<std::size_t>(c)] = 1;
  table['N'] = 0;
  table['n'] = 0;
  return table;
}

constexpr std::array<unsigned char, 256> kSpacedLetter = MakeSpacedLetters();

constexpr std::array<unsigned char, 256> MakeLetters() {
  std::array<unsigned char, 256> table{};
  for (int c = 'A'; c <= 'Z'; ++c) table[static_cast<std::size_t>(c)] = 1;
  for (int c = 'a'; c <= 'z'; ++c) table[static_cast<std::size_t>(c)] = 1;
  return table;
}

constexpr std::array<unsigned char, 256> kLetter = MakeLetters();

class SpaceInsertion final : public TextStage {
 public:
  void Feed(std::string_view piece, std::string& out) override {
    const auto* in = reinterpret_cast<const unsigned char*>(piece.data());
    const std::size_t n = piece.size();
    if (n == 0) return;
    char* const to = Grow(out, 2 * n);
    std::size_t j = 0;
    // before2 is the byte in front of before: a line's first byte stands behind a CR LF.
    auto one = [&](unsigned char c, unsigned char before, unsigned char before2) {
      to[j] = ' ';
      j += static_cast<std::size_t>(kSpacedLetter[c] & (kLetter[before] ^ 1) & (before != ' ') &
                                    (before != '\n' || before2 != '\r'));
      to[j++] = static_cast<char>(c);
    };
    one(in[0], previous_, previous2_);
    if (n > 1) one(in[1], in[0], previous_);
    std::size_t i = 2;
#if defined(__SSE2__)
    // A block where no letter follows a byte other than a blank or a letter is stored whole; real
    // programs mostly have their blanks already.
    const __m128i a = _mm_set1_epi8('a'), bias = _mm_set1_epi8(static_cast<char>(0x80));
    // Unsigned "below 26" through a signed compare, both sides shifted by 128.
    const __m128i limit = _mm_set1_epi8(static_cast<char>(0x80 + 26)), caseBit = _mm_set1_epi8(0x20);
    const __m128i n_ = _mm_set1_epi8('n'), blank = _mm_set1_epi8(' ');
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    for (; i + 16 <= n; i += 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
      const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i - 1));
      const __m128i lower = _mm_or_si128(block, caseBit);
      const __m128i letter = _mm_cmplt_epi8(_mm_xor_si128(_mm_sub_epi8(lower, a), bias), limit);
      const __m128i spaced = _mm_andnot_si128(_mm_cmpeq_epi8(lower, n_), letter);
      const __m128i beforeLetter =
          _mm_cmplt_epi8(_mm_xor_si128(_mm_sub_epi8(_mm_or_si128(before, caseBit), a), bias), limit);
      const __m128i wanted =
          _mm_andnot_si128(_mm_or_si128(_mm_cmpeq_epi8(before, blank), beforeLetter), spaced);
      if (_mm_movemask_epi8(wanted) == 0) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + j), block);
        j += 16;
        continue;
      }
      // Letters at a line's start are rare: the CR LF in front is looked for
      // only in a block that has a letter to space.
      const __m128i before2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i - 2));
      const __m128i lineStart = _mm_and_si128(_mm_cmpeq_epi8(before, lf), _mm_cmpeq_epi8(before2, cr));
      if (_mm_movemask_epi8(_mm_andnot_si128(lineStart, wanted)) == 0) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + j), block);
        j += 16;
        continue;
      }
      for (std::size_t k = i; k < i + 16; ++k) one(in[k], in[k - 1], in[k - 2]);
    }
#endif
    for (; i < n; ++i) one(in[i], in[i - 1], in[i - 2]);
    previous2_ = n > 1 ? in[n - 2] : previous_;
    previous_ = in[n - 1];
    Cut(out, to + j);
  }
  void Finish(std::string&) override {}

 private:
  // The first character of the text never gets a blank: it "follows" one.
  unsigned char previous_ = ' ';
  unsigned char previous2_ = 0;
};

}  // namespace

std::unique_ptr<TextStage> SpaceInsertionStage(InComments inComments) {
  if (inComments == InComments::Change) return std::make_unique<SpaceInsertion>();
  return std::make_unique<CommentsLeft<SpaceInsertion>>();
}

}  // namespace stankopis::core
