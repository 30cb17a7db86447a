#include "core/text_stages.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "core/code_page.h"
#include "core/number_text.h"
#include "core/renumbering.h"
#include "core/spaced_letters.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__x86_64__)
#include <tmmintrin.h>  // used only where the processor has SSSE3
#endif

namespace stankopis::core {

namespace {

inline bool IsDigit(unsigned char c) { return static_cast<unsigned char>(c - '0') < 10; }

// Room for n more bytes at the end of out; the caller writes them and then
// cuts out back to what it wrote.
char* Grow(std::string& out, std::size_t n) {
  const std::size_t old = out.size();
  out.resize(old + n);
  return out.data() + old;
}

void Cut(std::string& out, const char* end) { out.resize(static_cast<std::size_t>(end - out.data())); }

// The first of the two bytes at or after i; n when neither is there.
std::size_t FindEither(const char* data, std::size_t i, std::size_t n, char a, char b) {
#if defined(__SSE2__)
  const __m128i wantA = _mm_set1_epi8(a), wantB = _mm_set1_epi8(b);
  for (; i + 16 <= n; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const int mask =
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, wantA), _mm_cmpeq_epi8(block, wantB)));
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  for (; i < n; ++i) {
    if (data[i] == a || data[i] == b) return i;
  }
  return n;
}

#if defined(__SSE2__)
// What zero removal needs of 64 bytes, as bit masks with bit k for byte k:
// one compare per 16 bytes instead of a branch per byte.
struct ZeroMasks {
  std::uint64_t digits = 0, zeros = 0, points = 0, codes = 0;
};

inline std::uint64_t MaskOf(__m128i bytes) { return static_cast<std::uint16_t>(_mm_movemask_epi8(bytes)); }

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

bool useSsse3 = HasSsse3();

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

inline char* PutKeptFastest(char* to, const unsigned char* from, std::uint64_t dropped) {
  return useSsse3 ? PutKeptShuffled(to, from, dropped) : PutKept(to, from, dropped);
}
#else
inline char* PutKeptFastest(char* to, const unsigned char* from, std::uint64_t dropped) {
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
#endif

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

class SpaceInsertion final : public TextStage {
 public:
  void Feed(std::string_view piece, std::string& out) override {
    const auto* in = reinterpret_cast<const unsigned char*>(piece.data());
    const std::size_t n = piece.size();
    if (n == 0) return;
    char* const to = Grow(out, 2 * n);
    std::size_t j = 0;
    auto one = [&](unsigned char c, unsigned char before) {
      to[j] = ' ';
      j += static_cast<std::size_t>(kSpacedLetter[c] & (before != ' '));
      to[j++] = static_cast<char>(c);
    };
    one(in[0], previous_);
    std::size_t i = 1;
#if defined(__SSE2__)
    // A block where no letter follows a non-blank is stored whole; real
    // programs mostly have their blanks already.
    const __m128i a = _mm_set1_epi8('a'), bias = _mm_set1_epi8(static_cast<char>(0x80));
    // Unsigned "below 26" through a signed compare, both sides shifted by 128.
    const __m128i limit = _mm_set1_epi8(static_cast<char>(0x80 + 26)), caseBit = _mm_set1_epi8(0x20);
    const __m128i n_ = _mm_set1_epi8('n'), blank = _mm_set1_epi8(' ');
    for (; i + 16 <= n; i += 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
      const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i - 1));
      const __m128i lower = _mm_or_si128(block, caseBit);
      const __m128i letter = _mm_cmplt_epi8(_mm_xor_si128(_mm_sub_epi8(lower, a), bias), limit);
      const __m128i spaced = _mm_andnot_si128(_mm_cmpeq_epi8(lower, n_), letter);
      const __m128i wanted = _mm_andnot_si128(_mm_cmpeq_epi8(before, blank), spaced);
      if (_mm_movemask_epi8(wanted) == 0) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + j), block);
        j += 16;
        continue;
      }
      for (std::size_t k = i; k < i + 16; ++k) one(in[k], in[k - 1]);
    }
