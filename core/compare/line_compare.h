#pragma once
// Comparing two programs line by line: each line reduced by the items the
// user asked to ignore, then the fewest lines removed and inserted to turn
// the left program into the right one (Myers' O(ND) difference in linear
// memory). The work is capped, so two unrelated programs end in bounded time.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace stankopis::core {

struct CompareIgnore {
  bool blockNumbers = false;  // the N word at a line's start
  // Numbers compared by value (X10. = X10.000, G01 = G1) and every "+" left
  // out, as plus removal leaves them out (X+10 = X10).
  bool numberFormat = false;
  bool blanks = false;
  bool letterCase = false;
  // "(...)" and ";..." to the line's end, with the blanks in front of them;
  // a line that holds nothing else is no line at all to the comparison.
  bool comments = false;
};

// The items, in the order the compare bar shows them: the window's check box
// and setting ("compare/" + name), the batch tool's --ignore word, and the
// caption (UTF-8).
struct CompareItem {
  std::string_view name;
  std::string_view toolName;
  std::string_view caption;
  bool CompareIgnore::*ignores;
};

inline constexpr CompareItem kCompareItems[] = {
    {"ignoreBlockNumbers", "numbers", "номера кадров", &CompareIgnore::blockNumbers},
    {"ignoreNumberFormat", "format", "запись чисел", &CompareIgnore::numberFormat},
    {"ignoreBlanks", "blanks", "пробелы", &CompareIgnore::blanks},
    {"ignoreCase", "case", "регистр", &CompareIgnore::letterCase},
    {"ignoreComments", "comments", "комментарии", &CompareIgnore::comments},
};

// The line (without its line end) as the items reduce it, appended to out.
void AppendReducedLine(std::string_view line, const CompareIgnore& ignore, std::string& out);

// The lines of a text as the panes count them: ended by CR LF, a lone CR or
// a lone LF; after a last line end an empty line, as the pane shows it. An
// empty text has no line, as an empty file has none for diff.
std::vector<std::string_view> SplitLines(std::string_view text);

// Whether the line holds comments and blanks and nothing else.
bool IsCommentOnlyLine(std::string_view line);

// One place where the programs differ: leftCount lines of the left program
// from leftStart stand where rightCount lines of the right one stand from
// rightStart (0-based). The first min(leftCount, rightCount) lines of each
// side are paired as changed, the rest are only on that side.
struct LineDifference {
  std::int64_t leftStart = 0, leftCount = 0;
  std::int64_t rightStart = 0, rightCount = 0;
  bool operator==(const LineDifference&) const = default;
};

struct LineComparison {
  // In order, none touching another. The lines between two differences are
  // common and face each other, but for lines the items leave out of the
  // comparison (a comment alone), which belong to neither side's differences.
  std::vector<LineDifference> differences;
  // Those lines left out, ascending, on each side.
  std::vector<std::int64_t> passedOverLeft, passedOverRight;
  std::int64_t leftLines = 0, rightLines = 0;
  // The work limit was reached: past it the lines left are shown as
  // different without looking for what they have in common.
  bool limited = false;

  bool Equal() const { return differences.empty(); }
  std::int64_t LeftDifferentLines() const;
  std::int64_t RightDifferentLines() const;
};

// Steps of the search (diagonals tried and equal lines passed) at which a
// comparison stops looking for common lines: about half a second of work.
inline constexpr std::int64_t kCompareWorkLimit = 200'000'000;

// "Программы почти не имеют общего…": for a comparison that was limited.
extern const char* const kCompareLimitMessage;

// The lines of two programs numbered as they are read, the left one first:
// lines equal as the items reduce them share a number, found by a 64-bit
// hash of the reduced line. Only a number a line and the hash of each
// distinct line are kept, never the texts, so programs too large to hold
// twice still compare.
class LineNumbering {
 public:
  explicit LineNumbering(const CompareIgnore& ignore);
  LineNumbering(const LineNumbering&) = delete;
  LineNumbering& operator=(const LineNumbering&) = delete;
  ~LineNumbering();
  // Each line without its line end; all the left ones before any right one.
  void AddLeft(std::string_view line);
  void AddRight(std::string_view line);
  // The comparison of the lines added; once, after which nothing is held.
  LineComparison Compare(std::int64_t workLimit = kCompareWorkLimit);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

LineComparison CompareLines(std::string_view left, std::string_view right, const CompareIgnore& ignore,
                            std::int64_t workLimit = kCompareWorkLimit);
// The same over lines already split.
LineComparison CompareLineLists(const std::vector<std::string_view>& left,
                                const std::vector<std::string_view>& right, const CompareIgnore& ignore,
                                std::int64_t workLimit = kCompareWorkLimit);

// The line of the other side that stands beside line of one side: common
// lines face each other, lines inside a difference face its lines in order
// (or the last of them, or where the difference stands when the other side
// has none there).
std::int64_t FacingLine(const LineComparison& comparison, std::int64_t line, bool fromLeft);

// Line i of one side; asked for lines in ascending order only, and the
// text need last only until the next call.
using LineAt = std::function<std::string_view(std::int64_t line)>;

// The differences in unified form, handed to write in parts as they are
// made: "--- leftName", "+++ rightName", hunks "@@ -l,n +l,n @@" with
// context lines around, each line ended by LF. The lines are read in order,
// so that neither program nor the listing is held whole; false when write was.
bool WriteUnifiedDifferences(const LineComparison& comparison, const LineAt& left, const LineAt& right,
                             std::string_view leftName, std::string_view rightName,
                             const std::function<bool(std::string_view)>& write, int context = 3);

}  // namespace stankopis::core
