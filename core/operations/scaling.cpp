#include "core/operations/scaling.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/text/characters.h"
#include "core/text/number_text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace stankopis::core {

namespace {

inline bool IsNumberCharacter(unsigned char c) {
  return static_cast<unsigned char>(c - '0') < 10 || c == '.' || c == '-' || c == '+';
}

// The divisor as a decimal, mantissa x 10^exponent: the shortest decimal
// that reads back as the double, which for the box's texts (at most 15
// significant digits) is the text's own value.
struct ExactDivisor {
  std::uint64_t mantissa = 1;  // below 10^17, no trailing zero
  int digits = 1;              // of the mantissa
  int exponent = 2;
  bool negative = false;
  // floor((2^64 - 1) / mantissa): n x reciprocal / 2^64 falls short of
  // n / mantissa by less than 1 for every 64-bit n, so one correction step
  // makes it the exact quotient.
  std::uint64_t reciprocal = ~std::uint64_t{0};

  // n / mantissa and n % mantissa without a division instruction.
  std::uint64_t Divide(std::uint64_t n, std::uint64_t& remainder) const {
    __extension__ typedef unsigned __int128 Wide;
    std::uint64_t q = static_cast<std::uint64_t>((static_cast<Wide>(n) * reciprocal) >> 64);
    remainder = n - q * mantissa;
    if (remainder >= mantissa) ++q, remainder -= mantissa;
    return q;
  }
};

constexpr std::uint64_t kPowersOfTen[] = {1ULL,
                                          10ULL,
                                          100ULL,
                                          1000ULL,
                                          10000ULL,
                                          100000ULL,
                                          1000000ULL,
                                          10000000ULL,
                                          100000000ULL,
                                          1000000000ULL,
                                          10000000000ULL,
                                          100000000000ULL,
                                          1000000000000ULL,
                                          10000000000000ULL,
                                          100000000000000ULL,
                                          1000000000000000ULL,
                                          10000000000000000ULL,
                                          100000000000000000ULL,
                                          1000000000000000000ULL,
                                          10000000000000000000ULL};

ExactDivisor MakeExactDivisor(double divisor) {
  ExactDivisor d;
  if (!std::isfinite(divisor) || divisor == 0.0) return d;  // 100
  d.negative = divisor < 0.0;
  char buffer[48];
  const auto written =
      std::to_chars(buffer, buffer + sizeof buffer, std::fabs(divisor), std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
  const std::size_t e = text.find('e');
  std::uint64_t mantissa = 0;
  int digits = 0;
  for (const char c : text.substr(0, e))
    if (c != '.') mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0'), ++digits;
  int exponent = 0;
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
  while (digits > 1 && mantissa % 10 == 0) mantissa /= 10, --digits;
  d.mantissa = mantissa;
  d.reciprocal = ~std::uint64_t{0} / mantissa;
  d.digits = digits;
  d.exponent = exponent - (digits - 1);
  return d;
}

// The leading number of a run's rest as TextValue reads it (a sign, digits,
// one point) by its significant digits: the pieces a and b, leading zeros
// left out, stand for the whole number ab x 10^exponent; a is empty for zero.
struct RunNumber {
  bool negative = false;
  std::string_view a, b;
  std::int64_t exponent = 0;
  std::size_t Digits() const { return a.size() + b.size(); }
};

RunNumber ReadRunNumber(std::string_view rest) {
  RunNumber number;
  std::size_t i = 0;
  if (i < rest.size() && (rest[i] == '-' || rest[i] == '+')) number.negative = rest[i++] == '-';
  while (i < rest.size() && rest[i] == '0') ++i;
  const std::size_t wholeStart = i;
  while (i < rest.size() && IsDigit(rest[i])) ++i;
  number.a = rest.substr(wholeStart, i - wholeStart);
  if (i < rest.size() && rest[i] == '.') {
    const std::size_t fractionStart = ++i;
    while (i < rest.size() && IsDigit(rest[i])) ++i;
    number.b = rest.substr(fractionStart, i - fractionStart);
  }
  number.exponent = -static_cast<std::int64_t>(number.b.size());
  if (number.a.empty()) {
    while (!number.b.empty() && number.b.front() == '0') number.b.remove_prefix(1);
    number.a = number.b;
    number.b = {};
  }
  return number;
}

// n bytes, n at most 64, copied by stores of fixed size that read and write
// only the n bytes: a copy this short costs more as a library call.
void CopyShort(char* to, const char* from, std::size_t n) {
  if (n >= 8) {
    for (std::size_t k = 0; k + 8 < n; k += 8) std::memcpy(to + k, from + k, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else {
    for (std::size_t k = 0; k < n; ++k) to[k] = from[k];
  }
}

// Where scaling writes: a buffer appended to out when full, so that the many
// short pieces of a line are stored, not each appended.
class Output {
 public:
  explicit Output(std::string& out) : out_(out) {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output() { Flush(); }
  // Where n bytes are to be written, all of them; spare bytes behind them
  // may be written too (spare is small), and are written over by what follows.
  char* Room(std::size_t n, std::size_t spare = 0) {
    if (used_ + n + spare > sizeof buffer_) Flush();
    if (n > sizeof buffer_) {
      const std::size_t at = out_.size();
      out_.resize(at + n);
      return out_.data() + at;
    }
    char* const at = buffer_ + used_;
    used_ += n;
    return at;
  }
  void Append(const char* from, std::size_t n) {
    if (n > 64) {
      Flush();
      out_.append(from, n);
    } else {
      CopyShort(Room(n), from, n);
    }
  }
  void Append(char c) { *Room(1) = c; }
  void Flush() {
    out_.append(buffer_, used_);
    used_ = 0;
  }

 private:
  std::string& out_;
  std::size_t used_ = 0;
  char buffer_[8192];
};

// A non-zero quotient ab x 10^exponent (a's first digit not 0) in plain
// decimal: "0" in front when it is below 1, no zero before the point, no
// trailing fraction zeros.
void AppendQuotient(Output& out, std::string_view a, std::string_view b, std::int64_t exponent,
                    bool negative) {
  while (!b.empty() && b.back() == '0') b.remove_suffix(1), ++exponent;
  if (b.empty())
    while (!a.empty() && a.back() == '0') a.remove_suffix(1), ++exponent;
  const auto length = static_cast<std::int64_t>(a.size() + b.size());
  const std::int64_t whole = length + exponent;  // digits before the point
  // Its length first, so the text is put in place at once.
  const std::size_t head = (negative || whole <= 0 ? 1 : 0) + (negative ? 1 : 0);
  std::size_t size = head + static_cast<std::size_t>(length);
  if (whole <= 0)
    size += 1 + static_cast<std::size_t>(-whole);
  else if (whole >= length)
    size += static_cast<std::size_t>(whole - length);
  else
    size += 1;
  char* p = out.Room(size);
  if (negative || whole <= 0) *p++ = '0';
  if (negative) *p++ = '-';
  const auto put = [&p](std::string_view piece) {
    if (piece.empty()) return;  // an empty piece may have no address
    if (piece.size() <= 64)
      CopyShort(p, piece.data(), piece.size());
    else
      std::memcpy(p, piece.data(), piece.size());
    p += piece.size();
  };
  if (whole <= 0) {
    *p++ = '.';
    std::memset(p, '0', static_cast<std::size_t>(-whole));
    p += -whole;
    put(a);
    put(b);
  } else if (whole >= length) {
    put(a);
    put(b);
    std::memset(p, '0', static_cast<std::size_t>(whole - length));
  } else if (const auto before = static_cast<std::size_t>(whole); before <= a.size()) {
    put(a.substr(0, before));
    *p++ = '.';
    put(a.substr(before));
    put(b);
  } else {
    put(a);
    put(b.substr(0, before - a.size()));
    *p++ = '.';
    put(b.substr(before - a.size()));
  }
}

// Whether a quotient cut behind its last kept digit goes up: twice the part
// cut off against one unit of that digit, a tie going to the even digit.
bool RoundsUp(std::uint64_t twiceCut, std::uint64_t unit, bool lastOdd) {
  return twiceCut > unit || (twiceCut == unit && lastOdd);
}

// n / the divisor to `significant` digits, rounded half to even: n has as
// many digits as significant and the divisor's together, so the quotient
// has significant digits or one more, and the one more is cut here (one
// fewer zero then stands behind the dividend).
template <typename Zeros>
std::uint64_t RoundedQuotient(std::uint64_t n, const ExactDivisor& divisor, std::uint64_t limit,
                              Zeros& zeros) {
  const std::uint64_t m = divisor.mantissa;
  std::uint64_t r;
  std::uint64_t q = divisor.Divide(n, r);
  bool up;
  if (q >= limit) {
    const std::uint64_t dropped = q % 10;
    q /= 10;
    --zeros;
    up = RoundsUp(2 * (dropped * m + r), 10 * m, q % 2 == 1);
  } else {
    up = RoundsUp(2 * r, m, q % 2 == 1);
  }
  return q + up;
}

// ab / mantissa to `significant` digits with one division, where the
// dividend it needs fits in 64 bits; false where it does not.
bool DivideShort(const RunNumber& number, const ExactDivisor& divisor, std::size_t significant, bool negative,
                 Output& out) {
  const std::size_t k = number.Digits();
  const std::size_t dividendDigits = significant + static_cast<std::size_t>(divisor.digits);
  if (dividendDigits > 19) return false;
  std::uint64_t n = 0;
  for (const char c : number.a) n = n * 10 + static_cast<std::uint64_t>(c - '0');
  for (const char c : number.b) n = n * 10 + static_cast<std::uint64_t>(c - '0');
  // With as many digits as significant and the divisor's together, the
  // quotient has significant digits or one more.
  std::size_t zeros = dividendDigits - k;
  n *= kPowersOfTen[zeros];
  const std::uint64_t q = RoundedQuotient(n, divisor, kPowersOfTen[significant], zeros);
  char digits[24];
  const char* const end = std::to_chars(digits, digits + sizeof digits, q).ptr;
  AppendQuotient(out, std::string_view(digits, static_cast<std::size_t>(end - digits)), {},
                 number.exponent - divisor.exponent - static_cast<std::int64_t>(zeros), negative);
  return true;
}

// The same by long division, a digit at a time: linear in the digits.
void DivideLong(const RunNumber& number, const ExactDivisor& divisor, std::size_t significant, bool negative,
                Output& out) {
  const std::uint64_t m = divisor.mantissa;
  std::string q;
  q.reserve(significant + 1);
  std::uint64_t remainder = 0;
  const auto step = [&](char digit) {
    remainder = remainder * 10 + static_cast<std::uint64_t>(digit - '0');
    const std::uint64_t d = remainder / m;
    remainder %= m;
    if (!q.empty() || d != 0) q.push_back(static_cast<char>('0' + d));
  };
  // The divisor being at least 2, every digit of the number is taken before
  // the quotient has as many significant digits as the number.
  for (const char c : number.a) step(c);
  for (const char c : number.b) step(c);
  std::int64_t zeros = 0;
  for (; q.size() < significant; ++zeros) step('0');
  if (RoundsUp(2 * remainder, m, (q.back() - '0') % 2 == 1)) {
    std::size_t k = q.size();
    while (k > 0 && q[k - 1] == '9') q[--k] = '0';
    if (k == 0)
      q.insert(q.begin(), '1');
    else
      ++q[k - 1];
  }
  AppendQuotient(out, q, {}, number.exponent - divisor.exponent - zeros, negative);
}

// A positive quotient q x 10^exponent of at most eight digits written as
// AppendQuotient writes it, its digits kept in a register and stored eight at
// a time; false, with nothing written, for more than eight zeros to write.
bool PutShortQuotient(Output& out, std::uint64_t q, std::int64_t exponent) {
  const std::uint64_t values = EightDigits(static_cast<std::uint32_t>(q));
  // The first digit stands in the lowest byte: leading zeros are the low
  // zero bytes, trailing zeros the high ones.
  const int leading = std::countr_zero(values) / 8;
  const int trailing = std::countl_zero(values) / 8;
  const int count = 8 - leading - trailing;
  exponent += trailing;
  const std::int64_t whole = count + exponent;  // digits before the point
  if (whole < -8 || whole > count + 8) return false;
  constexpr std::uint64_t kZeros = 0x3030303030303030ULL;
  const std::uint64_t digits = (values >> (8 * leading)) + kZeros;  // zeros behind the digits too
  const std::size_t size = static_cast<std::size_t>(whole <= 0       ? 2 - whole + count
                                                    : whole >= count ? whole
                                                                     : count + 1);
  // Each store writes eight bytes; those past size are written over later.
  char* p = out.Room(size, 8);
  if (whole <= 0) {
    std::memcpy(p, "0.", 2);
    std::memcpy(p + 2, &kZeros, 8);
    std::memcpy(p + 2 - whole, &digits, 8);
  } else if (whole >= count) {
    std::memcpy(p, &digits, 8);
    std::memcpy(p + count, &kZeros, 8);
  } else {
    std::memcpy(p, &digits, 8);
    p[whole] = '.';
    const std::uint64_t fraction = digits >> (8 * whole);
    std::memcpy(p + whole + 1, &fraction, 8);
  }
  return true;
}

// A quotient q x 10^exponent (q not 0) written as AppendQuotient writes it.
void AppendWholeQuotient(Output& out, std::uint64_t q, std::int64_t exponent, bool negative) {
  if (!negative && q < 100000000 && PutShortQuotient(out, q, exponent)) return;
  char digits[20];
  const char* const end = std::to_chars(digits, digits + sizeof digits, q).ptr;
  AppendQuotient(out, std::string_view(digits, static_cast<std::size_t>(end - digits)), {}, exponent,
                 negative);
}

// The common run divided in one walk over its digits, as DivideShort divides
// it; false, with nothing written, where the general path must: zero, or a
// dividend beyond 64 bits.
// The significant digits n of a number with fractionDigits behind its point
// divided as DivideShort divides them; false, with nothing written, where the
// dividend it needs does not fit in 64 bits.
bool AppendDividedDigits(std::uint64_t n, std::int64_t digits, std::int64_t fractionDigits,
                         const ExactDivisor& divisor, bool negative, Output& out) {
  const std::int64_t significant = std::max<std::int64_t>(7, digits);
  const std::int64_t dividendDigits = significant + divisor.digits;
  if (dividendDigits > 19) return false;
  std::int64_t zeros = dividendDigits - digits;
  n *= kPowersOfTen[zeros];
  const std::uint64_t q = RoundedQuotient(n, divisor, kPowersOfTen[significant], zeros);
  AppendWholeQuotient(out, q, -fractionDigits - divisor.exponent - zeros, negative != divisor.negative);
  return true;
}

// The common run divided in one walk over its digits, as DivideShort divides
// it; false, with nothing written, where the general path must: zero, or a
// dividend beyond 64 bits.
bool AppendDividedShort(std::string_view rest, const ExactDivisor& divisor, Output& out) {
  const char* p = rest.data();
  const char* const end = p + rest.size();
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  while (p < end && *p == '0') ++p;
  std::uint64_t n = 0;
  unsigned digit;
  const char* const wholeFrom = p;
  while (p < end && (digit = static_cast<unsigned char>(*p) - '0') < 10) n = n * 10 + digit, ++p;
  std::int64_t digits = p - wholeFrom, fractionDigits = 0;
  if (p < end && *p == '.') {
    const char* const fractionFrom = ++p;
    // Below 1, zeros in front of the fraction are not significant.
    if (digits == 0)
      while (p < end && *p == '0') ++p;
    const char* const significantFrom = p;
    while (p < end && (digit = static_cast<unsigned char>(*p) - '0') < 10) n = n * 10 + digit, ++p;
    digits += p - significantFrom;
    fractionDigits = p - fractionFrom;
  }
  return digits > 0 && AppendDividedDigits(n, digits, fractionDigits, divisor, negative, out);
}

// The common run, a sign, digits and at most one point, read in the walk
// that finds where the run ends; any other run is left to AppendDivided.
struct PlainRun {
  std::size_t end = 0;               // one past the run's number characters
  bool plain = false;                // of that form, its sign the only one, at most 19 significant digits
  char head = 0;                     // its sign, or 0
  std::string_view whole, fraction;  // the digits, leading whole zeros left out
  std::uint64_t digits = 0;          // the significant digits as a whole number
  std::int64_t count = 0;            // how many there are
};

PlainRun ReadPlainRun(const char* data, std::size_t s, std::size_t n) {
  PlainRun run;
  const char* p = data + s;
  const char* const end = data + n;
  if (p < end && (*p == '-' || *p == '+')) run.head = *p++;
  while (p < end && *p == '0') ++p;
  const char* const wholeFrom = p;
  std::uint64_t m = 0;
  unsigned digit;
  while (p < end && (digit = static_cast<unsigned char>(*p) - '0') < 10) m = m * 10 + digit, ++p;
  run.whole = std::string_view(wholeFrom, static_cast<std::size_t>(p - wholeFrom));
  std::int64_t count = p - wholeFrom;
  if (p < end && *p == '.') {
    const char* const fractionFrom = ++p;
    if (count == 0)
      while (p < end && *p == '0') ++p;
    const char* const significantFrom = p;
    while (p < end && (digit = static_cast<unsigned char>(*p) - '0') < 10) m = m * 10 + digit, ++p;
    count += p - significantFrom;
    run.fraction = std::string_view(fractionFrom, static_cast<std::size_t>(p - fractionFrom));
  }
  const char* const numberEnd = p;
  while (p < end && IsNumberCharacter(static_cast<unsigned char>(*p))) ++p;
  run.end = static_cast<std::size_t>(p - data);
  run.plain = p == numberEnd && count <= 19;
  run.digits = m;
  run.count = count;
  return run;
}

// A plain run divided as AppendDivided divides it; false, with nothing
// written, where AppendDivided must.
bool AppendPlainRun(const PlainRun& run, const ExactDivisor& divisor, Output& out) {
  const auto putHead = [&] {
    if (run.head != 0) out.Append(run.head);
  };
  if (run.count == 0) {
    putHead();
    out.Append("00", 2);  // zero, whatever its sign
    return true;
  }
  if (divisor.mantissa != 1) {
    if (std::max<std::int64_t>(7, run.count) + divisor.digits > 19) return false;
    putHead();
    return AppendDividedDigits(run.digits, run.count, static_cast<std::int64_t>(run.fraction.size()), divisor,
                               false, out);
  }
  putHead();
  std::string_view a = run.whole, b = run.fraction;
  const std::int64_t exponent = -static_cast<std::int64_t>(b.size()) - divisor.exponent;
  if (a.empty()) {
    while (!b.empty() && b.front() == '0') b.remove_prefix(1);
    a = b;
    b = {};
  }
  AppendQuotient(out, a, b, exponent, divisor.negative);
  return true;
}

void AppendDivided(std::string_view numberText, const ExactDivisor& divisor, Output& out) {
  std::string_view rest = numberText;
  if (rest.front() == '-' || rest.front() == '+') {
    out.Append(rest.front());
    rest.remove_prefix(1);
  }
  if (divisor.mantissa != 1 && AppendDividedShort(rest, divisor, out)) return;
  const RunNumber number = ReadRunNumber(rest);
  if (number.a.empty()) {
    out.Append("00", 2);  // zero, whatever its sign
    return;
  }
  const bool negative = number.negative != divisor.negative;
  if (divisor.mantissa == 1) {
    AppendQuotient(out, number.a, number.b, number.exponent - divisor.exponent, negative);
    return;
  }
  // The number's digits as written, trailing fraction zeros included.
  const std::size_t significant = std::max<std::size_t>(7, number.Digits());
  if (!DivideShort(number, divisor, significant, negative, out))
    DivideLong(number, divisor, significant, negative, out);
}

// One past the expression that opens with the "[" at p: its matching "]",
// or the CR of the CR LF that ends its line, or n. A comment inside it is a
// comment, whose brackets count for nothing.
std::size_t ExpressionEnd(std::string_view text, std::size_t p) {
  const char* const data = text.data();
  const std::size_t n = text.size();
  std::size_t depth = 0;
  for (std::size_t q = p; q < n; ++q) {
    const char c = data[q];
    if (c == '[') {
      ++depth;
    } else if (c == ']') {
      if (--depth == 0) return q + 1;
    } else if (OpensComment(c)) {
      q = CommentEnd(text, q) - 1;
    } else if (c == '\r' && q + 1 < n && data[q + 1] == '\n') {
      return q;
    }
  }
  return n;
}

// The CR LFs of a text counted as a walk goes forward.
class LineCounter {
 public:
  explicit LineCounter(std::string_view text) : text_(text) {}
  // The line (from 0) that p stands on; p never goes back.
  std::int64_t LineOf(std::size_t p) {
    for (; at_ < p; ++at_)
      if (text_[at_] == '\n' && at_ > 0 && text_[at_ - 1] == '\r') ++line_;
    return line_;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  std::int64_t line_ = 0;
};

}  // namespace

ScaledLetters::ScaledLetters(std::string_view letters) {
  for (const char letter : letters) {
    const auto lower = static_cast<unsigned char>(letter | 0x20);
    if (lower < 'a' || lower > 'z' || table_[lower]) continue;
    table_[lower] = table_[lower & ~0x20u] = true;
    lowers_[count_++] = static_cast<char>(lower);
  }
  for (int l = 0; l < kLanes; ++l)
    lanes_[static_cast<std::size_t>(l)].fill(
        count_ > 0 ? lowers_[static_cast<std::size_t>(l < count_ ? l : 0)] : 0);
}

unsigned ScaledLetters::Stops::MaskAt([[maybe_unused]] std::size_t k) const {
#if defined(__SSE2__)
  // Eight letters compared at once, the unused slots repeating the first.
  const __m128i caseBit = _mm_set1_epi8(0x20);
  const __m128i open = _mm_set1_epi8('('), semicolon = _mm_set1_epi8(';'), bracket = _mm_set1_epi8('[');
  const auto lane = [this](int l) {
    return _mm_load_si128(
        reinterpret_cast<const __m128i*>(letters_.lanes_[static_cast<std::size_t>(l)].data()));
  };
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data_ + k));
  const __m128i lower = _mm_or_si128(bytes, caseBit);
  const __m128i marks =
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, open), _mm_cmpeq_epi8(bytes, semicolon)),
                   _mm_cmpeq_epi8(bytes, bracket));
  const __m128i first =
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(lower, lane(0)), _mm_cmpeq_epi8(lower, lane(1))),
                   _mm_or_si128(_mm_cmpeq_epi8(lower, lane(2)), _mm_cmpeq_epi8(lower, lane(3))));
  const __m128i second =
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(lower, lane(4)), _mm_cmpeq_epi8(lower, lane(5))),
                   _mm_or_si128(_mm_cmpeq_epi8(lower, lane(6)), _mm_cmpeq_epi8(lower, lane(7))));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(marks, _mm_or_si128(first, second))));