#endif
    for (; i < n; ++i) one(in[i], in[i - 1]);
    previous_ = in[n - 1];
    Cut(out, to + j);
  }
  void Finish(std::string&) override {}

 private:
  // The first character of the text never gets a blank: it "follows" one.
  unsigned char previous_ = ' ';
};

#if defined(__SSE2__)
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
void ZerosInBlock(const unsigned char* p, unsigned char before, ZeroCarry& carry, char*& out) {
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
  out = PutKeptFastest(out, p, (leading & nextDigits) | fractionDropped);
}
#endif

class ZeroRemoval final : public TextStage {
 public:
  void Feed(std::string_view piece, std::string& text) override {
    if (piece.empty()) return;
    const auto* const begin = reinterpret_cast<const unsigned char*>(piece.data());
    const auto* const end = begin + piece.size();
    const auto* p = begin;
    // The state in locals: stores through the output's char pointer could
    // alias members and make every byte reload them.
    Run run = run_;
    std::size_t heldZeros = heldZeros_;
    bool sawZero = sawZero_;
    if (run == Run::Fraction && heldZeros > 0) {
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
    // Fraction digits: only trailing zeros are insignificant. True when the
    // run ends inside the piece.
    auto fraction = [&] {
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
    };
    // Leading zeros go; a run of nothing but zeros keeps one.
    auto leading = [&] {
      for (; p < end && *p == '0'; ++p) sawZero = true;
      if (p == end) return false;
      if (!IsDigit(*p) && sawZero) *out++ = '0';
      return true;
    };
    auto copied = [&] {
      while (p < end && IsDigit(*p)) *out++ = static_cast<char>(*p++);
      return p < end;
    };
    // The run p is in, to its end; false when that is the end of the piece.
    auto finishRun = [&] {
      bool ended = true;
      if (run == Run::Fraction) ended = fraction();
      if (run == Run::Leading) {
        ended = leading();
        if (ended && IsDigit(*p)) run = Run::Copied;
      }
      if (run == Run::Copied) ended = copied();
      if (ended) run = Run::None;
      return ended;
    };
    // Runs from their start in one loop: a dispatch per run would cost a
    // mispredicted jump each.
    bool ended = finishRun();
    while (ended) {
#if defined(__SSE2__)
      if (end - p >= kBlockReach) {
        // Blocks of 64 while they can be read, then on byte by byte in the run
        // the last block ended in, if any.
        ZeroCarry carry;
        do {
          ZerosInBlock(p, p > begin ? p[-1] : previous_, carry, out);
          p += 64;
        } while (end - p >= kBlockReach);
        if (IsDigit(p[-1]) && IsDigit(*p)) {
          run = carry.fraction != 0 ? Run::Fraction : carry.leading != 0 ? Run::Leading : Run::Copied;
          heldZeros = carry.held;
          sawZero = true;
          ended = finishRun();
          continue;
        }
      }
#endif
      while (p < end && !IsDigit(*p)) *out++ = static_cast<char>(*p++);
      if (p == end) break;
      const unsigned char before = p > begin ? p[-1] : previous_;
      if (before == '.') {
        // One digit stays.
        *out++ = static_cast<char>(*p++);
        heldZeros = 0;
        if (!(ended = fraction())) run = Run::Fraction;
        continue;
      }
      if (before != 'M' && before != 'G') {
        sawZero = false;
        if (!(ended = leading())) {
          run = Run::Leading;
          break;
        }
        if (!IsDigit(*p)) continue;
      }
      // Behind M or G the code is copied as it stands, so G107 keeps its value.
      if (!(ended = copied())) run = Run::Copied;
    }
    run_ = run;
    heldZeros_ = run == Run::Fraction ? heldZeros : 0;
    sawZero_ = sawZero;
    previous_ = end[-1];
    Cut(text, out);
  }
  void Finish(std::string& text) override {
    // Held fraction zeros go.
    if (run_ == Run::Leading && sawZero_) text.push_back('0');
    run_ = Run::None;
    heldZeros_ = 0;
  }

 private:
  // The digit run the last piece ended in, if any.
  enum class Run { None, Fraction, Leading, Copied };
  // What a block's stores may write past the bytes they keep, and how far
  // from its start it reads.
  static constexpr std::size_t kBlockRoom = 32;
  static constexpr std::ptrdiff_t kBlockReach = 96;

  Run run_ = Run::None;
  unsigned char previous_ = 0;  // the byte before the piece; none at the start
  std::size_t heldZeros_ = 0;   // fraction zeros not yet known to be followed by a digit
  bool sawZero_ = false;        // a leading run has had a zero
};

// Finds the next CR LF at or after from; the end of text when there is none.
// Scanned inline: lines are short, and a memchr call per line costs more.
std::size_t NextCrLf(std::string_view text, std::size_t from) {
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

class LineInsertion final : public TextStage {
 public:
  LineInsertion(std::vector<std::size_t> ticked, std::string_view before, std::string_view after)
      : ticked_(std::move(ticked)), before_(before), after_(after) {
    std::sort(ticked_.begin(), ticked_.end());
    ticked_.erase(std::unique(ticked_.begin(), ticked_.end()), ticked_.end());
    passing_ = ticked_.empty();
  }

  void Feed(std::string_view piece, std::string& out) override {
    const std::size_t n = piece.size();
    if (n == 0) return;
    if (passing_) return PassOn(piece, out);
    std::size_t i = 0;
    if (heldCr_) {
      heldCr_ = false;
      if (piece.front() == '\n') {
        EndLine(out);
        i = 1;
      } else {
        out.push_back('\r');
      }
    }
    CrLfScan lineEnds(piece, i);
    while (i < n) {
      if (!lineOpen_ && !IsTicked()) {
        // Lines before the next tick come out as they stand, in one copy.
        // A CR LF read with the piece before may have passed the last tick.
        const std::size_t stop = next_ < ticked_.size() ? ticked_[next_] : ~std::size_t{0};
        std::size_t last = n;
        while (line_ < stop) {
          const std::size_t at = lineEnds.Next();
          if (at == n) break;
          last = at;
          ++line_;
        }
        if (last != n) {
          Separate(out);
          out.append(piece.substr(i, last - i));
          i = last + 2;
          continue;
        }
      }
      if (!lineOpen_) BeginLine(out);
      const std::size_t at = lineEnds.Next();
      if (at == n) {
        // A CR at the end of the piece may begin a line end.
        heldCr_ = piece.back() == '\r';
        out.append(piece.substr(i, n - i - static_cast<std::size_t>(heldCr_)));
        break;
      }
      out.append(piece.substr(i, at - i));
      EndLine(out);
      i = at + 2;
      if (next_ == ticked_.size()) {
        // The CR LF just read goes in front of the next line, if there is one.
        passing_ = true;
        owed_ = "\r\n";
        return PassOn(piece.substr(i), out);
      }
    }
  }
  void Finish(std::string& out) override {
    if (passing_) {
      // A CR LF at the very end gives no further line; a lone CR is a character.
      if (owed_ == "\r") out.push_back('\r');
      owed_.clear();
      return;
    }
    if (heldCr_) out.push_back('\r');
    heldCr_ = false;
    if (lineOpen_) EndLine(out);
  }

 private:
  // With no tick ahead, the rest of the text is the result as it stands but
  // for a CR LF at its very end, which is held back until more follows.
  void PassOn(std::string_view piece, std::string& out) {
    if (piece.empty()) return;
    std::string joined;
    if (piece.size() < 2) {
      joined = owed_;
      joined.append(piece);
      owed_.clear();
      piece = joined;
    }
    const std::size_t n = piece.size();
    const std::size_t held = piece.ends_with("\r\n") ? 2 : piece.back() == '\r' ? 1 : 0;
    out.append(owed_);
    out.append(piece.substr(0, n - held));
    owed_.assign(piece.substr(n - held));
  }

  bool IsTicked() const { return next_ < ticked_.size() && ticked_[next_] == line_; }

  void Separate(std::string& out) {
    if (!first_) out.append("\r\n");
    first_ = false;
  }

  // "N<number> " as the trimmed NumberText of a whole number writes it, then the text.
  void PutInserted(std::string_view inserted, std::string& out) {
    Separate(out);
    char prefix[24];
    prefix[0] = 'N';
    const auto written = std::to_chars(prefix + 1, prefix + sizeof prefix - 1, line_);
    *written.ptr = ' ';
    out.append(prefix, written.ptr + 1);
    out.append(inserted);
  }

  void BeginLine(std::string& out) {
    if (IsTicked() && !before_.empty()) PutInserted(before_, out);
    Separate(out);
    lineOpen_ = true;
  }

  void EndLine(std::string& out) {
    if (IsTicked()) {
      if (!after_.empty()) PutInserted(after_, out);
      ++next_;
    }
    ++line_;
    lineOpen_ = false;
  }

  std::vector<std::size_t> ticked_;  // sorted, each once
  std::string before_, after_;
  std::size_t next_ = 0;  // the first tick not behind the current line
  std::size_t line_ = 0;  // 0-based number of the current or next line
  bool lineOpen_ = false;
  bool first_ = true;     // no line written yet
  bool heldCr_ = false;   // the open line's last byte so far, a CR, not yet written
  bool passing_ = false;  // no tick ahead: bytes pass as they are
  std::string owed_;      // passing: the end of the bytes so far, which may be the text's last CR LF
};

// Where lines as the text holds them, from the line at i on, stop being
// taken in blocks of 64 bytes: a few compares per 16 bytes instead of a search
// and a branch per line, and blocks at fixed steps, so that the next one can
// be read before this one is decided. sameTo becomes the CR of the last line
// taken. A CR LF is before i, so each block is read with the byte before it.
std::size_t SameLinesEnd(const char* data, std::size_t i, std::size_t n, std::size_t& sameTo) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), blank = _mm_set1_epi8(' ');
  std::size_t at = i;
  for (; at + 64 <= n; at += 64) {
    __m128i wrong = _mm_setzero_si128();
    for (std::size_t k = 0; k < 64; k += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + k));
      const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + k - 1));
      const __m128i isCr = _mm_cmpeq_epi8(v, cr);
      // An LF without a CR before it or a CR without one after it; a line
      // begun by its CR (empty) or by a blank; a blank before a CR.
      wrong = _mm_or_si128(wrong, _mm_xor_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(before, cr)));
      wrong = _mm_or_si128(
          wrong, _mm_and_si128(_mm_cmpeq_epi8(before, lf), _mm_or_si128(isCr, _mm_cmpeq_epi8(v, blank))));
      wrong = _mm_or_si128(wrong, _mm_and_si128(isCr, _mm_cmpeq_epi8(before, blank)));
    }
    if (_mm_movemask_epi8(wrong) != 0) break;
  }
  // Up to the last LF of the blocks taken: a CR in the last byte of the last
  // one may lack its LF.
  std::size_t end = at;
  while (end > i && data[end - 1] != '\n') --end;
  if (end > i) {
    sameTo = end - 2;
    return end;
  }
