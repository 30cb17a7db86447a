// "Убираем нули": insignificant zeros stripped from the digit runs of a
// program. A run behind "." keeps its digits up to the last non-zero one (at
// least one digit); a run behind the first digit of an M or G code is copied
// unchanged; any other run loses its leading zeros ("0" when nothing else is
// left). Text inside comments is left alone unless asked otherwise.

#include <array>

#include "core/operations/operation_catalogue.h"
#include "core/operations/stage_kernels.h"

#if defined(__SSE2__) && defined(__x86_64__)
#include <tmmintrin.h>  // used only where the processor has SSSE3
#endif

namespace stankopis::core {

namespace {

using namespace stage_kernels;

#if defined(__SSE2__)
// What zero removal needs of 64 bytes, as bit masks with bit k for byte k:
// one compare per 16 bytes instead of a branch per byte.
struct ZeroMasks {
  std::uint64_t digits = 0, zeros = 0, points = 0, codes = 0;
};

inline ZeroMasks ZeroMasksOf(const unsigned char* p) {
  const __m128i zero = _mm_set1_epi8('0'), point = _mm_set1_epi8('.');
  const __m128i m = _mm_set1_epi8('M'), g = _mm_set1_epi8('G');
  // Unsigned "below 10" through a signed compare, both sides shifted by 128.
  const __m128i bias = _mm_set1_epi8(static_cast<char>(0x80)),
                limit = _mm_set1_epi8(static_cast<char>(0x80 + 10));
  ZeroMasks masks;
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    const int shift = 16 * k;
    masks.digits |= MaskOf(_mm_cmplt_epi8(_mm_xor_si128(_mm_sub_epi8(v, zero), bias), limit)) << shift;
    masks.zeros |= MaskOf(_mm_cmpeq_epi8(v, zero)) << shift;
    masks.points |= MaskOf(_mm_cmpeq_epi8(v, point)) << shift;
    masks.codes |= MaskOf(_mm_or_si128(_mm_cmpeq_epi8(v, m), _mm_cmpeq_epi8(v, g))) << shift;
  }
  return masks;
}

#if defined(__x86_64__)
// For pshufb, by the mask of 8 bytes of which those set are dropped: the
// places of the kept ones in order, and their count.
struct KeptOrders {
  constexpr KeptOrders() {
    for (std::size_t mask = 0; mask < 256; ++mask) {
      std::size_t kept = 0;
      for (std::size_t k = 0; k < 8; ++k) {
        if ((mask >> k & 1) == 0) order[mask][kept++] = static_cast<char>(k);
      }
      count[mask] = static_cast<unsigned char>(kept);
    }
  }
  alignas(8) std::array<std::array<char, 8>, 256> order{};
  std::array<unsigned char, 256> count{};
};
constexpr KeptOrders kKeptOrders;

// Asked before any constructor might have set up what the processor has.
bool HasSsse3() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3") != 0;
}

// PutKept with a shuffle per 8 bytes instead of stores per kept stretch: to
// is written up to 8 bytes past the kept ones.
__attribute__((target("ssse3"))) char* PutKeptShuffled(char* to, const unsigned char* from,
                                                       std::uint64_t dropped) {
  for (std::size_t k = 0; k < 8; ++k) {
    const auto mask = static_cast<std::size_t>(dropped >> (8 * k) & 0xFF);
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + 8 * k));
    const __m128i order = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kKeptOrders.order[mask].data()));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_shuffle_epi8(bytes, order));
    to += kKeptOrders.count[mask];
  }
  return to;
}

inline char* PutKeptFastest(char* to, const unsigned char* from, std::uint64_t dropped, bool shuffle) {
  return shuffle ? PutKeptShuffled(to, from, dropped) : PutKept(to, from, dropped);
}
#else
bool HasSsse3() { return false; }
inline char* PutKeptFastest(char* to, const unsigned char* from, std::uint64_t dropped, bool) {
  return PutKept(to, from, dropped);
}
#endif

// The bits of from and those reached from one of them downwards through set
// bits of through, in doubling steps.
inline std::uint64_t FilledDown(std::uint64_t from, std::uint64_t through) {
  for (int shift = 1; shift < 64; shift *= 2) {
    from |= (from >> shift) & through;
    through &= through >> shift;
  }
  return from;
}
// What zero removal carries from one block of 64 bytes to the next: whether
// the last byte is in a run's leading zeros or in a fraction, and the
// fraction zeros held back because no digit has followed them yet.
struct ZeroCarry {
  std::uint64_t leading = 0, fraction = 0;
  std::size_t held = 0;
};

