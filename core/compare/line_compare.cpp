#include "core/compare/line_compare.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "core/text/characters.h"
#include "core/text/code_page.h"
#include "core/text/exact_decimal.h"
#include "core/text/program_words.h"

namespace stankopis::core {

const char* const kCompareLimitMessage =
    "Программы почти не имеют общего: сравнение остановлено на пределе, дальше строки показаны как "
    "различные.";

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Where a number that starts at p ends (minus, digits, one point and digits,
// at least one digit), or p when none starts there.
std::size_t NumberEnd(std::string_view line, std::size_t p) {
  std::size_t q = p;
  if (q < line.size() && line[q] == '-') ++q;
  const std::size_t digitsStart = q;
  while (q < line.size() && IsDigit(line[q])) ++q;
  bool digits = q > digitsStart;
  if (q < line.size() && line[q] == '.') {
    const std::size_t fraction = ++q;
    while (q < line.size() && IsDigit(line[q])) ++q;
    digits = digits || q > fraction;
  }
  return digits ? q : p;
}

// The number's value in its plain decimal form: "10.", "010.000" both "10".
void AppendNumberValue(std::string_view number, std::string& out) {
  const Decimal value = ReadDecimal(number);
  if (!value.exact) {
    out.append(number);  // beyond 38 digits: only the text can tell
    return;
  }
  char buffer[kPlainDecimalRoom];
  out.append(buffer, PutPlainDecimal(buffer, value, false));
}

// The comment at p and the blanks on both sides of it leave one blank where
// they stood between words ("G1 (a) X1" as "G1 X1"), none at either end of the
// line ("M30 (end)" as "M30"). Returns where the line goes on.
std::size_t SkipComment(std::string_view line, std::size_t p, std::size_t lineStart, bool blanksIgnored,
                        std::string& out) {
  bool blank = false;
  while (out.size() > lineStart && IsBlank(out.back())) {
    out.pop_back();
    blank = true;
  }
  p = CommentEnd(line, p, line.size());
  for (; p < line.size() && IsBlank(line[p]); ++p) blank = true;
  // A blank put here before another comment is taken back by it, and counts.
  const bool between = out.size() > lineStart && p < line.size();
  if (blank && between && !blanksIgnored) out.push_back(' ');
  return p;
}

}  // namespace

bool IsCommentOnlyLine(std::string_view line) {
  std::size_t p = 0;
  bool comment = false;
  while (p < line.size()) {
    if (IsBlank(line[p])) {
      ++p;
    } else if (line[p] == '(' || line[p] == ';') {
      p = CommentEnd(line, p, line.size());
      comment = true;
    } else {
      return false;
    }
  }
  return comment;
}

void AppendReducedLine(std::string_view line, const CompareIgnore& ignore, std::string& out) {
  std::size_t p = 0;
  if (ignore.blockNumbers) {
    std::size_t q = 0;
    while (q < line.size() && IsBlank(line[q])) ++q;
    if (q < line.size() && (line[q] == 'N' || line[q] == 'n')) {
      out.append(line.substr(0, ignore.blanks ? 0 : q));
      for (++q; q < line.size() && IsDigit(line[q]);) ++q;
      p = q;
    }
  }
  const std::size_t lineStart = out.size();
  while (p < line.size()) {
    const char c = line[p];
    if (ignore.comments && (c == '(' || c == ';')) {
      p = SkipComment(line, p, lineStart, ignore.blanks, out);
    } else if ((ignore.blanks && IsBlank(c)) || (ignore.numberFormat && c == '+')) {
      // Every plus goes, as plus removal takes them all, operators included.
      ++p;
    } else if (const std::size_t end = ignore.numberFormat ? NumberEnd(line, p) : p; end > p) {
      AppendNumberValue(line.substr(p, end - p), out);
      p = end;
    } else {
      out.push_back(ignore.letterCase ? static_cast<char>(Upper1251(static_cast<unsigned char>(c))) : c);
      ++p;
    }
  }
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  // The next CR and the next LF, each searched for once and kept until passed.
  auto find = [end](const char* from, char c) {
    const void* at = from < end ? std::memchr(from, c, static_cast<std::size_t>(end - from)) : nullptr;
    return at ? static_cast<const char*>(at) : end;
  };
  const char* nextCr = find(begin, '\r');
  const char* nextLf = find(begin, '\n');
  for (const char* p = begin; p < end;) {
    if (nextCr < p) nextCr = find(p, '\r');
    if (nextLf < p) nextLf = find(p, '\n');
    const char* lineEnd = std::min(nextCr, nextLf);
    lines.emplace_back(p, static_cast<std::size_t>(lineEnd - p));
    if (lineEnd == end) return lines;
    p = lineEnd + (lineEnd == nextCr && nextLf == lineEnd + 1 ? 2 : 1);
  }
  // The text ends with a line end: the pane shows an empty line after it.
  if (!text.empty()) lines.emplace_back(end, 0);
  return lines;
}

std::int64_t LineComparison::LeftDifferentLines() const {
  std::int64_t count = 0;
  for (const LineDifference& difference : differences) count += difference.leftCount;
  return count;
}

std::int64_t LineComparison::RightDifferentLines() const {
  std::int64_t count = 0;
  for (const LineDifference& difference : differences) count += difference.rightCount;
  return count;
}

namespace {

using LineId = std::uint32_t;

// What a line is to the comparison, beside its number.
constexpr char kCommon = 0, kDifferent = 1, kLeftOut = 2;

constexpr LineId kLeftOutId = ~LineId{0};

// Values appended in blocks that never move, so that a large list grows
// without a copy of twice its size beside it.
template <class T>
class BlockList {
 public:
  void Push(T value) {
    if (size_ % kBlock == 0) blocks_.push_back(std::make_unique_for_overwrite<T[]>(kBlock));
    blocks_.back()[size_ % kBlock] = value;
    ++size_;
  }
  T operator[](std::size_t i) const { return blocks_[i / kBlock][i % kBlock]; }
  std::size_t Size() const { return size_; }
  void Clear() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    size_ = 0;
  }

