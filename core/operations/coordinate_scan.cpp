#include "core/operations/coordinate_scan.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/text/number_text.h"
#include "core/text/program_words.h"

namespace stankopis::core {

namespace {

using Units = Decimal::Units;
__extension__ typedef unsigned __int128 UnsignedUnits;

enum CharClass : unsigned char { kOther, kX, kY, kZ, kI, kJ, kR, kN, kCR, kNumber, kComment, kG };

constexpr std::array<unsigned char, 256> MakeClasses() {
  std::array<unsigned char, 256> classes{};
  classes['X'] = classes['x'] = kX;
  classes['Y'] = classes['y'] = kY;
  classes['Z'] = classes['z'] = kZ;
  classes['N'] = kN;
  classes['\r'] = kCR;
  for (int c = '0'; c <= '9'; ++c) classes[static_cast<std::size_t>(c)] = kNumber;
  classes['-'] = classes['.'] = kNumber;
  classes['('] = classes[';'] = kComment;
  classes['I'] = classes['i'] = kI;
  classes['J'] = classes['j'] = kJ;
  classes['R'] = classes['r'] = kR;
  classes['G'] = classes['g'] = kG;
  return classes;
}
constexpr auto kClasses = MakeClasses();

unsigned char ClassOf(char c) { return kClasses[static_cast<unsigned char>(c)]; }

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

CoordinateScanner::CoordinateScanner(BlockTable& table, ScanSums& sums) : table_(table), sums_(sums) {
  sums_ = ScanSums{};
  table_.blockArcs.clear();
}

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
  SetRow(table_.blockX, blocks_, lineHas_[0] ? axes_[0].last : 0.0f);
  SetRow(table_.blockY, blocks_, lineHas_[1] ? -axes_[1].last : 0.0f);
  SetRow(table_.blockZ, blocks_, lineHas_[2] ? axes_[2].last : 0.0f);
  SetRow(table_.blockLine, blocks_, line_);
  if ((motion_ == 2 || motion_ == 3) && plane_ == 17 &&
      (lineHasArc_[0] || lineHasArc_[1] || lineHasArc_[2])) {
    BlockArc arc;
    arc.row = static_cast<std::int64_t>(blocks_);
    arc.clockwise = motion_ == 2;
    arc.hasCentre = lineHasArc_[0] || lineHasArc_[1];
    arc.i = lineHasArc_[0] ? arcValues_[0] : 0.0;
    arc.j = lineHasArc_[1] ? arcValues_[1] : 0.0;
    arc.r = lineHasArc_[2] ? arcValues_[2] : 0.0;
    table_.blockArcs.push_back(arc);
  }
  if (absolute_) ++absoluteBlocks_;
  ++blocks_;
}

void CoordinateScanner::DropBlocks() {
  blocks_ = 0;
  absoluteBlocks_ = 0;
  table_.blockX.clear();
  table_.blockY.clear();
  table_.blockZ.clear();
  table_.blockLine.clear();
  table_.blockArcs.clear();
}

LineCodes CoordinateScanner::ReadLine(std::string_view text, std::size_t start, std::size_t end,
                                      std::vector<LineWord>& words) {
  // One walk over the line's bytes collects its words and codes; a G90
  // behind the words still makes the whole line absolute.
  const char* const data = text.data();
  LineCodes codes;
  for (std::size_t p = start; p < end; ++p) {
    const unsigned char kind = ClassOf(data[p]);
    if (kind == kOther || kind == kNumber || kind == kCR) continue;
    if (kind <= kR) {
      const AxisWord word = ReadAxisWord(text, p, end);
      // What an incremental line adds, worked out here, where it may run on
      // another thread; an absolute one is read when its mode is known.
      const ShortNumber shortNumber = ReadShortNumber(word.number);
      const double value = shortNumber.ok ? shortNumber.value : TextValue(word.number);
      LineWord read{word.number, {}, value, 0.0f, kind};
      if (kind <= kZ) {
        read.single = ToSingle(value);
        read.term = shortNumber.ok ? Decimal::FromShort(shortNumber) : Decimal::FromText(word.number, value);
      }
      words.push_back(read);
      p = word.end - 1;
    } else if (kind == kN) {
      words.push_back({{}, {}, 0.0, 0.0f, kN});
    } else if (kind == kComment) {
      p = CommentEnd(text, p, end) - 1;
    } else {
      std::size_t q = p + 1;
      ApplyGCode(ReadGCode(text.substr(0, end), q), codes);
      p = q - 1;
    }
  }
  return codes;
}

void CoordinateScanner::ApplyLine(const LineWord* words, std::size_t count, const LineCodes& codes) {
  if (codes.mode != LineMode::None) absolute_ = codes.mode == LineMode::Absolute;
  if (codes.motion >= 0) motion_ = codes.motion;
  if (codes.plane >= 0) plane_ = codes.plane;
  const std::array<DecimalSum*, 3> axisSums{&sums_.sumX, &sums_.sumY, &sums_.sumZ};
  for (const LineWord* word = words; word != words + count; ++word) {
    const unsigned char kind = word->kind;
    const std::string_view numberText = word->number;
    if (kind <= kZ) {
      const std::size_t a = kind - kX;
      Axis& axis = axes_[a];
      DecimalSum& sum = *axisSums[a];
      float value;
      if (codes.setsOrigin) {
        // G92 names where the axis stands: it moves nothing.
        value = 0.0f;
        if (HasDigit(numberText)) {
          const Decimal target = ReadDecimal(numberText);
          Decimal jump;
          SetDifference(jump, target, sum);
          SetSum(sums_.renamed[a], sums_.renamed[a], jump);
          static_cast<Decimal&>(sum) = target;
        }
      } else if (!absolute_) {
        value = word->single;
        sum.Add(word->term);
      } else if (!HasDigit(numberText)) {
        value = 0.0f;  // the position stays
      } else {
        const Decimal target = ReadDecimal(numberText);
        Decimal increment;
        SetDifference(increment, target, sum);
        value = ToSingle(increment.Value());
        static_cast<Decimal&>(sum) = target;
      }
      if (axis.count == 0 || axis.peak < value) axis.peak = value;
      ++axis.count;
      axis.last = value;
      lineHas_[a] = true;
    } else if (kind == kN) {
      // The program has block numbers: the lines before its first N are no blocks.
      if (!numbered_) DropBlocks();
      numbered_ = true;
      lineHas_ = {};
      lineHasArc_ = {};
      inBlocks_ = lineHasN_ = true;
    } else {
      const std::size_t a = kind - kI;
      arcValues_[a] = word->arcValue;
      lineHasArc_[a] = true;
    }
  }
  RecordBlock();
  lineHas_ = {};
  lineHasArc_ = {};
  lineHasN_ = false;
}

void CoordinateScanner::Scan(std::string_view text, bool last) {
  const std::size_t length = text.size();
  for (std::size_t lineStart = 0;;) {
    const std::size_t lineEnd = LineEnd(text, lineStart);
    if (!last && lineEnd >= length) break;
    words_.clear();
    const LineCodes codes = ReadLine(text, lineStart, lineEnd, words_);
    ApplyLine(words_.data(), words_.size(), codes);
    if (lineEnd >= length) break;
    lineStart = lineEnd + 2;
    ++line_;
  }
}

void CoordinateScanner::Read(std::string_view text, ReadLines& read) {
  read.words.clear();
  read.lines.clear();
  read.hasN = false;
  for (std::size_t lineStart = 0;;) {
    const std::size_t lineEnd = LineEnd(text, lineStart);
    if (lineEnd >= text.size()) break;
    const std::size_t before = read.words.size();
    const LineCodes codes = ReadLine(text, lineStart, lineEnd, read.words);
    for (std::size_t w = before; w < read.words.size() && !read.hasN; ++w)
      read.hasN = read.words[w].kind == kN;
    read.lines.emplace_back(read.words.size() - before, codes);
    lineStart = lineEnd + 2;
  }
}

void CoordinateScanner::Apply(const ReadLines& read) {
  const LineWord* words = read.words.data();
  for (const auto& [count, codes] : read.lines) {
    ApplyLine(words, count, codes);
    words += count;
    ++line_;
  }
}

void CoordinateScanner::Finish() {
  table_.peakX = axes_[0].peak;
  table_.peakY = axes_[1].peak;
  sums_.countX = SaturatedCount(axes_[0].count);
  sums_.countY = SaturatedCount(axes_[1].count);
  sums_.countZ = SaturatedCount(axes_[2].count);
  sums_.absoluteBlocks = absoluteBlocks_;
  // Rows left from a longer table before go; a table emptied on the way
  // (see SumCheckStage) is not filled up again.
  if (blocks_ > 0 && table_.blockX.size() > blocks_) {
    table_.blockX.resize(blocks_);
    table_.blockY.resize(blocks_);
    table_.blockZ.resize(blocks_);
    table_.blockLine.resize(blocks_);
  }
  table_.blockCount = SaturatedCount(static_cast<std::int64_t>(blocks_));
  ++table_.generation;
}

void CoordinateScanner::AppendListing(std::string& out) const { AppendListing(out, 0, blocks_); }

void CoordinateScanner::AppendListing(std::string& out, std::size_t first, std::size_t end) const {
  AppendListingLines(out, table_.blockX.data() + first, table_.blockY.data() + first,
                     table_.blockZ.data() + first, end - first);
}

void AppendListingLines(std::string& out, const float* x, const float* y, const float* z, std::size_t count) {
  out.reserve(out.size() + count * 28);
  // A block's line built in place and appended once; the figures take at
  // most a sign and 13 characters ("-1.234568E+38", "-.00001234567"), and
  // each is given kShortSingleRoom.
  char line[96];
  for (std::size_t b = 0; b < count; ++b) {
    char* p = line;
    const float figures[] = {x[b], -y[b], z[b]};
    for (int a = 0; a < 3; ++a) {
      if (a > 0) *p++ = ',';
      *p++ = "XYZ"[a];
      const float value = figures[a];
      if (value == 0.0f) {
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
    out.append(line, static_cast<std::size_t>(p - line));
  }
}

std::string ScanListing(std::string_view text, BlockTable& table, ScanSums& sums,
                        ProgressObserver* progress) {
  const std::size_t length = text.size();
  if (progress) progress->Begin(static_cast<std::int64_t>(length));
  CoordinateScanner scanner(table, sums);
  scanner.Scan(text, /*last=*/true);
  if (progress && length > 0) progress->At(static_cast<std::int64_t>(length));
  scanner.Finish();
  if (progress) progress->Finish(false);
  std::string listing;
  scanner.AppendListing(listing);
  return listing;
}

ScanOutput ScanCoordinates(std::string_view text, BlockTable& table, ScanSums& sums,
                           ProgressObserver* progress) {
  ScanOutput out;
  out.listing = ScanListing(text, table, sums, progress);
  out.report = SumReport(sums);
  return out;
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
  std::vector<std::size_t> starts;
  std::size_t lineStart = 0;
  std::size_t p = 0;
  while (p < length) {
    const void* found = std::memchr(text.data() + p, '\r', length - p);
    if (found == nullptr) break;
    const std::size_t cr = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    if (cr + 1 < length && text[cr + 1] == '\n') {
      starts.push_back(lineStart);
      lineStart = p = cr + 2;
    } else {
      p = cr + 1;  // a lone CR stays in the line
    }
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

void SplitBlockTexts(std::string_view text, BlockTable& table, ProgressObserver* progress) {
  const std::vector<std::size_t> starts = ListedLineStarts(text, progress);
  std::vector<std::string> entries;
  entries.reserve(starts.size());
  for (std::size_t k = 0; k < starts.size(); ++k) entries.emplace_back(ListedLine(text, starts, k));
  if (!entries.empty()) table.blockText = std::move(entries);
  ++table.generation;
}

}  // namespace stankopis::core
