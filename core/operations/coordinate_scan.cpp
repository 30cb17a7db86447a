#include "core/operations/coordinate_scan.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/operations/stage_kernels.h"
#include "core/text/number_text.h"
#include "core/text/program_words.h"

namespace stankopis::core {

namespace {

using Units = Decimal::Units;
__extension__ typedef unsigned __int128 UnsignedUnits;

// The bytes the scan stops at; every other byte it passes over.
enum CharClass : unsigned char { kOther, kX, kY, kZ, kN, kComment, kG, kCR };

constexpr std::array<unsigned char, 256> MakeClasses() {
  std::array<unsigned char, 256> classes{};
  classes['X'] = classes['x'] = kX;
  classes['Y'] = classes['y'] = kY;
  classes['Z'] = classes['z'] = kZ;
  classes['N'] = kN;
  classes['('] = classes[';'] = kComment;
  classes['G'] = classes['g'] = kG;
  classes['\r'] = kCR;
  return classes;
}
constexpr auto kClasses = MakeClasses();

unsigned char ClassOf(char c) { return kClasses[static_cast<unsigned char>(c)]; }

// Finds the stops 16 bytes at a time, keeping the last 16 looked at: the
// walk goes on from a stop a few bytes further, mostly within them.
class ScanStops {
 public:
  ScanStops(const char* data, std::size_t n) : data_(data), n_(n) {}
  // The first stop at or after p, or the text's size; p never goes back.
  std::size_t Next(std::size_t p) {
#if defined(__SSE2__)
    for (;;) {
      if (p - base_ < 16) {
        const unsigned ahead = mask_ >> (p - base_);
        if (ahead != 0) return p + static_cast<std::size_t>(__builtin_ctz(ahead));
        p = base_ + 16;
      }
      if (p + 16 > n_) break;
      base_ = p;
      mask_ = MaskAt(data_ + p);
    }
#endif
    while (p < n_ && ClassOf(data_[p]) == kOther) ++p;
    return std::min(p, n_);
  }

 private:
#if defined(__SSE2__)
  static unsigned MaskAt(const char* at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    // X, Y, Z and G in either case, compared with the case bit set.
    const __m128i folded = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
    const __m128i letters = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(folded, _mm_set1_epi8('x')), _mm_cmpeq_epi8(folded, _mm_set1_epi8('y'))),
        _mm_or_si128(_mm_cmpeq_epi8(folded, _mm_set1_epi8('z')), _mm_cmpeq_epi8(folded, _mm_set1_epi8('g'))));
    const __m128i others = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('N')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('('))),
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(';')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'))));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(letters, others)));
  }
  // Far behind any p at first, so that the first call looks.
  std::size_t base_ = ~std::size_t{0} - 32;
  unsigned mask_ = 0;
#endif
  const char* data_;
  std::size_t n_;
};

