/*
 * Scans a program in one pass, turning its X, Y and Z words into rows of single-precision
 * increments, running decimal sums and a printable listing. Each line is read twice over: its
 * words are collected first, then applied once the line's codes have settled the modal state. The
 * sums double as the current position, which is how an absolute coordinate becomes an increment.
 * The report is built from those sums, while the texts of the lines are split by a separate walk
 * that fills another part of the same table.
 */
#include "core/coordinate_scan.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/number_text.h"
#include "core/program_words.h"

namespace stankopis::core {

namespace {

using Units = Decimal::Units;
// The __extension__ mark keeps pedantic builds quiet about this non-standard 128-bit type.
__extension__ typedef unsigned __int128 UnsignedUnits;

// The order matters: the scan tests ranges (up to kZ an axis, up to kR a word with a number) and
// subtracts kX or kI to get an array index. kOther must stay 0, the value an unset table entry
// has.
enum CharClass : unsigned char { kOther, kX, kY, kZ, kI, kJ, kR, kN, kCR, kNumber, kComment, kG };

constexpr std::array<unsigned char, 256> MakeClasses() {
  std::array<unsigned char, 256> classes{};
  classes['X'] = classes['x'] = kX;
  classes['Y'] = classes['y'] = kY;
  classes['Z'] = classes['z'] = kZ;
  // Only the capital N opens a block; the other letters in this table count in either case.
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

// The cast keeps bytes from 0x80 up, such as Windows-1251 Cyrillic, from becoming negative indexes
// where char is signed.
unsigned char ClassOf(char c) { return kClasses[static_cast<unsigned char>(c)]; }

// A word of a line as read, before the line's mode is known: X to R with
// its number run, or an N.
struct LineWord {
  unsigned char kind;
  // A view into the scanned text, so it is valid only as long as that text; empty for an N.
  std::string_view number;
};

struct Axis {
  std::int64_t count = 0;
  float last = 0.0f;
  float peak = 0.0f;
};

// Clamps at the top only, which is enough for counts that start at 0 and grow.
std::int32_t SaturatedCount(std::int64_t count) {
  return static_cast<std::int32_t>(std::min<std::int64_t>(count, std::numeric_limits<std::int32_t>::max()));
}

// Overwrites rows left from an earlier scan before growing the vector, so rows must be set in
// order from 0: a row past the end is appended, wherever its number points.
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

// Assigned through the base because Sum gives a plain Decimal.
void DecimalSum::Add(const Decimal& term) { static_cast<Decimal&>(*this) = Sum(*this, term); }

// A non-negative sum starts with a blank where the minus would be, and there is no zero before the
// point. With scale 3, units of -1250 give "-1.25" and units of 50 give " .05".
std::string DecimalSum::Text() const {
  if (!exact) return NumberText(approx);
  if (units == 0) return " 0";
  // Negated as unsigned, because the lowest signed 128-bit value has no positive counterpart and
  // negating it directly would overflow.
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
    // Pads with zeros up to the scale: digits "50" at scale 3 become "050", then "05". Zero
    // returned earlier, so a non-zero digit remains behind the point.
    std::string fraction = std::string(fractionDigits - digits.size(), '0') + digits;
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    out += '.' + fraction;
  }
  return out;
}

// Starts the sums afresh but reuses the table's rows. Every X, Y or Z word outside comments enters
// the sums and counts, even on lines that give no row.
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
  // This and the motion and plane below are modal: they carry over from line to line. A program
  // that sets none is read as incremental, G1 and G17.
  bool absolute = false;
  std::size_t blocks = 0;
  std::int64_t line = 0;
  std::int64_t absoluteBlocks = 0;
  int motion = 1;
  int plane = 17;
  // I, J and R behind the line's last N.
  std::array<bool, 3> lineHasArc{};
  std::array<double, 3> arcValues{};
  table.BlockArcs.clear();