 private:
  static constexpr std::size_t kBlock = std::size_t{1} << 18;
  std::vector<std::unique_ptr<T[]>> blocks_;
  std::size_t size_ = 0;
};

// Myers' difference with the middle snake, divide and conquer: the two
// diagonal arrays are all the memory beside the lines and the marks.
class Differ {
 public:
  Differ(const std::vector<LineId>& a, const std::vector<LineId>& b, std::int64_t workLimit)
      : a_(a), b_(b), removed_(a.size()), inserted_(b.size()), workLeft_(workLimit) {
    // Step d of a search costs 2d + 2 of the work, so no search passes the
    // square root of the limit: the diagonals need no more room than that,
    // however long the programs.
    while (stepCap_ * stepCap_ < std::max<std::int64_t>(workLimit, 0)) ++stepCap_;
    const auto room = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(a.size() + b.size()) + 4, 2 * (stepCap_ + 2) + 4));
    forward_.resize(room);
    backward_.resize(room);
  }

  void Search() { Compare(0, static_cast<std::int64_t>(a_.size()), 0, static_cast<std::int64_t>(b_.size())); }

  bool Limited() const { return limited_; }
  const std::vector<char>& Removed() const { return removed_; }
  const std::vector<char>& Inserted() const { return inserted_; }

 private:
  void MarkAll(std::int64_t aLow, std::int64_t aHigh, std::int64_t bLow, std::int64_t bHigh) {
    std::fill(removed_.begin() + aLow, removed_.begin() + aHigh, 1);
    std::fill(inserted_.begin() + bLow, inserted_.begin() + bHigh, 1);
  }

  void Compare(std::int64_t aLow, std::int64_t aHigh, std::int64_t bLow, std::int64_t bHigh) {
    // An explicit stack: recursion depth follows the number of differences.
    struct Range {
      std::int64_t aLow, aHigh, bLow, bHigh;
    };
    std::vector<Range> pending{{aLow, aHigh, bLow, bHigh}};
    while (!pending.empty()) {
      Range r = pending.back();
      pending.pop_back();
      while (r.aLow < r.aHigh && r.bLow < r.bHigh && a_[r.aLow] == b_[r.bLow]) ++r.aLow, ++r.bLow;
      while (r.aLow < r.aHigh && r.bLow < r.bHigh && a_[r.aHigh - 1] == b_[r.bHigh - 1]) --r.aHigh, --r.bHigh;
      if (r.aLow == r.aHigh || r.bLow == r.bHigh || workLeft_ <= 0) {
        if (workLeft_ <= 0 && r.aLow < r.aHigh && r.bLow < r.bHigh) limited_ = true;
        MarkAll(r.aLow, r.aHigh, r.bLow, r.bHigh);
        continue;
      }
      std::int64_t x = 0, y = 0;
      if (!Split(r.aLow, r.aHigh, r.bLow, r.bHigh, x, y)) {
        MarkAll(r.aLow, r.aHigh, r.bLow, r.bHigh);
        continue;
      }
      // The later half first on the stack, so marks are made left to right.
      pending.push_back({x, r.aHigh, y, r.bHigh});
      pending.push_back({r.aLow, x, r.bLow, y});
    }
  }

  // One direction's search: the furthest point reached on each diagonal
  // (its x, -1 before a step reaches it), and how many diagonals at either
  // edge have left the grid and are no longer followed.
  struct Reach {
    std::int64_t* x;
    std::int64_t kStart = 0, kEnd = 0;
  };

  // The range being split, seen from its start: a and b are its lines, n and
  // m their counts, and the diagonals are numbered k = x - y from offset.
  struct Middle {
    const LineId* a;
    const LineId* b;
    std::int64_t n, m, offset, delta;
    Reach forward, backward;
    std::int64_t bestX = 0, bestY = 0;  // the forward point that got furthest
    std::int64_t splitX = 0, splitY = 0;
  };

  // The point (x, y) where a shortest edit path crosses its middle, found by
  // following it from both ends at once. False when the work ran out.
  bool Split(std::int64_t aLow, std::int64_t aHigh, std::int64_t bLow, std::int64_t bHigh,
             std::int64_t& splitX, std::int64_t& splitY) {
    const std::int64_t n = aHigh - aLow, m = bHigh - bLow;
    const std::int64_t maxD = std::min((n + m + 1) / 2, stepCap_ + 1);
    Middle s{a_.data() + aLow,  b_.data() + bLow,  n, m, maxD + 1, n - m,
             {forward_.data()}, {backward_.data()}};
    // The paths can first meet going forward when the sides' difference is odd.
    const bool forwardMeets = (s.delta & 1) != 0;
    // Past a quarter of the work left, the forward path that got furthest
    // gives the split: what lies before it is still compared exactly.
    const std::int64_t stopAt = workLeft_ - workLeft_ / 4;
    bool found = false;
    for (std::int64_t d = 0; d <= maxD && !found; ++d) {
      MakeReady(s, d);
      workLeft_ -= 2 * d + 2;
      if (workLeft_ <= stopAt) {
        limited_ = true;
        found = s.bestX + s.bestY > 0;
        s.splitX = s.bestX, s.splitY = s.bestY;
        break;
      }
      found = Step<false>(s, d, forwardMeets) || Step<true>(s, d, !forwardMeets);
    }
    // Nothing in common is not reached after the ends were trimmed.
    splitX = aLow + s.splitX;
    splitY = bLow + s.splitY;
    return found;
  }

  // Only the diagonals a step can read are made ready, two more at each
  // step: filling the whole arrays for every split would cost more than
  // the search when the differences are few.
  static void MakeReady(Middle& s, std::int64_t d) {
    std::int64_t* const v1 = s.forward.x;
    std::int64_t* const v2 = s.backward.x;
    if (d == 0) {
      v1[s.offset - 1] = v1[s.offset] = v2[s.offset - 1] = v2[s.offset] = -1;
      v1[s.offset + 1] = v2[s.offset + 1] = 0;
    } else {
      v1[s.offset - d - 1] = v1[s.offset + d + 1] = v2[s.offset - d - 1] = v2[s.offset + d + 1] = -1;
    }
  }

  // Step d of one direction's search over every diagonal it still follows;
  // true with the split once a path meets one of the other direction's, when
  // the step is the one that can meet.
  template <bool kBackward>
  bool Step(Middle& s, std::int64_t d, bool meets) {
    Reach& here = kBackward ? s.backward : s.forward;
    const Reach& there = kBackward ? s.forward : s.backward;
    // Locals, so that the stores to the diagonals leave them in registers.
    const std::int64_t n = s.n, m = s.m, offset = s.offset;
    std::int64_t* const v = here.x;
    std::int64_t kStart = here.kStart, kEnd = here.kEnd;
    std::int64_t bestX = s.bestX, bestY = s.bestY;
    bool met = false;
    for (std::int64_t k = -d + kStart; k <= d - kEnd && !met; k += 2) {
      const std::int64_t at = offset + k;
      const std::int64_t x = FollowDiagonal<kBackward>(s.a, s.b, n, m, v, at, k, d);
      const std::int64_t y = x - k;
      if (!kBackward && x <= n && y <= m && x + y > bestX + bestY) bestX = x, bestY = y;
      if (x > n)
        kEnd += 2;
      else if (y > m)
        kStart += 2;
      else if (meets)
        met = Meet<kBackward>(s, there, d, k, x);
    }
    here.kStart = kStart, here.kEnd = kEnd;
    s.bestX = bestX, s.bestY = bestY;
    return met;
  }

  // The furthest point on diagonal k at step d, from the better of its two
  // neighbours and then along the lines equal from that point on (from the
  // ends, backward), stored for the diagonal and paid for in work.
  template <bool kBackward>
  std::int64_t FollowDiagonal(const LineId* a, const LineId* b, std::int64_t n, std::int64_t m,
                              std::int64_t* v, std::int64_t at, std::int64_t k, std::int64_t d) {
    std::int64_t x = k == -d || (k != d && v[at - 1] < v[at + 1]) ? v[at + 1] : v[at - 1] + 1;
    std::int64_t y = x - k;
    const std::int64_t start = x;
    if constexpr (kBackward) {
      while (x < n && y < m && a[n - x - 1] == b[m - y - 1]) ++x, ++y;
    } else {
      while (x < n && y < m && a[x] == b[y]) ++x, ++y;
    }
    workLeft_ -= x - start;
    v[at] = x;
    return x;
  }

  // Whether the path that reached x on diagonal k overlaps the other
  // direction's on the diagonal facing it; the split is the forward end.
  template <bool kBackward>
  static bool Meet(Middle& s, const Reach& there, std::int64_t d, std::int64_t k, std::int64_t x) {
    const std::int64_t facing = s.delta - k;
    if (facing < -d - 1 || facing > d + 1) return false;
    const std::int64_t other = there.x[s.offset + facing];
    if (other == -1 || x + other < s.n) return false;
    const std::int64_t forwardX = kBackward ? other : x;
    s.splitX = forwardX;
    s.splitY = forwardX - (kBackward ? facing : k);
    return true;
  }

  const std::vector<LineId>& a_;
  const std::vector<LineId>& b_;
  std::vector<char> removed_, inserted_;
  std::vector<std::int64_t> forward_, backward_;
  std::int64_t workLeft_;
  std::int64_t stepCap_ = 1;
  bool limited_ = false;
};

}  // namespace