#endif
  static_cast<void>(data);
  static_cast<void>(n);
  static_cast<void>(sameTo);
  return i;
}

class ProgramReading final : public TextStage {
 public:
  void Feed(std::string_view piece, std::string& out) override {
    Walk(piece, out, [&](std::string_view same) { out.append(same); });
  }
  // Stretches of the piece that come out as they stand go to next as they
  // are, without a copy in between.
  void FeedOn(std::string_view piece, TextStage& next, std::string& between, std::string& out) override {
    between.clear();
    Walk(piece, between, [&](std::string_view same) {
      next.Feed(between, out);
      between.clear();
      next.Feed(same, out);
    });
    next.Feed(between, out);
  }
  void Finish(std::string& out) override {
    // A line end at the very end gives no further line.
    if (heldCrs_ > 0 || !line_.empty()) EndLine({}, out);
    for (std::size_t k = 1; k < heldCrs_; ++k) Put({}, out);
    heldCrs_ = 0;
  }

 private:
  template <class Same>
  void Walk(std::string_view piece, std::string& out, Same&& putStretch) {
    const char* const data = piece.data();
    const std::size_t n = piece.size();
    std::size_t i = 0;
    if (heldCrs_ > 0) {
      while (i < n && data[i] == '\r') ++heldCrs_, ++i;
      if (i == n) return;
      EndLine({}, out);
      if (data[i] == '\n') {
        ++i;
      } else {
        for (std::size_t k = 1; k < heldCrs_; ++k) Put({}, out);
      }
      heldCrs_ = 0;
    }
    std::size_t start = i;
    // Lines that are already as the text holds them (no blank at either end,
    // CR LF after them, the text begun) come out as they stand: "\r\n" and
    // the stretch up to the last one's CR LF, in one copy.
    std::size_t sameFrom = 0, sameTo = 0;
    auto putSame = [&] {
      if (sameTo == 0) return;
      out.append("\r\n");
      putStretch(std::string_view(data + sameFrom, sameTo - sameFrom));
      sameTo = 0;
    };
    while (i < n) {
      i = FindEither(data, i, n, '\r', '\n');
      if (i == n) break;
      const char c = data[i];
      if (c == '\r' && i + 1 < n && data[i + 1] == '\n' && textBegun_ && line_.empty() && i > start &&
          data[start] != ' ' && data[i - 1] != ' ') {
        if (sameTo == 0) sameFrom = start;
        sameTo = i;
        start = i = SameLinesEnd(data, i + 2, n, sameTo);
        continue;
      }
      putSame();
      if (c == '\n') {
        EndLine(piece.substr(start, i - start), out);
        start = ++i;
        continue;
      }
      // Some CAM systems end lines with CR CR LF: a run of CRs and its LF is
      // one line end; without the LF each CR ends a line.
      std::size_t run = i;
      while (run < n && data[run] == '\r') ++run;
      if (run == n) {
        line_.append(piece.substr(start, i - start));
        heldCrs_ = run - i;
        return;
      }
      EndLine(piece.substr(start, i - start), out);
      if (data[run] == '\n') {
        ++run;
      } else {
        for (std::size_t k = i + 1; k < run; ++k) Put({}, out);
      }
      start = i = run;
    }
    putSame();
    line_.append(piece.substr(start));
  }