  // Called once per line. An N opens a run of blocks, and the run lasts until a line with neither
  // an N nor a coordinate. After "N10 X5", a line "X3" is still a row; after a blank line, "X7"
  // adds only to the sums until the next N.
  auto recordBlock = [&] {
    if (!inBlocks) return;
    if (!lineHas[0] && !lineHas[1] && !lineHas[2] && !lineHasN) {
      inBlocks = false;
      return;
    }
    SetRow(table.BlockX, blocks, lineHas[0] ? axes[0].last : 0.0f);
    // Y is stored with its sign turned, and so appears that way in the listing; the peak and the
    // sum keep the sign of the program.
    SetRow(table.BlockY, blocks, lineHas[1] ? -axes[1].last : 0.0f);
    SetRow(table.BlockZ, blocks, lineHas[2] ? axes[2].last : 0.0f);
    SetRow(table.BlockLine, blocks, line);
    if ((motion == 2 || motion == 3) && plane == 17 && (lineHasArc[0] || lineHasArc[1] || lineHasArc[2])) {
      BlockArc arc;
      arc.row = static_cast<std::int64_t>(blocks);
      arc.clockwise = motion == 2;
      arc.hasCentre = lineHasArc[0] || lineHasArc[1];
      arc.i = lineHasArc[0] ? arcValues[0] : 0.0;
      arc.j = lineHasArc[1] ? arcValues[1] : 0.0;
      arc.r = lineHasArc[2] ? arcValues[2] : 0.0;
      table.BlockArcs.push_back(arc);
    }
    if (absolute) ++absoluteBlocks;
    ++blocks;
  };

  const char* const data = text.data();
  std::vector<LineWord> words;
  std::size_t lineStart = 0;
  for (;;) {
    const std::size_t lineEnd = LineEnd(text, lineStart);
    // One walk over the line's bytes collects its words and codes; a G90
    // behind the words still makes the whole line absolute.
    words.clear();
    LineCodes codes;
    for (std::size_t p = lineStart; p < lineEnd; ++p) {
      const unsigned char kind = ClassOf(data[p]);
      if (kind == kOther || kind == kNumber || kind == kCR) continue;
      if (kind <= kR) {
        const AxisWord word = ReadAxisWord(text, p, lineEnd);
        words.push_back({kind, word.number});
        // One less than the word's end, since the loop's own step moves on to the next byte.
        p = word.end - 1;
      } else if (kind == kN) {
        words.push_back({kN, {}});
      } else if (kind == kComment) {
        // Skipped whole, so that an X or G inside a comment is not taken for a word.
        p = CommentEnd(text, p, lineEnd) - 1;
      } else {
        std::size_t q = p + 1;
        // The view is cut at the line's end but still starts at the text's beginning, so q remains
        // an index into the whole text.
        ApplyGCode(ReadGCode(text.substr(0, lineEnd), q), codes);
        p = q - 1;
      }
    }
    if (codes.mode != LineMode::None) absolute = codes.mode == LineMode::Absolute;
    if (codes.motion >= 0) motion = codes.motion;
    if (codes.plane >= 0) plane = codes.plane;

    for (const LineWord& word : words) {
      const unsigned char kind = word.kind;
      const std::string_view numberText = word.number;
      if (kind <= kZ) {
        const std::size_t a = kind - kX;
        Axis& axis = axes[a];
        DecimalSum& sum = *axisSums[a];
        float value;
        // An incremental word is its own increment and is added to the sum. Numbers that do not
        // fit the short form go through their text instead.
        if (!absolute) {
          const ShortNumber shortNumber = ReadShortNumber(numberText);
          const double exactValue = shortNumber.ok ? shortNumber.value : TextValue(numberText);
          value = ToSingle(exactValue);
          if (shortNumber.ok)
            sum.Add(shortNumber.mantissa, shortNumber.decimals, exactValue);
          else
            sum.Add(numberText, exactValue);
        } else if (!HasDigit(numberText)) {
          value = 0.0f;  // the position stays
        } else {
          const Decimal target = ReadDecimal(numberText);
          // Taken from the decimal sum before rounding to single, so rounding errors do not pile
          // up over the blocks. With the sum at 10, X25.5 gives an increment of 15.5 and leaves
          // the sum at 25.5.
          const Decimal increment = Difference(target, sum);
          value = ToSingle(increment.Value());
          static_cast<Decimal&>(sum) = target;
        }
        // The first word sets the peak whatever its sign, so an axis with only negative moves has
        // a negative peak rather than 0.
        if (axis.count == 0 || axis.peak < value) axis.peak = value;
        ++axis.count;
        axis.last = value;
        lineHas[a] = true;
      } else if (kind == kN) {
        // Drops what stood before the N from the row, though not from the sums: "X5 N10 Y3" gives
        // a row with X 0, while the 5 is already added.
        lineHas = {};
        lineHasArc = {};
        inBlocks = lineHasN = true;
      } else {
        const std::size_t a = kind - kI;
        const ShortNumber shortNumber = ReadShortNumber(numberText);
        arcValues[a] = shortNumber.ok ? shortNumber.value : TextValue(numberText);
        lineHasArc[a] = true;
      }
    }
    recordBlock();
    lineHas = {};
    lineHasArc = {};
    lineHasN = false;
    // Tested after the line is handled, so a last line without CR LF is recorded too.
    if (lineEnd >= length) break;
    lineStart = lineEnd + 2;
    ++line;
  }
  if (progress && length > 0) progress->At(static_cast<std::int64_t>(length));