struct LineNumbering::State {
  explicit State(const CompareIgnore& items)
      : ignore(items),
        reduces(items.blockNumbers || items.numberFormat || items.blanks || items.letterCase ||
                items.comments) {}

  std::uint64_t HashOf(std::string_view line) {
    if (!reduces) return std::hash<std::string_view>()(line);
    reduced.clear();
    AppendReducedLine(line, ignore, reduced);
    return std::hash<std::string_view>()(reduced);
  }

  // The number of the line with that hash; a new one for a hash not seen.
  LineId IdOf(std::uint64_t hash) {
    const std::size_t mask = slots.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
      if (slots[slot] == 0) {
        const auto id = static_cast<LineId>(hashes.Size());
        hashes.Push(hash);
        slots[slot] = id + 1;
        if (4 * hashes.Size() > 3 * slots.size()) Grow();
        return id;
      }
      if (hashes[slots[slot] - 1] == hash) return slots[slot] - 1;
    }
  }

  void Grow() {
    std::vector<LineId>(2 * slots.size(), 0).swap(slots);
    const std::size_t mask = slots.size() - 1;
    for (std::size_t id = 0; id < hashes.Size(); ++id) {
      std::size_t slot = hashes[id] & mask;
      while (slots[slot] != 0) slot = (slot + 1) & mask;
      slots[slot] = static_cast<LineId>(id + 1);
    }
  }

  // Where each line first stands on the left, to follow the left program
  // while the right one goes along with it.
  void EndLeft() {
    leftIds = hashes.Size();
    firstOnLeft.assign(leftIds, 0);
    for (std::size_t i = left.Size(); i-- > 0;)
      if (left[i] != kLeftOutId) firstOnLeft[left[i]] = static_cast<std::uint32_t>(i);
    rightStarted = true;
  }

  const CompareIgnore ignore;
  const bool reduces;
  std::string reduced;
  BlockList<LineId> left, right;
  BlockList<std::uint64_t> hashes;                              // of each distinct line, by its number
  std::vector<LineId> slots = std::vector<LineId>(1 << 12, 0);  // 0, or a line's number + 1
  std::vector<std::uint32_t> firstOnLeft;
  std::size_t leftIds = 0, facing = 0;
  bool rightStarted = false;
};

