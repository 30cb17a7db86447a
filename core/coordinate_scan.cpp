#include "core/coordinate_scan.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/number_text.h"

namespace stankopis::core {

namespace {

using Units = DecimalSum::Units;
__extension__ typedef unsigned __int128 UnsignedUnits;

constexpr int kMaxDigits = 38;  // 10^38 < 2^127

constexpr std::array<Units, kMaxDigits + 1> MakePowers() {
  std::array<Units, kMaxDigits + 1> powers{};
  Units p = 1;
  for (int i = 0; i <= kMaxDigits; ++i) {
    powers[static_cast<std::size_t>(i)] = p;
    if (i < kMaxDigits) p *= 10;
  }
  return powers;
}
constexpr auto kPowers = MakePowers();

enum CharClass : unsigned char { kOther, kX, kY, kZ, kN, kCR, kNumber };

constexpr std::array<unsigned char, 256> MakeClasses() {
  std::array<unsigned char, 256> classes{};
  classes['X'] = classes['x'] = kX;
  classes['Y'] = classes['y'] = kY;
  classes['Z'] = classes['z'] = kZ;
  classes['N'] = kN;
  classes['\r'] = kCR;
  for (int c = '0'; c <= '9'; ++c) classes[static_cast<std::size_t>(c)] = kNumber;
  classes['-'] = classes['.'] = kNumber;
  return classes;
}
constexpr auto kClasses = MakeClasses();

unsigned char ClassOf(char c) { return kClasses[static_cast<unsigned char>(c)]; }

struct Axis {
  std::int64_t count = 0;
  float last = 0.0f;
  float peak = 0.0f;
};

std::int32_t SaturatedCount(std::int64_t count) {
  return static_cast<std::int32_t>(std::min<std::int64_t>(count, std::numeric_limits<std::int32_t>::max()));
}

template <typename T>
void SetRow(std::vector<T>& rows, std::size_t row, T value) {
  if (row < rows.size())
    rows[row] = std::move(value);
  else
    rows.push_back(std::move(value));
}

}  // namespace

void DecimalSum::Add(std::string_view numberText, double value) {
  approx = std::clamp(approx + value, -DBL_MAX, DBL_MAX);
  if (!exact) return;

  // The same reading as TextValue: optional sign, digits with one point.
  std::size_t i = 0;
  const std::size_t n = numberText.size();
  bool negative = false;
  if (i < n && (numberText[i] == '-' || numberText[i] == '+')) negative = numberText[i++] == '-';
  const std::size_t intStart = i;
  while (i < n && numberText[i] >= '0' && numberText[i] <= '9') ++i;
  const std::string_view whole = numberText.substr(intStart, i - intStart);
  std::string_view fraction;
  if (i < n && numberText[i] == '.') {
    const std::size_t fracStart = ++i;
    while (i < n && numberText[i] >= '0' && numberText[i] <= '9') ++i;
    fraction = numberText.substr(fracStart, i - fracStart);
  }
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  std::size_t lead = 0;
  while (lead < whole.size() && whole[lead] == '0') ++lead;
  const std::string_view wholeDigits = whole.substr(lead);

  Units mantissa = 0;
  const int valueScale = static_cast<int>(std::min<std::size_t>(fraction.size(), kMaxDigits + 1));
  std::size_t significant = 0;
  auto take = [&](std::string_view digits) {
    for (char c : digits) {
      if (significant == 0 && c == '0') continue;
      if (++significant > kMaxDigits) return;
      mantissa = mantissa * 10 + (c - '0');
    }
  };
  take(wholeDigits);
  take(fraction);
  if (significant > kMaxDigits || valueScale > kMaxDigits) {
    exact = false;
    return;
  }
  if (mantissa == 0) return;
  if (negative) mantissa = -mantissa;

  const int newScale = std::max(scale, valueScale);
  Units sum = units;
  Units term = mantissa;
  if (__builtin_mul_overflow(sum, kPowers[static_cast<std::size_t>(newScale - scale)], &sum) ||
      __builtin_mul_overflow(term, kPowers[static_cast<std::size_t>(newScale - valueScale)], &term) ||
      __builtin_add_overflow(sum, term, &sum)) {
    exact = false;
    return;
  }
  units = sum;
  scale = newScale;
}

void DecimalSum::Add(std::int64_t mantissa, int decimals, double value) {
  approx = std::clamp(approx + value, -DBL_MAX, DBL_MAX);
  if (!exact || mantissa == 0) return;
  // Trailing zeros add no decimal place, as in the reading of a text.
  while (decimals > 0 && mantissa % 10 == 0) mantissa /= 10, --decimals;
  const int newScale = std::max(scale, decimals);
  Units sum = units;
  Units term = mantissa;
  if (__builtin_mul_overflow(sum, kPowers[static_cast<std::size_t>(newScale - scale)], &sum) ||
      __builtin_mul_overflow(term, kPowers[static_cast<std::size_t>(newScale - decimals)], &term) ||
      __builtin_add_overflow(sum, term, &sum)) {
    exact = false;
    return;
  }
  units = sum;
  scale = newScale;
}

std::string DecimalSum::Text() const {
  if (!exact) return NumberText(approx);
  if (units == 0) return " 0";
  UnsignedUnits magnitude =
      units < 0 ? UnsignedUnits(0) - static_cast<UnsignedUnits>(units) : static_cast<UnsignedUnits>(units);
  std::string digits;
  while (magnitude != 0) {
    digits.push_back(static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  }
  std::reverse(digits.begin(), digits.end());
  const std::size_t fractionDigits = static_cast<std::size_t>(scale);
  std::string out(1, units < 0 ? '-' : ' ');
  if (digits.size() > fractionDigits) {
    out.append(digits, 0, digits.size() - fractionDigits);
    std::string fraction = digits.substr(digits.size() - fractionDigits);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (!fraction.empty()) out += '.' + fraction;
  } else {
    std::string fraction = std::string(fractionDigits - digits.size(), '0') + digits;
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    out += '.' + fraction;
  }
  return out;
}

ScanOutput ScanCoordinates(std::string_view text, BlockTable& table, ScanSums& sums,
                           ProgressObserver* progress) {
  const std::size_t length = text.size();
  if (progress) progress->Begin(static_cast<std::int64_t>(length));

  sums = ScanSums{};
  std::array<Axis, 3> axes{};
  std::array<DecimalSum*, 3> axisSums{&sums.SumX, &sums.SumY, &sums.SumZ};
  std::array<bool, 3> lineHas{};
  bool lineHasN = false;
  bool inBlocks = false;
  std::size_t blocks = 0;

  auto recordBlock = [&] {
    if (!inBlocks) return;
    if (!lineHas[0] && !lineHas[1] && !lineHas[2] && !lineHasN) {
      inBlocks = false;
      return;
    }
    SetRow(table.BlockX, blocks, lineHas[0] ? axes[0].last : 0.0f);
    SetRow(table.BlockY, blocks, lineHas[1] ? -axes[1].last : 0.0f);
    SetRow(table.BlockZ, blocks, lineHas[2] ? axes[2].last : 0.0f);
    ++blocks;
  };

  for (std::size_t p = 0; p < length; ++p) {
    const unsigned char kind = ClassOf(text[p]);
    if (kind == kOther || kind == kNumber) continue;
    if (kind <= kZ) {
      const std::size_t a = kind - kX;
      std::size_t q = p + 1;
      while (q < length && ClassOf(text[q]) == kNumber) ++q;
      const std::string_view numberText = text.substr(p + 1, q - p - 1);
      const ShortNumber shortNumber = ReadShortNumber(numberText);
      const double exactValue = shortNumber.ok ? shortNumber.value : TextValue(numberText);
      const float value = ToSingle(exactValue);
      Axis& axis = axes[a];
      if (axis.count == 0 || axis.peak < value) axis.peak = value;
      ++axis.count;
      axis.last = value;
      if (shortNumber.ok)
        axisSums[a]->Add(shortNumber.mantissa, shortNumber.decimals, exactValue);
      else
        axisSums[a]->Add(numberText, exactValue);
      lineHas[a] = true;
      p = q - 1;
    } else if (kind == kN) {
      lineHas = {};
      inBlocks = lineHasN = true;
    } else if (p + 1 < length && text[p + 1] == '\n') {
      recordBlock();
      lineHas = {};
      lineHasN = false;
    }
  }
  recordBlock();
  if (progress && length > 0) progress->At(static_cast<std::int64_t>(length));

  table.PeakX = axes[0].peak;
  table.PeakY = axes[1].peak;
  sums.CountX = SaturatedCount(axes[0].count);
  sums.CountY = SaturatedCount(axes[1].count);
  sums.CountZ = SaturatedCount(axes[2].count);
  if (progress) progress->Finish(false);

  ScanOutput out;
  if (blocks > 0) {
    table.BlockX.resize(blocks);
    table.BlockY.resize(blocks);
    table.BlockZ.resize(blocks);
    table.BlockText.resize(blocks);
    out.listing.reserve(blocks * 28);
    for (std::size_t b = 0; b < blocks; ++b) {
      out.listing += 'X';
      AppendNumberText(out.listing, table.BlockX[b]);
      out.listing += ",Y";
      AppendNumberText(out.listing, table.BlockY[b]);
      out.listing += ",Z";
      AppendNumberText(out.listing, table.BlockZ[b]);
      out.listing += "\r\n";
    }
  }
  table.BlockCount = SaturatedCount(static_cast<std::int64_t>(blocks));
  ++table.Generation;
  out.report = SumReport(sums);
  return out;
}

std::vector<std::string> SumReportLines(const ScanSums& sums) {
  // "Сумма " and "Всего " in Windows-1251.
  const std::string total = "\xD1\xF3\xEC\xEC\xE0 ";
  const std::string count = "\xC2\xF1\xE5\xE3\xEE ";
  return {total + "X=" + sums.SumX.Text(),        total + "Y=" + sums.SumY.Text(),
          total + "Z=" + sums.SumZ.Text(),        count + "X-" + NumberText(sums.CountX),
          count + "Y-" + NumberText(sums.CountY), count + "Z-" + NumberText(sums.CountZ)};
}

std::string SumReport(const ScanSums& sums, std::string_view separator) {
  const std::vector<std::string> lines = SumReportLines(sums);
  std::string report = lines.front();
  for (std::size_t i = 1; i < lines.size(); ++i) report.append(separator).append(lines[i]);
  return report;
}

void SplitBlockTexts(std::string_view text, BlockTable& table, ProgressObserver* progress) {
  const std::size_t length = text.size();
  if (progress) progress->Begin(static_cast<std::int64_t>(length));
  std::vector<std::string> entries;
  std::size_t lineStart = 0;
  std::size_t p = 0;
  while (p < length) {
    const void* found = std::memchr(text.data() + p, '\r', length - p);
    if (found == nullptr) break;
    const std::size_t cr = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    if (cr + 1 < length && text[cr + 1] == '\n') {
      if (cr == lineStart || text[lineStart] != '%')
        entries.emplace_back(text.substr(lineStart, cr - lineStart));
      lineStart = p = cr + 2;
    } else {
      p = cr + 1;  // a lone CR stays in the line
    }
  }
  if (lineStart < length) entries.emplace_back(text.substr(lineStart));
  if (progress && length > 0) progress->At(static_cast<std::int64_t>(length));
  if (progress) progress->Finish(false);
  if (!entries.empty()) table.BlockText = std::move(entries);
  ++table.Generation;
}

}  // namespace stankopis::core