  table.PeakX = axes[0].peak;
  table.PeakY = axes[1].peak;
  sums.CountX = SaturatedCount(axes[0].count);
  sums.CountY = SaturatedCount(axes[1].count);
  sums.CountZ = SaturatedCount(axes[2].count);
  sums.AbsoluteBlocks = absoluteBlocks;
  if (progress) progress->Finish(false);

  ScanOutput out;
  if (blocks > 0) {
    // Cuts off rows left from a longer earlier scan. With no blocks the columns are left alone and
    // only BlockCount becomes 0.
    table.BlockX.resize(blocks);
    table.BlockY.resize(blocks);
    table.BlockZ.resize(blocks);
    table.BlockLine.resize(blocks);
    // An estimate of the bytes per row; longer rows merely make the string grow.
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
  // The sum's own sign place follows the equals sign, giving "X= 12.5" or "X=-12.5".
  std::vector<std::string> lines{
      total + "X=" + sums.SumX.Text(),        total + "Y=" + sums.SumY.Text(),
      total + "Z=" + sums.SumZ.Text(),        count + "X-" + NumberText(sums.CountX),
      count + "Y-" + NumberText(sums.CountY), count + "Z-" + NumberText(sums.CountZ)};
  // Counts recorded rows under G90, not every line read in that mode.
  if (sums.AbsoluteBlocks > 0)
    // "Кадров в абсолютных координатах (G90): "
    lines.push_back(
        "\xCA\xE0\xE4\xF0\xEE\xE2 \xE2 \xE0\xE1\xF1\xEE\xEB\xFE\xF2\xED\xFB\xF5 "
        "\xEA\xEE\xEE\xF0\xE4\xE8\xED\xE0\xF2\xE0\xF5 (G90): " +
        PlainDecimal(sums.AbsoluteBlocks));
  return lines;
}

std::string SumReport(const ScanSums& sums, std::string_view separator) {
  const std::vector<std::string> lines = SumReportLines(sums);
  // Always present, as the list holds at least the six sum and count lines.
  std::string report = lines.front();
  for (std::size_t i = 1; i < lines.size(); ++i) report.append(separator).append(lines[i]);
  return report;
}

// Splits at CR LF only: "A", CR LF, CR LF, "B" gives "A", an empty entry and "B", while a CR LF at
// the very end adds no empty entry.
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
      entries.emplace_back(text.substr(lineStart, cr - lineStart));
      lineStart = p = cr + 2;
    } else {
      p = cr + 1;  // a lone CR stays in the line
    }
  }
  if (lineStart < length) entries.emplace_back(text.substr(lineStart));
  if (progress && length > 0) progress->At(static_cast<std::int64_t>(length));
  if (progress) progress->Finish(false);
  // An empty text leaves the earlier entries in place, yet Generation still moves on.
  if (!entries.empty()) table.BlockText = std::move(entries);
  ++table.Generation;
}

}  // namespace stankopis::core