inline std::uint64_t AddCarrying(std::uint64_t a, std::uint64_t b, std::uint64_t& carry) {
  std::uint64_t sum = 0;
  const bool first = __builtin_add_overflow(a, b, &sum);
  const bool second = __builtin_add_overflow(sum, carry, &sum);
  carry = static_cast<std::uint64_t>(first || second);
  return sum;
}

// Zero removal over the 64 bytes at p, all at once on bit masks: before is
// the byte in front of them; p may be read 96 bytes on. A carry from a run's
// first bit runs through the bits of the run.
void ZerosInBlock(const unsigned char* p, unsigned char before, ZeroCarry& carry, char*& out, bool shuffle) {
  const ZeroMasks block = ZeroMasksOf(p);
  const std::uint64_t digits = block.digits, zeros = block.zeros;
  const std::uint64_t afterPoint = (block.points << 1) | std::uint64_t{before == '.'};
  const std::uint64_t afterCode = (block.codes << 1) | std::uint64_t{before == 'M' || before == 'G'};
  const std::uint64_t starts = digits & ~((digits << 1) | std::uint64_t{IsDigit(before)});
  const std::uint64_t fractionStarts = starts & afterPoint;
  const std::uint64_t leading =
      zeros & ~AddCarrying(zeros, starts & ~afterPoint & ~afterCode & zeros, carry.leading);
  const std::uint64_t fraction = digits & ~AddCarrying(digits, fractionStarts, carry.fraction);
  const std::uint64_t nextDigits = (digits >> 1) | (std::uint64_t{IsDigit(p[64])} << 63);
  // Zeros with no other digit after them in their run; those at the end of
  // the block count as such for now.
  const std::uint64_t lastZeros = zeros & (~nextDigits | std::uint64_t{1} << 63);
  // Most blocks have no fraction that ends in a zero, and skip the fill.
  const std::uint64_t fractionKept = fraction & ~fractionStarts;
  const std::uint64_t fractionDropped =
      (lastZeros & fractionKept) != 0 ? FilledDown(lastZeros & fractionKept, zeros) & fractionKept : 0;
  if (carry.held > 0) {
    // The held zeros go on into this block up to its first other byte.
    const std::uint64_t others = ~zeros;
    if (others == 0) {
      carry.held += 64;
      return;
    }
    if ((digits >> __builtin_ctzll(others) & 1) != 0) out = std::fill_n(out, carry.held, '0');
  }
  carry.held = fractionDropped >> 63 == 0 ? 0
               : ~fractionDropped == 0    ? 64
                                          : static_cast<std::size_t>(__builtin_clzll(~fractionDropped));
  out = PutKeptFastest(out, p, (leading & nextDigits) | fractionDropped, shuffle);
}
#endif

// The digit run the last piece ended in, if any.
enum class Run { None, Fraction, Leading, Copied };

// What a block's stores may write past the bytes they keep, and how far from
// its start it reads.
constexpr std::size_t kBlockRoom = 32;
constexpr std::ptrdiff_t kBlockReach = 96;

// One piece's walk, its state in locals of the caller: stores through the
// output's char pointer could alias the stage's members and make every byte
// reload them. Inlined into the walk, the fields stay in registers.
struct ZeroWalk {
  const unsigned char* const begin;
  const unsigned char* const end;
  const unsigned char* p;
  char* out;
  Run run;
  std::size_t heldZeros;
  bool sawZero;
  unsigned char previous;  // the byte before the piece
  bool shuffle;            // the blocks keep their bytes by SSSE3 shuffles

  unsigned char Before() const { return p > begin ? p[-1] : previous; }