  // Empty lines before the first non-empty one leave no line.
  void Put(std::string_view line, std::string& out) {
    const std::string_view trimmed = Trimmed(line);
    if (textBegun_) out.append("\r\n");
    out.append(trimmed);
    textBegun_ = textBegun_ || !trimmed.empty();
  }
  void EndLine(std::string_view rest, std::string& out) {
    if (line_.empty()) {
      Put(rest, out);
    } else {
      line_.append(rest);
      Put(line_, out);
      line_.clear();
    }
  }

  std::string line_;         // begun in an earlier piece
  std::size_t heldCrs_ = 0;  // CRs at the end of the pieces so far, not yet known to end in LF
  bool textBegun_ = false;
};

}  // namespace

namespace testing {
void UseSsse3(bool use) {
#if defined(__SSE2__) && defined(__x86_64__)
  useSsse3 = use && HasSsse3();
#else
  static_cast<void>(use);
#endif
}
}  // namespace testing

std::unique_ptr<TextStage> PlusRemovalStage() { return std::make_unique<PlusRemoval>(); }
std::unique_ptr<TextStage> SpaceInsertionStage() { return std::make_unique<SpaceInsertion>(); }
std::unique_ptr<TextStage> ZeroRemovalStage() { return std::make_unique<ZeroRemoval>(); }
std::unique_ptr<TextStage> RenumberingStage() { return std::make_unique<Renumbering>(); }
std::unique_ptr<TextStage> ReplacementStage(std::string_view search, std::string_view replacement) {
  return std::make_unique<Replacement>(search, replacement);
}
std::unique_ptr<TextStage> LineInsertionStage(std::vector<std::size_t> ticked, std::string_view before,
                                              std::string_view after) {
  return std::make_unique<LineInsertion>(std::move(ticked), before, after);
}
std::unique_ptr<TextStage> ProgramReaderStage() { return std::make_unique<ProgramReading>(); }

