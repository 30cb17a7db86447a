#include "core/scaling.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "core/number_text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace stankopis::core {

namespace {

inline bool IsNumberCharacter(unsigned char c) {
  return static_cast<unsigned char>(c - '0') < 10 || c == '.' || c == '-' || c == '+';
}

// Index of a scaled letter in xyzij, or -1.
inline int ScaledLetter(unsigned char c) {
  switch (c | 0x20) {
    case 'x':
      return 0;
    case 'y':
      return 1;
    case 'z':
      return 2;
    case 'i':
      return 3;
    case 'j':
      return 4;
    default:
      return -1;
  }
}

// Room a divided run may take: a sign, a "0", and the plain form of any
// single value (".", 44 zeros and 7 digits for the smallest).
constexpr std::size_t kDividedRoom = 64;

// The divided run written at to, which has kDividedRoom bytes; its end.
char* WriteDivided(std::string_view numberText, double divisor, char* to) {
  std::string_view rest = numberText;
  if (rest.front() == '-' || rest.front() == '+') {
    *to++ = rest.front();
    rest.remove_prefix(1);
  }
  const ShortNumber run = ReadShortNumber(rest);
  const double value = run.ok ? run.value : TextValue(rest);
  const float q = ToSingle(value / divisor);
  if (q < 1.0f) *to++ = '0';
  if (q == 0.0f) {
    *to++ = '0';
  } else if (const std::size_t n = WriteShortSingle(to, q, /*trimmed=*/true); n > 0) {
    to += n;
  } else {
    std::string text;
    AppendPlainNumberText(text, q);
    to = std::copy(text.begin(), text.end(), to);
  }
  return to;
}

void AppendDivided(std::string_view numberText, double& divisor, std::string& out) {
  if (numberText.empty()) return;
  if (divisor == 0.0) divisor = 100.0;
  char buffer[kDividedRoom + kShortSingleRoom];
  out.append(buffer, static_cast<std::size_t>(WriteDivided(numberText, divisor, buffer) - buffer));
}

// The next byte at or after k that may be a scaled letter, or n.
std::size_t NextLetter(const char* data, std::size_t k, std::size_t n) {
#if defined(__SSE2__)
  const __m128i caseBit = _mm_set1_epi8(0x20);
  const __m128i x = _mm_set1_epi8('x'), y = _mm_set1_epi8('y'), z = _mm_set1_epi8('z');
  const __m128i i = _mm_set1_epi8('i'), j = _mm_set1_epi8('j');
  for (; k + 16 <= n; k += 16) {
    const __m128i lower = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + k)), caseBit);
    const __m128i found =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(lower, x), _mm_cmpeq_epi8(lower, y)),
                     _mm_or_si128(_mm_cmpeq_epi8(lower, z),
                                  _mm_or_si128(_mm_cmpeq_epi8(lower, i), _mm_cmpeq_epi8(lower, j))));
    const int mask = _mm_movemask_epi8(found);
    if (mask != 0) return k + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  for (; k < n; ++k)
    if (ScaledLetter(static_cast<unsigned char>(data[k])) >= 0) return k;
  return n;
}

}  // namespace

std::string NormaliseDivisorText(std::string_view text) {
  return TrimmedNumberText(std::fabs(TextValue(text)));
}

std::string NormaliseTypedDivisorText(std::string_view text) {
  if (IsNumberBeingTyped(text)) return std::string(text);
  return NormaliseDivisorText(text);
}

double DivisorValue(std::string_view divisorText) { return TextValue(divisorText); }

std::string DivideNumberText(std::string_view numberText, double& divisor) {
  std::string out;
  AppendDivided(numberText, divisor, out);
  return out;
}

void AppendScaledCoordinates(std::string_view text, double& divisor, std::string& out) {
  const std::size_t n = text.size();
  // The five searches of the letters never see each other's rewrites (a
  // rewritten run holds no scaled letter and keeps the character that ended
  // it), so one walk can follow all five: nextStart is where the search for
  // each letter would resume, in positions of the source text.
  std::array<std::size_t, 5> nextStart{};
  const char* const data = text.data();
  // Written through a pointer into room made ahead, grown when a stretch
  // and a divided run might not fit.
  const std::size_t begin = out.size();
  out.resize(begin + n + kDividedRoom);
  char* to = out.data() + begin;
  auto makeRoom = [&](std::size_t bytes) {
    const std::size_t used = static_cast<std::size_t>(to - out.data());
    if (out.size() - used >= bytes) return;
    out.resize(std::max(out.size() * 2, used + bytes));
    to = out.data() + used;
  };
  std::size_t copied = 0;
  for (std::size_t k = NextLetter(data, 0, n); k < n; k = NextLetter(data, k + 1, n)) {
    const int letter = ScaledLetter(static_cast<unsigned char>(data[k]));
    if (k < nextStart[letter]) continue;
    std::size_t e = k + 1;
    while (e < n && IsNumberCharacter(static_cast<unsigned char>(data[e]))) ++e;
    nextStart[letter] = e + 1;
    if (e == k + 1) continue;  // an empty run changes nothing
    if (divisor == 0.0) divisor = 100.0;
    makeRoom(k + 1 - copied + kDividedRoom);
    to = std::copy(data + copied, data + k + 1, to);
    to = WriteDivided(text.substr(k + 1, e - k - 1), divisor, to);
    copied = e;
    k = e - 1;  // the character that ended the run may be another letter
  }
  makeRoom(n - copied);
  to = std::copy(data + copied, data + n, to);
  out.resize(static_cast<std::size_t>(to - out.data()));
}

std::string ScaleCoordinates(std::string_view text, double divisor, ProgressObserver* progress) {
  const std::size_t n = text.size();
  if (progress) progress->Begin(static_cast<std::int64_t>(n));
  std::string out;
  AppendScaledCoordinates(text, divisor, out);
  // Every search ends by finding nothing, which sets the bar to 0.
  if (progress) progress->At(0);
  if (progress) progress->Finish(true);
  return out;
}

}  // namespace stankopis::core