LineNumbering::LineNumbering(const CompareIgnore& ignore) : state_(std::make_unique<State>(ignore)) {}
LineNumbering::~LineNumbering() = default;

void LineNumbering::AddLeft(std::string_view line) {
  State& s = *state_;
  s.left.Push(s.ignore.comments && IsCommentOnlyLine(line) ? kLeftOutId : s.IdOf(s.HashOf(line)));
}

void LineNumbering::AddRight(std::string_view line) {
  State& s = *state_;
  if (!s.rightStarted) s.EndLeft();
  if (s.ignore.comments && IsCommentOnlyLine(line)) {
    s.right.Push(kLeftOutId);
    return;
  }
  const std::uint64_t hash = s.HashOf(line);
  // A right line equal to the left line it faces takes that line's number
  // without the table: most lines of two versions of a program do.
  if (s.facing < s.left.Size() && s.left[s.facing] != kLeftOutId && s.hashes[s.left[s.facing]] == hash) {
    s.right.Push(s.left[s.facing++]);
    return;
  }
  const LineId id = s.IdOf(hash);
  s.right.Push(id);
  s.facing = id < s.leftIds && s.firstOnLeft[id] >= s.facing ? s.firstOnLeft[id] + 1 : s.facing + 1;
}

namespace {

// The numbers of a side's lines that the other side has too, in order, each
// line's mark made: left out, different (no equal on the other side), or
// still to be told by the search (common).
std::vector<LineId> SharedLines(const BlockList<LineId>& ids, const std::vector<std::uint8_t>& onSide,
                                std::vector<char>& marks) {
  std::size_t shared = 0;
  marks.assign(ids.Size(), kDifferent);
  for (std::size_t i = 0; i < ids.Size(); ++i) {
    if (ids[i] == kLeftOutId)
      marks[i] = kLeftOut;
    else if (onSide[ids[i]] == 3)
      marks[i] = kCommon, ++shared;
  }
  std::vector<LineId> kept;
  kept.reserve(shared);
  for (std::size_t i = 0; i < ids.Size(); ++i)
    if (marks[i] == kCommon) kept.push_back(ids[i]);
  return kept;
}

// The search's marks onto the shared lines, in order.
void MarkShared(std::vector<char>& marks, const std::vector<char>& searched) {
  std::size_t k = 0;
  for (char& mark : marks)
    if (mark == kCommon) mark = searched[k++] != 0 ? kDifferent : kCommon;
}

// Lines not marked on either side are the common ones, in order.
void CollectDifferences(const std::vector<char>& removed, const std::vector<char>& inserted,
                        LineComparison& comparison) {
  const std::int64_t n = comparison.leftLines, m = comparison.rightLines;
  std::int64_t i = 0, j = 0;
  while (i < n || j < m) {
    if (i < n && removed[i] == kLeftOut) {
      comparison.passedOverLeft.push_back(i++);
      continue;
    }
    if (j < m && inserted[j] == kLeftOut) {
      comparison.passedOverRight.push_back(j++);
      continue;
    }
    if (i < n && j < m && removed[i] == kCommon && inserted[j] == kCommon) {
      ++i, ++j;
      continue;
    }
    LineDifference difference{i, 0, j, 0};
    while (i < n && removed[i] == kDifferent) ++i;
    while (j < m && inserted[j] == kDifferent) ++j;
    difference.leftCount = i - difference.leftStart;
    difference.rightCount = j - difference.rightStart;
    comparison.differences.push_back(difference);
  }
}

}  // namespace