  // Fraction digits: only trailing zeros are insignificant. True when the
  // run ends inside the piece.
  bool Fraction() {
    for (; p < end && IsDigit(*p); ++p) {
      if (*p == '0') {
        ++heldZeros;
        continue;
      }
      out = std::fill_n(out, heldZeros, '0');
      heldZeros = 0;
      *out++ = static_cast<char>(*p);
    }
    heldZeros = p < end ? 0 : heldZeros;
    return p < end;
  }
  // Leading zeros go; a run of nothing but zeros keeps one.
  bool Leading() {
    for (; p < end && *p == '0'; ++p) sawZero = true;
    if (p == end) return false;
    if (!IsDigit(*p) && sawZero) *out++ = '0';
    return true;
  }
  bool Copied() {
    while (p < end && IsDigit(*p)) *out++ = static_cast<char>(*p++);
    return p < end;
  }
  // The run p is in, to its end; false when that is the end of the piece.
  bool FinishRun() {
    bool ended = true;
    if (run == Run::Fraction) ended = Fraction();
    if (run == Run::Leading) {
      ended = Leading();
      if (ended && IsDigit(*p)) run = Run::Copied;
    }
    if (run == Run::Copied) ended = Copied();
    if (ended) run = Run::None;
    return ended;
  }
  // Blocks of 64 while they can be read; true when the last one ended inside
  // a run, which is then finished byte by byte (ended says whether it did).
  bool Blocks(bool& ended) {
#if defined(__SSE2__)
    if (end - p < kBlockReach) return false;
    ZeroCarry carry;
    do {
      ZerosInBlock(p, Before(), carry, out, shuffle);
      p += 64;
    } while (end - p >= kBlockReach);
    if (!IsDigit(p[-1]) || !IsDigit(*p)) return false;
    run = carry.fraction != 0 ? Run::Fraction : carry.leading != 0 ? Run::Leading : Run::Copied;
    heldZeros = carry.held;
    sawZero = true;
    ended = FinishRun();
    return true;
#else
    static_cast<void>(ended);
    return false;
#endif
  }
  // The bytes up to the next run, and that run; false when the piece ends first.
  bool NextRun() {
    while (p < end && !IsDigit(*p)) *out++ = static_cast<char>(*p++);
    if (p == end) return false;
    const unsigned char before = Before();
    if (before == '.') {
      // One digit stays.
      *out++ = static_cast<char>(*p++);
      heldZeros = 0;
      if (!Fraction()) return run = Run::Fraction, false;
      return true;
    }
    if (before != 'M' && before != 'G') {
      sawZero = false;
      if (!Leading()) return run = Run::Leading, false;
      if (!IsDigit(*p)) return true;
    }
    // Behind M or G the code is copied as it stands, so G107 keeps its value.
    if (!Copied()) return run = Run::Copied, false;
    return true;
  }
  // Runs from their start in one loop: a dispatch per run would cost a
  // mispredicted jump each.
  void Walk() {
    bool ended = FinishRun();
    while (ended) {
      if (Blocks(ended)) continue;
      ended = NextRun();
    }
  }
};

class ZeroRemoval final : public TextStage {
 public:
  explicit ZeroRemoval(ZeroKernel kernel) : shuffle_(kernel == ZeroKernel::Fastest && HasSsse3()) {}
  void Feed(std::string_view piece, std::string& text) override {
    if (piece.empty()) return;
    const auto* const begin = reinterpret_cast<const unsigned char*>(piece.data());
    const auto* const end = begin + piece.size();
    const auto* p = begin;
    std::size_t heldZeros = heldZeros_;
    if (run_ == Run::Fraction && heldZeros > 0) {
      // Fraction zeros held from earlier pieces come out before the walk, which
      // then never writes more than its piece and a "0" left by a cut run.
      while (p < end && *p == '0') ++p;
      if (p == end) {
        heldZeros_ += piece.size();
        return;
      }
      if (IsDigit(*p)) text.append(heldZeros + static_cast<std::size_t>(p - begin), '0');
      heldZeros = 0;
    }
    char* out = Grow(text, static_cast<std::size_t>(end - p) + 1 + kBlockRoom);
    ZeroWalk walk{begin, end, p, out, run_, heldZeros, sawZero_, previous_, shuffle_};
    walk.Walk();
    run_ = walk.run;
    heldZeros_ = walk.run == Run::Fraction ? walk.heldZeros : 0;
    sawZero_ = walk.sawZero;
    previous_ = end[-1];
    Cut(text, walk.out);
  }
  void Finish(std::string& text) override {
    // Held fraction zeros go.
    if (run_ == Run::Leading && sawZero_) text.push_back('0');
    run_ = Run::None;
    heldZeros_ = 0;
  }

 private:
  Run run_ = Run::None;
  unsigned char previous_ = 0;  // the byte before the piece; none at the start
  std::size_t heldZeros_ = 0;   // fraction zeros not yet known to be followed by a digit
  bool sawZero_ = false;        // a leading run has had a zero
  const bool shuffle_;
};

}  // namespace

std::unique_ptr<TextStage> ZeroRemovalStage(InComments inComments, ZeroKernel kernel) {
  if (inComments == InComments::Change) return std::make_unique<ZeroRemoval>(kernel);
  return std::make_unique<CommentsLeft<ZeroRemoval>>(kernel);
}

}  // namespace stankopis::core
