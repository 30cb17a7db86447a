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

void AppendDivided(std::string_view numberText, double& divisor, std::string& out) {
  if (numberText.empty()) return;
  if (divisor == 0.0) divisor = 100.0;
  std::string_view rest = numberText;
  if (rest.front() == '-' || rest.front() == '+') {
    out.push_back(rest.front());
    rest.remove_prefix(1);
  }
  const ShortNumber run = ReadShortNumber(rest);
  const double value = run.ok ? run.value : TextValue(rest);
  const float q = ToSingle(value / divisor);
  if (q < 1.0f) out.push_back('0');
  AppendPlainNumberText(out, q);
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
}

std::string ScaleCoordinates(std::string_view text, double divisor, ProgressObserver* progress) {
  const std::size_t n = text.size();
  if (progress) progress->Begin(static_cast<std::int64_t>(n));
  std::string out;
  out.reserve(n + n / 8);
  AppendScaledCoordinates(text, divisor, out);
  // Every search ends by finding nothing, which sets the bar to 0.
  if (progress) progress->At(0);
  if (progress) progress->Finish(true);
  return out;
}

}  // namespace stankopis::core