LineComparison LineNumbering::Compare(std::int64_t workLimit) {
  State& s = *state_;
  if (!s.rightStarted) s.EndLeft();
  LineComparison comparison;
  comparison.leftLines = static_cast<std::int64_t>(s.left.Size());
  comparison.rightLines = static_cast<std::int64_t>(s.right.Size());
  // A line with no equal on the other side is different whatever the rest:
  // it is marked at once and only the others are searched, so programs that
  // share few lines cost little.
  std::vector<std::uint8_t> onSide(s.hashes.Size(), 0);
  std::vector<LineId>().swap(s.slots);
  std::vector<std::uint32_t>().swap(s.firstOnLeft);
  s.hashes.Clear();
  for (std::size_t i = 0; i < s.left.Size(); ++i)
    if (s.left[i] != kLeftOutId) onSide[s.left[i]] |= 1;
  for (std::size_t j = 0; j < s.right.Size(); ++j)
    if (s.right[j] != kLeftOutId) onSide[s.right[j]] |= 2;
  std::vector<char> removed, inserted;
  {
    const std::vector<LineId> a = SharedLines(s.left, onSide, removed);
    s.left.Clear();
    const std::vector<LineId> b = SharedLines(s.right, onSide, inserted);
    s.right.Clear();
    std::vector<std::uint8_t>().swap(onSide);
    Differ differ(a, b, workLimit);
    differ.Search();
    comparison.limited = differ.Limited();
    MarkShared(removed, differ.Removed());
    MarkShared(inserted, differ.Inserted());
  }
  CollectDifferences(removed, inserted, comparison);
  return comparison;
}

