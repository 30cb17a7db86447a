#pragma once
// The coordinate sum check: one pass over the program that adds up the X, Y
// and Z words, counts them and lists each block's increments. Beside it, the
// table the toolpath viewer draws (filled from the moves, see
// core/moves/move_table.h) and the viewer's list of lines.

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

// The viewer's table, a row a move (see core/moves/move_table.h); rows are
// 0-based: block b of the program is row b - 1.
struct BlockTable {
  std::int32_t blockCount = 0;
  std::vector<float> blockX;
  std::vector<float> blockY;  // the Y increment times -1 (surface y grows downward)
  std::vector<float> blockZ;
  // The line (from 0, lines ended by CR LF) each block stands on.
  std::vector<std::int64_t> blockLine;
  // The arc blocks with centre data, by row; the others move on a line.
  std::vector<BlockArc> blockArcs;
  // Raised by every filling, so a viewer in the middle of a run sees that
  // the table it was drawing has been replaced.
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

// A figure of the listing: an X, Y or Z increment with the program's sign,
// and where the scanned text holds it as NumberText writes it (without its
// sign, see ShownPlainly), to be copied from there: a number added in an
// incremental line is its own increment.
struct ListedFigure {
  const char* shown = nullptr;
  float value = 0.0f;
  unsigned char shownLength = 0;  // 0: written from the value
  bool wide = false;              // 16 bytes may be read at shown
};

// The listing's rows: each block's X, Y and Z.
struct ListingRows {
  std::vector<std::array<ListedFigure, 3>> rows;
  std::size_t Size() const { return rows.size(); }
  void Clear() { rows.clear(); }
};

struct ScanOutput {
  std::string listing;  // bytes exactly as appended to the result pane
  std::string report;   // SumReport(sums): the lines joined by a lone CR
};

// Fills the sums and lists the blocks; reports the walk over the text's
// bytes. After X, Y or Z blanks are skipped and a "+" is a sign; comments
// ("(...)" and ";..." to the line's end) are not read. G90 makes its own line
// and those after it absolute, G91 incremental (the start): an absolute word
// stands for the increment from the axis's last position. A G92 line sets the
// position of each axis it names and moves nothing (a row of zeros, nothing
// added to what the report sums). A program without an N outside comments
// has a block for every line with an X, Y or Z word; in one with an N the
// blocks start at the first N and run until a line without words. Counts
// beyond 2^31 - 1 stay at that figure.
ScanOutput ScanCoordinates(std::string_view text, ScanSums& sums, ProgressObserver* progress = nullptr);
// The sums alone, with no listing made or held on the way.
ScanSums SumCoordinates(std::string_view text);

// ScanCoordinates over a text given line by line, for a text read in pieces:
// each Scan gets whole CR LF-ended lines (the line behind the last CR LF is
// left for a later call) but the last, which takes the rest.
class CoordinateScanner {
 public:
  explicit CoordinateScanner(ScanSums& sums);
  void Scan(std::string_view lines, bool last);
  // After the last Scan: the counts.
  void Finish();
  // The rows recorded since the rows were last taken, handed over.
  void TakeRows(ListingRows& into);
  const ListingRows& Rows() const { return rows_; }
  std::size_t Blocks() const { return blocks_; }

  // An X, Y or Z word of a line as read, before the line's mode is known:
  // its number run, and its value in single precision and exactly, as an
  // increment; or an N. Kept small: the scan reads these words from memory
  // other threads wrote.
  struct LineWord {
    std::string_view number;
    Decimal term;
    ListedFigure figure;  // what an incremental line lists of it
    unsigned char kind;
  };
  // Whole CR LF-ended lines read apart from the scanner, on any thread:
  // what Scan does is Read, then Apply.
  struct ReadLines {
    std::vector<LineWord> words;
    std::vector<std::pair<std::size_t, LineCodes>> lines;  // each line's word count and codes
  };
  static void Read(std::string_view lines, ReadLines& read);
  void Apply(const ReadLines& read);

  // Whether an N has been met: until then every line with a word is a block.
  bool Numbered() const { return numbered_; }

 private:
  struct Axis {
    std::int64_t count = 0;
    ListedFigure last;
  };
  // Reads the lines' words into words; told of each CR LF with the codes of
  // the line it ends; returns the codes of the rest behind the last.
  template <class LineEnded>
  static LineCodes ReadWords(std::string_view text, std::vector<LineWord>& words, LineEnded&& ended);
  void ApplyLine(const LineWord* words, std::size_t count, const LineCodes& codes);
  void RecordBlock();
  void DropBlocks();

  ScanSums& sums_;
  ListingRows rows_;
  std::array<Axis, 3> axes_{};
  std::array<bool, 3> lineHas_{};
  bool lineHasN_ = false;
  bool inBlocks_ = false;
  bool numbered_ = false;
  bool absolute_ = false;
  std::size_t blocks_ = 0;
  std::int64_t absoluteBlocks_ = 0;
  std::vector<LineWord> words_;
};

// Whether a number read by ReadShortAxisWord, made a single, is written by
// NumberText as it stands between shownStart and shownEnd: at most seven
// significant digits from 1e-4 up to 1e7, but for those from 2^-10 to 1e-3,
// which a single holds too coarsely for seven digits.
bool ShownPlainly(const ShortAxisWord& read);

// The listing's lines of the rows: "X<x>,Y<y>,Z<z>" and CR LF each.
void AppendListingLines(std::string& out, const ListingRows& rows);

// The six lines of the sums' report, Windows-1251: "Сумма X=..." (how far
// the tool moved: MovedSum), Y, Z, then
// "Всего X-<count>", Y, Z; a seventh with the absolute blocks when there are any.
std::vector<std::string> SumReportLines(const ScanSums& sums);
// The lines joined by separator: a lone CR breaks a message box's lines, a
// file needs CR LF.
std::string SumReport(const ScanSums& sums, std::string_view separator = "\r");

// Where each line the viewer lists starts in the text (every CR LF-ended
// line and a non-empty last line), so that a list can read them where they
// are: line k runs from entry k to two bytes before entry k + 1 (its CR LF),
// the last to the text's end.
std::vector<std::size_t> ListedLineStarts(std::string_view text, ProgressObserver* progress = nullptr);
// Line k of those, without its CR LF; starts taken from another text give
// whatever of it lies in this one, never more.
std::string_view ListedLine(std::string_view text, const std::vector<std::size_t>& starts, std::size_t k);

}  // namespace stankopis::core
