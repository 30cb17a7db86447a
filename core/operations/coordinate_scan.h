#pragma once
// The coordinate sum check: one pass over the program that adds up the X, Y
// and Z words, counts them, and fills the program-wide block table that the
// toolpath viewer draws.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/operations/progress_observer.h"
#include "core/text/exact_decimal.h"
#include "core/text/number_text.h"
#include "core/text/program_words.h"

namespace stankopis::core {

// A block that moves on a circular arc in the XY plane (G02/G03 under G17).
struct BlockArc {
  std::int64_t row = 0;  // the block's row
  bool clockwise = false;
  bool hasCentre = false;  // I or J given: centre = start + (I, J)
  double i = 0.0, j = 0.0;
  double r = 0.0;  // without a centre: the radius, negative for more than a half circle
};

// Rows are 0-based here: block b of the program is row b - 1.
struct BlockTable {
  std::int32_t blockCount = 0;
  std::vector<float> blockX;
  std::vector<float> blockY;  // the Y increment times -1 (surface y grows downward)
  std::vector<float> blockZ;
  std::vector<std::string> blockText;  // Windows-1251 bytes: every line of the program
  // The line (from 0, lines ended by CR LF) each block stands on.
  std::vector<std::int64_t> blockLine;
  // The arc blocks with centre data, by row; the others move on a line.
  std::vector<BlockArc> blockArcs;
  float peakX = 0.0f;
  float peakY = 0.0f;
  // Raised by every scan and split, so a viewer in the middle of a run sees
  // that the table it was drawing has been replaced.
  std::uint64_t generation = 0;
};

// A sum of decimal texts, added exactly in units of the smallest decimal place
// met; in double precision once it leaves Decimal's range. Since the
// increments of an axis add up to its position, the sum is that position too.
struct DecimalSum : Decimal {
  // Adds the value of a number text as TextValue reads it.
  void Add(std::string_view numberText, double value);
  // Adds mantissa x 10^-decimals (mantissa below 10^18, decimals at most 38).
  void Add(std::int64_t mantissa, int decimals, double value);
  void Add(const Decimal& term);
  // NumberText's form with every significant decimal: " .012", "-3", " 0".
  std::string Text() const;
};

struct ScanSums {
  // Where each axis stands at the end, in program coordinates.
  DecimalSum sumX;
  DecimalSum sumY;
  DecimalSum sumZ;
  // How far G92 lines renamed each axis's position without moving it: the
  // position less this is how far the tool moved.
  std::array<Decimal, 3> renamed{};
  std::int32_t countX = 0;
  std::int32_t countY = 0;
  std::int32_t countZ = 0;
  // Blocks whose line is absolute (G90).
  std::int64_t absoluteBlocks = 0;
};

// How far the tool moved along axis 0 to 2 (X, Y, Z): what the report sums.
DecimalSum MovedSum(const ScanSums& sums, std::size_t axis);

struct ScanOutput {
  std::string listing;  // bytes exactly as appended to the result pane
  std::string report;   // SumReport(sums): the lines joined by a lone CR
};

// Replaces the table's rows, peaks and count and the sums; reports the walk over
// the text's bytes. After X, Y or Z blanks are skipped and a "+" is a sign;
// comments ("(...)" and ";..." to the line's end) are not read. G90 makes its
// own line and those after it absolute, G91 incremental (the start): an
// absolute word stands for the increment from the axis's last position. A
// G92 line sets the position of each axis it names and moves nothing (a row
// of zeros, nothing added to what the report sums). A program without an N
// outside comments has a block for every line with an X, Y or Z word; in one
// with an N the blocks start at the first N and run until a line without
// words. Counts beyond 2^31 - 1 stay at that figure.
ScanOutput ScanCoordinates(std::string_view text, BlockTable& table, ScanSums& sums,
                           ProgressObserver* progress = nullptr);
// The same but the report, for a caller that makes its own from the sums.
std::string ScanListing(std::string_view text, BlockTable& table, ScanSums& sums,
                        ProgressObserver* progress = nullptr);

// ScanCoordinates over a text given line by line, for a text read in pieces:
// each Scan gets whole CR LF-ended lines (the line behind the last CR LF is
// left for a later call) but the last, which takes the rest.
class CoordinateScanner {
 public:
  CoordinateScanner(BlockTable& table, ScanSums& sums);
  void Scan(std::string_view lines, bool last);
  // After the last Scan: the counts, peaks and the table's size.
  void Finish();
  // The listing of the blocks so far: "X<x>,Y<y>,Z<z>" and CR LF each; or
  // of the blocks from first to before end.
  void AppendListing(std::string& out) const;
  void AppendListing(std::string& out, std::size_t first, std::size_t end) const;
  std::size_t Blocks() const { return blocks_; }