LineComparison CompareLineLists(const std::vector<std::string_view>& left,
                                const std::vector<std::string_view>& right, const CompareIgnore& ignore,
                                std::int64_t workLimit) {
  LineNumbering numbering(ignore);
  for (const std::string_view line : left) numbering.AddLeft(line);
  for (const std::string_view line : right) numbering.AddRight(line);
  return numbering.Compare(workLimit);
}

LineComparison CompareLines(std::string_view left, std::string_view right, const CompareIgnore& ignore,
                            std::int64_t workLimit) {
  return CompareLineLists(SplitLines(left), SplitLines(right), ignore, workLimit);
}

namespace {

// Where a side's line stands among its compared lines: the lines passed over
// before it are not counted.
std::int64_t PlaceOf(const std::vector<std::int64_t>& passedOver, std::int64_t line) {
  return line - (std::lower_bound(passedOver.begin(), passedOver.end(), line) - passedOver.begin());
}

// The side's line at a place among its compared lines. passedOver[k] - k is
// the place of the k-th line passed over, and does not fall.
std::int64_t LineAtPlace(const std::vector<std::int64_t>& passedOver, std::int64_t place) {
  std::size_t low = 0, high = passedOver.size();
  while (low < high) {
    const std::size_t mid = (low + high) / 2;
    if (passedOver[mid] - static_cast<std::int64_t>(mid) <= place)
      low = mid + 1;
    else
      high = mid;
  }
  return place + static_cast<std::int64_t>(low);
}

}  // namespace

std::int64_t FacingLine(const LineComparison& comparison, std::int64_t line, bool fromLeft) {
  // Worked out among the compared lines, where common lines face each other
  // one for one, and then turned into a line of the other side.
  const auto& here = fromLeft ? comparison.passedOverLeft : comparison.passedOverRight;
  const auto& there = fromLeft ? comparison.passedOverRight : comparison.passedOverLeft;
  line = PlaceOf(here, line);
  auto start = [&](const LineDifference& d) { return PlaceOf(here, fromLeft ? d.leftStart : d.rightStart); };
  auto count = [fromLeft](const LineDifference& d) { return fromLeft ? d.leftCount : d.rightCount; };
  auto otherStart = [&](const LineDifference& d) {
    return PlaceOf(there, fromLeft ? d.rightStart : d.leftStart);
  };
  auto otherCount = [fromLeft](const LineDifference& d) { return fromLeft ? d.rightCount : d.leftCount; };
  const auto& differences = comparison.differences;
  // The last difference that starts at or before the line.
  auto after = std::upper_bound(differences.begin(), differences.end(), line,
                                [&](std::int64_t l, const LineDifference& d) { return l < start(d); });
  std::int64_t facing = line;
  if (after != differences.begin()) {
    const LineDifference& d = *(after - 1);
    const std::int64_t into = line - start(d);
    if (into < count(d))
      facing = otherStart(d) + std::min(into, std::max<std::int64_t>(otherCount(d) - 1, 0));
    else
      facing = otherStart(d) + otherCount(d) + (into - count(d));
  }
  const std::int64_t otherLines = fromLeft ? comparison.rightLines : comparison.leftLines;
  return std::clamp<std::int64_t>(LineAtPlace(there, facing), 0, std::max<std::int64_t>(otherLines - 1, 0));
}