#else
  return 0;
#endif
}

std::size_t ScaledLetters::Stops::NextLooking(std::size_t k) {
#if defined(__SSE2__)
  // A set of more than eight letters is searched through the table below.
  if (letters_.count_ > 0 && letters_.count_ <= kLanes) {
    for (;;) {
      if (k - base_ < 16) {
        const unsigned ahead = mask_ >> (k - base_);
        if (ahead != 0) return k + static_cast<std::size_t>(__builtin_ctz(ahead));
        k = base_ + 16;
      }
      if (k + 16 > n_) break;
      base_ = k;
      mask_ = MaskAt(k);
    }
  }
#endif
  for (; k < n_; ++k) {
    const auto c = static_cast<unsigned char>(data_[k]);
    if (letters_.table_[c] || OpensComment(static_cast<char>(c)) || c == '[') return k;
  }
  return n_;
}

void AppendScaledCoordinates(std::string_view text, double& divisor, std::string& out, InComments inComments,
                             const ScaledLetters& letters, std::vector<std::int64_t>* unscaledLines) {
  const std::size_t n = text.size();
  // The searches of the letters never see each other's rewrites (a
  // rewritten run holds no scaled letter and keeps the character that ended
  // it), so one walk can follow them all: nextStart is where the search for
  // each letter would resume, in positions of the source text.
  std::array<std::size_t, 26> nextStart{};
  const char* const data = text.data();
  out.reserve(out.size() + n + n / 8 + 16);
  Output written(out);
  ExactDivisor exact;
  bool divisorMade = false;
  std::size_t copied = 0;
  std::size_t commentEnd = 0;  // of the comment being scaled too
  LineCounter lines(text);
  ScaledLetters::Stops stops(letters, data, n);
  for (std::size_t k = stops.Next(0); k < n; k = stops.Next(k + 1)) {
    const char c = data[k];
    const bool inComment = k < commentEnd;
    if (OpensComment(c)) {
      if (inComment) continue;
      commentEnd = CommentEnd(text, k);
      if (inComments == InComments::Leave) k = commentEnd - 1;
      continue;
    }
    if (c == '[') {
      // No letter of an expression stands for a word.
      if (!inComment) k = ExpressionEnd(text, k) - 1;
      continue;
    }
    std::size_t& resume = nextStart[static_cast<std::size_t>((c | 0x20) - 'a')];
    if (k < resume) continue;
    // Blanks may stand between the letter and its number, and stay.
    std::size_t s = k + 1;
    while (s < n && data[s] == ' ') ++s;
    const PlainRun run = ReadPlainRun(data, s, n);
    const std::size_t e = run.end;
    resume = e + 1;
    if (e == s) {
      // A parameter or an expression: its value is known only when the program runs.
      if (unscaledLines != nullptr && !inComment && s < n && (data[s] == '#' || data[s] == '[')) {
        const std::int64_t line = lines.LineOf(k);
        if (unscaledLines->empty() || unscaledLines->back() != line) unscaledLines->push_back(line);
      }
      continue;
    }
    if (!divisorMade) {
      if (divisor == 0.0) divisor = 100.0;
      exact = MakeExactDivisor(divisor);
      divisorMade = true;
    }
    written.Append(data + copied, s - copied);
    if (!run.plain || !AppendPlainRun(run, exact, written))
      AppendDivided(text.substr(s, e - s), exact, written);
    copied = e;
    k = e - 1;  // the character that ended the run may be another letter
  }
  written.Append(data + copied, n - copied);
}