std::int32_t SaturatedCount(std::int64_t count) {
  return static_cast<std::int32_t>(std::min<std::int64_t>(count, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

void DecimalSum::Add(std::string_view numberText, double value) { Add(Decimal::FromText(numberText, value)); }

void DecimalSum::Add(std::int64_t mantissa, int decimals, double value) {
  ShortNumber number;
  number.mantissa = mantissa;
  number.decimals = decimals;
  number.value = value;
  Add(Decimal::FromShort(number));
}

void DecimalSum::Add(const Decimal& term) { SetSum(*this, *this, term); }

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

CoordinateScanner::CoordinateScanner(ScanSums& sums) : sums_(sums) { sums_ = ScanSums{}; }

void CoordinateScanner::RecordBlock() {
  const bool hasWord = lineHas_[0] || lineHas_[1] || lineHas_[2];
  if (!numbered_) {
    // Until an N is met every line with a word is a block.
    if (!hasWord) return;
  } else if (!inBlocks_) {
    return;
  } else if (!hasWord && !lineHasN_) {
    inBlocks_ = false;
    return;
  }
  std::array<ListedFigure, 3>& row = rows_.rows.emplace_back();
  for (std::size_t a = 0; a < 3; ++a)
    if (lineHas_[a]) row[a] = axes_[a].last;
  if (absolute_) ++absoluteBlocks_;
  ++blocks_;
}

void CoordinateScanner::DropBlocks() {
  blocks_ = 0;
  absoluteBlocks_ = 0;
  rows_.Clear();
}

template <class LineEnded>
LineCodes CoordinateScanner::ReadWords(std::string_view text, std::vector<LineWord>& words,
                                       LineEnded&& ended) {
  // One walk from stop to stop collects the words and codes of each line; a
  // G90 behind the words still makes the whole line absolute.
  const char* const data = text.data();
  const std::size_t n = text.size();
  LineCodes codes;
  ScanStops stops(data, n);
  for (std::size_t p = stops.Next(0); p < n; p = stops.Next(p)) {
    const unsigned char kind = ClassOf(data[p]);
    if (kind <= kZ) {
      const ShortAxisWord read = ReadShortAxisWord(text, p);
      // What an incremental line adds, worked out here, where it may run on
      // another thread; an absolute one is read when its mode is known.
      // Put in place field by field: a word built aside and copied would be
      // read back wider than it was written.
      LineWord& word = words.emplace_back();
      word.number = read.word.number;
      word.kind = kind;
      word.figure = ListedFigure{};
      if (read.ok) {
        word.term.units = read.units;
        word.term.scale = read.scale;
        word.term.exact = true;
        word.term.approx = read.value;
        word.figure.value = ToSingle(read.value);
        if (ShownPlainly(read)) {
          word.figure.shown = data + read.shownStart;
          word.figure.shownLength = static_cast<unsigned char>(read.shownEnd - read.shownStart);
          word.figure.wide = read.shownStart + 16 <= n;
        }
      } else {
        const double value = TextValue(read.word.number);
        word.term = Decimal::FromText(read.word.number, value);
        word.figure.value = ToSingle(value);
      }
      p = read.word.end;
    } else if (kind == kN) {
      LineWord& word = words.emplace_back();
      word.number = {};
      word.kind = kN;
      ++p;
    } else if (kind == kComment) {
      p = CommentEnd(text, p);
    } else if (kind == kG) {
      ++p;
      ApplyGCode(ReadGCode(text, p), codes);
    } else if (p + 1 < n && data[p + 1] == '\n') {
      ended(codes);
      codes = LineCodes{};
      p += 2;
    } else {
      ++p;  // a lone CR stays in the line
    }
  }
  return codes;
}

void CoordinateScanner::ApplyLine(const LineWord* words, std::size_t count, const LineCodes& codes) {
  if (codes.mode != LineMode::None) absolute_ = codes.mode == LineMode::Absolute;
  const std::array<DecimalSum*, 3> axisSums{&sums_.sumX, &sums_.sumY, &sums_.sumZ};
  for (const LineWord* word = words; word != words + count; ++word) {
    const unsigned char kind = word->kind;
    const std::string_view numberText = word->number;
    if (kind <= kZ) {
      const std::size_t a = kind - kX;
      Axis& axis = axes_[a];
      DecimalSum& sum = *axisSums[a];
      ListedFigure& listed = axis.last;
      listed = ListedFigure{};
      if (codes.setsOrigin) {
        // G92 names where the axis stands: it moves nothing.
        if (HasDigit(numberText)) {
          const Decimal target = ReadDecimal(numberText);
          Decimal jump;
          SetDifference(jump, target, sum);
          SetSum(sums_.renamed[a], sums_.renamed[a], jump);
          static_cast<Decimal&>(sum) = target;
        }
      } else if (!absolute_) {
        listed = word->figure;
        sum.Add(word->term);
      } else if (HasDigit(numberText)) {  // else the position stays
        const Decimal target = ReadDecimal(numberText);
        Decimal increment;
        SetDifference(increment, target, sum);
        listed.value = ToSingle(increment.Value());
        static_cast<Decimal&>(sum) = target;
      }
      ++axis.count;
      lineHas_[a] = true;
    } else {
      // The program has block numbers: the lines before its first N are no blocks.
      if (!numbered_) DropBlocks();
      numbered_ = true;
      lineHas_ = {};
      inBlocks_ = lineHasN_ = true;
    }
  }
  RecordBlock();
  lineHas_ = {};
  lineHasN_ = false;
}

void CoordinateScanner::Scan(std::string_view text, bool last) {
  // Each line is applied as soon as it is read, its words still in the cache.
  words_.clear();
  const LineCodes rest = ReadWords(text, words_, [this](const LineCodes& codes) {
    ApplyLine(words_.data(), words_.size(), codes);
    words_.clear();
  });
  if (last) ApplyLine(words_.data(), words_.size(), rest);
}

void CoordinateScanner::Read(std::string_view text, ReadLines& read) {
  read.words.clear();
  read.lines.clear();
  std::size_t before = 0;
  ReadWords(text, read.words, [&](const LineCodes& codes) {
    read.lines.emplace_back(read.words.size() - before, codes);
    before = read.words.size();
  });
  // Words behind the last CR LF belong to a later call.
  read.words.resize(before);
}

void CoordinateScanner::Apply(const ReadLines& read) {
  const LineWord* words = read.words.data();
  for (const auto& [count, codes] : read.lines) {
    ApplyLine(words, count, codes);
    words += count;
  }
}

void CoordinateScanner::Finish() {
  sums_.countX = SaturatedCount(axes_[0].count);
  sums_.countY = SaturatedCount(axes_[1].count);
  sums_.countZ = SaturatedCount(axes_[2].count);
  sums_.absoluteBlocks = absoluteBlocks_;
}

void CoordinateScanner::TakeRows(ListingRows& into) {
  into.Clear();
  std::swap(into, rows_);
}

bool ShownPlainly(const ShortAxisWord& read) {
  if (!read.ok || read.units == 0 || read.significant > 7 || read.wholeDigits > 7) return false;
  if (read.wholeDigits > 0) return true;
  return read.zerosBehindPoint < 3 || (read.zerosBehindPoint == 3 && std::fabs(read.value) < 0x1p-10);
}

void AppendListingLines(std::string& out, const ListingRows& rows) {
  const std::size_t count = rows.Size();
  out.reserve(out.size() + count * 28);
  // Lines are written into a buffer appended when nearly full: the copy then
  // reads bytes stored long before, not a line's stores just made. A line
  // takes at most 3 x (letter, sign, 13 characters: "-1.234568E+38",
  // "-.00001234567") with kShortSingleRoom given to each figure.
  constexpr std::size_t kLineRoom = 3 * (2 + kShortSingleRoom) + 2;
  char buffer[4096];
  char* p = buffer;
  for (std::size_t b = 0; b < count; ++b) {
    if (p + kLineRoom > buffer + sizeof buffer) {
      out.append(buffer, static_cast<std::size_t>(p - buffer));
      p = buffer;
    }
    for (int a = 0; a < 3; ++a) {
      *p = ',';
      p += a > 0;
      *p++ = "XYZ"[a];
      const ListedFigure& figure = rows.rows[b][static_cast<std::size_t>(a)];
      const float value = figure.value;
      if (figure.shownLength > 0) {
        *p++ = value < 0 ? '-' : ' ';
        std::memcpy(p, figure.shown, figure.wide ? 16 : figure.shownLength);
        p += figure.shownLength;
      } else if (value == 0.0f) {
        std::memcpy(p, " 0", 2);
        p += 2;
      } else if (const std::size_t n = WriteShortSingle(p, value, /*trimmed=*/false); n > 0) {
        p += n;
      } else {
        const std::string text = NumberText(value);
        p = std::copy(text.begin(), text.end(), p);
      }
    }
    *p++ = '\r';
    *p++ = '\n';
  }
  out.append(buffer, static_cast<std::size_t>(p - buffer));
}

ScanOutput ScanCoordinates(std::string_view text, ScanSums& sums, ProgressObserver* progress) {
  const std::size_t length = text.size();
  if (progress) progress->Begin(static_cast<std::int64_t>(length));
  CoordinateScanner scanner(sums);
  scanner.Scan(text, /*last=*/true);
  if (progress && length > 0) progress->At(static_cast<std::int64_t>(length));
  scanner.Finish();
  if (progress) progress->Finish(false);
  ScanOutput out;
  AppendListingLines(out.listing, scanner.Rows());
  out.report = SumReport(sums);
  return out;
}

ScanSums SumCoordinates(std::string_view text) {
  // Whole lines a piece at a time, each piece's rows let go.
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  ScanSums sums;
  CoordinateScanner scanner(sums);
  ListingRows dropped;
  for (std::size_t at = 0;;) {
    const std::size_t cr = LineEnd(text, std::min(text.size(), at + kPiece));
    const std::size_t end = std::min(text.size(), cr + 2);
    scanner.Scan(text.substr(at, end - at), /*last=*/end >= text.size());
    scanner.TakeRows(dropped);
    if (end >= text.size()) break;
    at = end;
  }
  scanner.Finish();
  return sums;
}

std::vector<std::string> SumReportLines(const ScanSums& sums) {
  // "Сумма " and "Всего " in Windows-1251.
  const std::string total = "\xD1\xF3\xEC\xEC\xE0 ";
  const std::string count = "\xC2\xF1\xE5\xE3\xEE ";
  std::vector<std::string> lines{
      total + "X=" + MovedSum(sums, 0).Text(), total + "Y=" + MovedSum(sums, 1).Text(),
      total + "Z=" + MovedSum(sums, 2).Text(), count + "X-" + NumberText(sums.countX),
      count + "Y-" + NumberText(sums.countY),  count + "Z-" + NumberText(sums.countZ)};
  if (sums.absoluteBlocks > 0)
    // "Кадров в абсолютных координатах (G90): "
    lines.push_back(
        "\xCA\xE0\xE4\xF0\xEE\xE2 \xE2 \xE0\xE1\xF1\xEE\xEB\xFE\xF2\xED\xFB\xF5 "
        "\xEA\xEE\xEE\xF0\xE4\xE8\xED\xE0\xF2\xE0\xF5 (G90): " +
        PlainDecimal(sums.absoluteBlocks));
  return lines;
}

DecimalSum MovedSum(const ScanSums& sums, std::size_t axis) {
  const DecimalSum* const positions[] = {&sums.sumX, &sums.sumY, &sums.sumZ};
  DecimalSum moved;
  SetDifference(moved, *positions[axis], sums.renamed[axis]);
  return moved;
}

std::string SumReport(const ScanSums& sums, std::string_view separator) {
  const std::vector<std::string> lines = SumReportLines(sums);
  std::string report = lines.front();
  for (std::size_t i = 1; i < lines.size(); ++i) report.append(separator).append(lines[i]);
  return report;
}

std::vector<std::size_t> ListedLineStarts(std::string_view text, ProgressObserver* progress) {
  const std::size_t length = text.size();
  if (progress) progress->Begin(static_cast<std::int64_t>(length));
  // Counted first, so that a million starts take one allocation, not twenty
  // that each copy the ones before.
  std::size_t ends = 0;
  for (stage_kernels::CrLfScan scan(text, 0); scan.Next() < length;) ++ends;
  std::vector<std::size_t> starts;
  starts.reserve(ends + 1);
  std::size_t lineStart = 0;
  for (stage_kernels::CrLfScan scan(text, 0); ends > 0; --ends) {
    starts.push_back(lineStart);
    lineStart = scan.Next() + 2;
  }
  if (lineStart < length) starts.push_back(lineStart);
  if (progress && length > 0) progress->At(static_cast<std::int64_t>(length));
  if (progress) progress->Finish(false);
  return starts;
}

std::string_view ListedLine(std::string_view text, const std::vector<std::size_t>& starts, std::size_t k) {
  if (k >= starts.size() || starts[k] > text.size()) return {};
  const bool crlfAtEnd = text.size() >= 2 && text.substr(text.size() - 2) == "\r\n";
  std::size_t end = k + 1 < starts.size() ? starts[k + 1] - 2 : text.size() - (crlfAtEnd ? 2 : 0);
  end = std::clamp(end, starts[k], text.size());
  return text.substr(starts[k], end - starts[k]);
}

}  // namespace stankopis::core