// The last stage writes to out and needs no buffer, so three stages have two.
StageChain::StageChain(std::vector<std::unique_ptr<TextStage>> stages)
    : stages_(std::move(stages)), between_(stages_.empty() ? 0 : stages_.size() - 1) {}

void TextStage::FeedOn(std::string_view piece, TextStage& next, std::string& between, std::string& out) {
  between.clear();
  Feed(piece, between);
  next.Feed(between, out);
}

void StageChain::Feed(std::string_view piece, std::string& out) {
  std::size_t k = 0;
  if (stages_.size() >= 2) {
    std::string& into = stages_.size() == 2 ? out : between_[1];
    // With two stages into is out itself, which may hold earlier results and must not be emptied.
    if (stages_.size() > 2) into.clear();
    stages_[0]->FeedOn(piece, *stages_[1], between_[0], into);
    piece = into;
    k = 2;
  }
  for (; k < stages_.size(); ++k) {
    std::string& into = k + 1 == stages_.size() ? out : between_[k];
    if (k + 1 < stages_.size()) into.clear();
    stages_[k]->Feed(piece, into);
    // The view stays valid because the next stage writes to another string.
    piece = into;
  }
  if (stages_.empty()) out.append(piece);
}

void StageChain::Finish(std::string& out) {
  // What a stage settles at the end is the last piece of the next one.
  std::string carried;
  for (std::size_t k = 0; k < stages_.size(); ++k) {
    std::string produced;
    // The first stage is fed an empty piece here, so Feed must accept one.
    stages_[k]->Feed(carried, produced);
    stages_[k]->Finish(produced);
    carried = std::move(produced);
  }
  // A stage that gives all at the end (the sum check) gives a whole result: not copied again.
  if (out.empty())
    out = std::move(carried);
  else
    out.append(carried);
}

bool TextStage::FinishGiving(std::string& out, const std::function<bool(std::string_view)>& give) {
  Finish(out);
  const bool given = give(out);
  out.clear();
  return given;
}

bool StageChain::FinishGiving(std::string& out, const std::function<bool(std::string_view)>& give) {
  if (stages_.empty()) return TextStage::FinishGiving(out, give);
  std::string carried;
  for (std::size_t k = 0; k + 1 < stages_.size(); ++k) {
    std::string produced;
    stages_[k]->Feed(carried, produced);
    stages_[k]->Finish(produced);
    carried = std::move(produced);
  }
  // What the earlier stages settle is held whole; the last one alone decides how its result is cut
  // up for give.
  stages_.back()->Feed(carried, out);
  return stages_.back()->FinishGiving(out, give);
}

std::string RunInPieces(TextStage& stage, std::string_view source, std::size_t pieceSize) {
  std::string out;
  // With a size of 0 the loop would never advance.
  pieceSize = std::max<std::size_t>(pieceSize, 1);
  for (std::size_t at = 0; at < source.size(); at += pieceSize) stage.Feed(source.substr(at, pieceSize), out);
  stage.Finish(out);
  return out;
}

}  // namespace stankopis::core