namespace {

void AppendRange(std::string& out, std::int64_t start, std::int64_t count) {
  // As diff writes it: the first line 1-based, or the line before an empty range.
  out += std::to_string(count == 0 ? start : start + 1);
  if (count != 1) out.append(",").append(std::to_string(count));
}

// Handed on when some is made; false when writing failed.
using Hand = std::function<bool(std::size_t atLeast)>;
constexpr std::size_t kHandBytes = std::size_t{1} << 16;

bool AppendLines(std::string& out, char mark, const LineAt& lines, std::int64_t from, std::int64_t to,
                 const Hand& hand) {
  for (std::int64_t i = from; i < to; ++i) {
    out += mark;
    out.append(lines(i));
    out += '\n';
    if (!hand(kHandBytes)) return false;
  }
  return true;
}

}  // namespace

bool WriteUnifiedDifferences(const LineComparison& comparison, const LineAt& left, const LineAt& right,
                             std::string_view leftName, std::string_view rightName,
                             const std::function<bool(std::string_view)>& write, int context) {
  if (comparison.Equal()) return true;
  std::string out;
  out.append("--- ").append(leftName).append("\n+++ ").append(rightName).append("\n");
  const Hand hand = [&](std::size_t atLeast) {
    if (out.size() < atLeast) return true;
    const bool written = write(out);
    out.clear();
    return written;
  };
  const auto& differences = comparison.differences;
  for (std::size_t first = 0; first < differences.size();) {
    // Differences whose contexts meet or overlap go into one hunk.
    std::size_t last = first;
    while (last + 1 < differences.size() &&
           differences[last + 1].leftStart - (differences[last].leftStart + differences[last].leftCount) <=
               2 * context)
      ++last;
    const LineDifference& head = differences[first];
    const LineDifference& tail = differences[last];
    const std::int64_t before = std::min<std::int64_t>(context, head.leftStart);
    const std::int64_t leftFrom = head.leftStart - before;
    const std::int64_t rightFrom = std::max<std::int64_t>(head.rightStart - before, 0);
    const std::int64_t afterLimit = comparison.leftLines - (tail.leftStart + tail.leftCount);
    const std::int64_t after = std::min<std::int64_t>(context, afterLimit);
    const std::int64_t leftTo = tail.leftStart + tail.leftCount + after;
    // The new side's count is that of the lines the hunk gives it: where a
    // comment alone was passed over, the two sides' common lines are not as many.
    std::int64_t rightCount = leftTo - leftFrom;
    for (std::size_t k = first; k <= last; ++k)
      rightCount += differences[k].rightCount - differences[k].leftCount;
    out += "@@ -";
    AppendRange(out, leftFrom, leftTo - leftFrom);
    out += " +";
    AppendRange(out, rightFrom, rightCount);
    out += " @@\n";
    std::int64_t at = leftFrom;
    for (std::size_t k = first; k <= last; ++k) {
      const LineDifference& d = differences[k];
      if (!AppendLines(out, ' ', left, at, d.leftStart, hand) ||
          !AppendLines(out, '-', left, d.leftStart, d.leftStart + d.leftCount, hand) ||
          !AppendLines(out, '+', right, d.rightStart, d.rightStart + d.rightCount, hand))
        return false;
      at = d.leftStart + d.leftCount;
    }
    if (!AppendLines(out, ' ', left, at, leftTo, hand)) return false;
    first = last + 1;
  }
  return hand(1);
}

}  // namespace stankopis::core
