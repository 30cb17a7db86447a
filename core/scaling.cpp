#include "core/scaling.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "core/number_text.h"

namespace stankopis::core {

namespace {

inline bool IsNumberCharacter(unsigned char c) {
  return static_cast<unsigned char>(c - '0') < 10 || c == '.' || c == '-' || c == '+';
}

// Index of a scaled letter in xyzij, or -1.
inline int ScaledLetter(unsigned char c) {
  switch (c | 0x20) {
    case 'x': return 0;
    case 'y': return 1;
    case 'z': return 2;
    case 'i': return 3;
    case 'j': return 4;
    default: return -1;
  }
}

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// TextValue of a number run without its head: with at most 15 significant
// digits the digits and the power of ten are exact doubles, so one division
// gives the correctly rounded value that TextValue reads.
double RunValue(std::string_view rest) {
  std::uint64_t mantissa = 0;
  int significant = 0;
  int fraction = 0;
  bool point = false;
  if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) return TextValue(rest);
  for (const char c : rest) {
    if (c >= '0' && c <= '9') {
      if (mantissa != 0 || c != '0') ++significant;
      mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
      if (point) ++fraction;
      if (significant > 15) return TextValue(rest);
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (fraction > 22) return TextValue(rest);
  return static_cast<double>(mantissa) / kPowersOfTen[fraction];
}

}  // namespace

void AppendSingleText(float value, std::string& out) {
  // 10^6 <= value x 10^(6 - e) < 10^7 for 10^e <= value < 10^(e + 1). For e in
  // -5..6 the product of the float's 24 bits and 10^(6 - e) is an exact double,
  // so rounding it to a whole number rounds the exact value, as NumberText does.
  if (!(static_cast<double>(value) >= 1e-5 && value < 1e7f)) {
    out.append(Trimmed(NumberText(value)));
    return;
  }
  int e = 6;
  static constexpr double kDecades[] = {1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
  while (static_cast<double>(value) < kDecades[e + 5]) --e;
  double m = std::nearbyint(static_cast<double>(value) * kPowersOfTen[6 - e]);
  if (m >= 1e7) {
    m = 1e6;
    ++e;
    if (e > 6) {
      out.append(Trimmed(NumberText(value)));
      return;
    }
  }
  char digits[8];
  auto whole = static_cast<std::uint32_t>(m);
  for (int k = 6; k >= 0; --k, whole /= 10) digits[k] = static_cast<char>('0' + whole % 10);
  int count = 7;
  while (count > 1 && digits[count - 1] == '0') --count;
  if (e < 0) {
    out.push_back('.');
    out.append(static_cast<std::size_t>(-e - 1), '0');
    out.append(digits, static_cast<std::size_t>(count));
  } else if (count <= e + 1) {
    out.append(digits, static_cast<std::size_t>(count));
    out.append(static_cast<std::size_t>(e + 1 - count), '0');
  } else {
    out.append(digits, static_cast<std::size_t>(e + 1));
    out.push_back('.');
    out.append(digits + e + 1, static_cast<std::size_t>(count - e - 1));
  }
}

namespace {

void AppendDivided(std::string_view numberText, float& divisor, std::string& out) {
  if (numberText.empty()) return;
  if (divisor == 0.0f) divisor = 100.0f;
  std::string_view rest = numberText;
  if (rest.front() == '-' || rest.front() == '+') {
    out.push_back(rest.front());
    rest.remove_prefix(1);
  }
  const float q = ToSingle(RunValue(rest) / static_cast<double>(divisor));
  if (q < 1.0f) out.push_back('0');
  AppendSingleText(q, out);
}

}  // namespace

std::string NormaliseDivisorText(std::string_view text) {
  return TrimmedNumberText(std::fabs(TextValue(text)));
}

std::string NormaliseTypedDivisorText(std::string_view text) {
  if (IsNumberBeingTyped(text)) return std::string(text);
  return NormaliseDivisorText(text);
}

float DivisorValue(std::string_view divisorText) { return ToSingle(TextValue(divisorText)); }

std::string DivideNumberText(std::string_view numberText, float& divisor) {
  std::string out;
  AppendDivided(numberText, divisor, out);
  return out;
}

std::string ScaleCoordinates(std::string_view text, float divisor, ProgressStrip& strip) {
  const std::size_t n = text.size();
  strip.Begin(static_cast<std::int64_t>(n));
  std::string out;
  out.reserve(n + n / 8);

  // The five searches of the letters never see each other's rewrites (a
  // rewritten run holds no scaled letter and keeps the character that ended
  // it), so one walk can follow all five: nextStart is where the search for
  // each letter would resume, in positions of the source text.
  std::array<std::size_t, 5> nextStart{};
  const char* const data = text.data();
  std::size_t copied = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const int letter = ScaledLetter(static_cast<unsigned char>(data[k]));
    if (letter < 0 || k < nextStart[letter]) continue;
    std::size_t e = k + 1;
    while (e < n && IsNumberCharacter(static_cast<unsigned char>(data[e]))) ++e;
    nextStart[letter] = e + 1;
    if (e == k + 1) continue;  // an empty run changes nothing
    out.append(data + copied, k + 1 - copied);
    AppendDivided(text.substr(k + 1, e - k - 1), divisor, out);
    copied = e;
    k = e - 1;  // the character that ended the run may be another letter
  }
  out.append(data + copied, n - copied);

  // Every search ends by finding nothing, which sets the bar to 0.
  strip.At(0);
  strip.Finish(true);
  return out;
}

}  // namespace stankopis::core