std::string UnscaledLinesNotice(const std::vector<std::int64_t>& lines) {
  if (lines.empty()) return {};
  constexpr std::size_t kNamed = 10;
  std::string named;
  for (std::size_t k = 0; k < lines.size() && k < kNamed; ++k)
    named.append(k > 0 ? ", " : "").append(std::to_string(lines[k] + 1));
  if (lines.size() > kNamed) named.append(" и ещё ").append(std::to_string(lines.size() - kNamed));
  return (lines.size() == 1 ? "В строке " : "В строках ") + named +
         " слова осей с параметром или выражением (Z#1, X[…]) не масштабированы: их значение известно "
         "только при работе программы.";
}

DivisorReading ReadDivisorText(std::string_view text) {
  DivisorReading reading{ReadTypedNumber(text)};
  if (reading.status != DivisorReading::Status::Number) return reading;
  if (reading.text.front() == '-') {
    reading.text.erase(0, 1);
    reading.signDropped = true;
  }
  reading.value = std::fabs(reading.value);
  return reading;
}

std::string DivisorSignNotice(const DivisorReading& reading) {
  if (!reading.signDropped) return {};
  return "Знак делителя не учитывается: деление на " + reading.text;
}

double DivisorValue(std::string_view divisorText) { return TextValue(divisorText); }

}  // namespace stankopis::core