  // A word of a line as read, before the line's mode is known: X to R with
  // its number run, or an N. An X, Y or Z has its value in single precision
  // and exactly, as an increment; an I, J or R its value. Kept small: the
  // scan reads these words from memory other threads wrote.
  struct LineWord {
    std::string_view number;
    Decimal term;
    double arcValue;
    float single;
    unsigned char kind;
  };
  // Whole CR LF-ended lines read apart from the scanner, on any thread:
  // what Scan does is Read, then Apply.
  struct ReadLines {
    std::vector<LineWord> words;
    std::vector<std::pair<std::size_t, LineCodes>> lines;  // each line's word count and codes
    bool hasN = false;
  };
  static void Read(std::string_view lines, ReadLines& read);
  void Apply(const ReadLines& read);

  // Whether an N has been met: until then every line with a word is a block.
  bool Numbered() const { return numbered_; }

 private:
  struct Axis {
    std::int64_t count = 0;
    float last = 0.0f;
    float peak = 0.0f;
  };
  // The line's words appended to words; its codes.
  static LineCodes ReadLine(std::string_view text, std::size_t start, std::size_t end,
                            std::vector<LineWord>& words);
  void ApplyLine(const LineWord* words, std::size_t count, const LineCodes& codes);
  void RecordBlock();
  void DropBlocks();

  BlockTable& table_;
  ScanSums& sums_;
  std::array<Axis, 3> axes_{};
  std::array<bool, 3> lineHas_{};
  bool lineHasN_ = false;
  bool inBlocks_ = false;
  bool numbered_ = false;
  bool absolute_ = false;
  std::size_t blocks_ = 0;
  std::int64_t line_ = 0;
  std::int64_t absoluteBlocks_ = 0;
  int motion_ = 1;
  int plane_ = 17;
  // I, J and R behind the line's last N.
  std::array<bool, 3> lineHasArc_{};
  std::array<double, 3> arcValues_{};
  std::vector<LineWord> words_;
};

// The listing's lines of count blocks whose figures are x, y and z, y as the
// table holds it (downward, as drawn): the listing gives the program's sign.
void AppendListingLines(std::string& out, const float* x, const float* y, const float* z, std::size_t count);

// The six lines of the sums' report, Windows-1251: "Сумма X=..." (how far
// the tool moved: MovedSum), Y, Z, then
// "Всего X-<count>", Y, Z; a seventh with the absolute blocks when there are any.
std::vector<std::string> SumReportLines(const ScanSums& sums);
// The lines joined by separator: a lone CR breaks a message box's lines, a
// file needs CR LF.
std::string SumReport(const ScanSums& sums, std::string_view separator = "\r");

// Cuts the text into the lines the viewer lists: every CR LF-ended line and a
// non-empty last line, so that entry k is line k of blockLine. When none is
// taken the table's texts stay as they were.
void SplitBlockTexts(std::string_view text, BlockTable& table, ProgressObserver* progress = nullptr);

// Where each of those lines starts in the text, so that a list can read them
// where they are: line k runs from entry k to two bytes before entry k + 1
// (its CR LF), the last to the text's end.
std::vector<std::size_t> ListedLineStarts(std::string_view text, ProgressObserver* progress = nullptr);
// Line k of those, without its CR LF; starts taken from another text give
// whatever of it lies in this one, never more.
std::string_view ListedLine(std::string_view text, const std::vector<std::size_t>& starts, std::size_t k);

}  // namespace stankopis::core
