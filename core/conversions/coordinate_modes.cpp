#include "core/conversions/coordinate_modes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/text/characters.h"
#include "core/text/exact_decimal.h"
#include "core/text/program_words.h"

namespace stankopis::core {

namespace {

bool IsNumberCharacter(char c) { return IsDigit(c) || c == '-' || c == '.'; }

// The numbers ReadDecimal reads without a division: up to 18 digits.
constexpr std::size_t kShortDigits = 18;
constexpr double kTenths[] = {1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,  1e-8, 1e-9,
                              1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15, 1e-16, 1e-17, 1e-18};

// What a byte starts on a line: nothing, a comment, a G word, an X, Y or Z
// word, or (a CR) maybe the line's end.
enum ByteClass : unsigned char { kPlain, kComment, kGWord, kAxisX, kAxisY, kAxisZ, kReturn };

constexpr std::array<unsigned char, 256> MakeByteClasses() {
  std::array<unsigned char, 256> classes{};
  classes['('] = classes[';'] = kComment;
  classes['G'] = classes['g'] = kGWord;
  classes['X'] = classes['x'] = kAxisX;
  classes['Y'] = classes['y'] = kAxisY;
  classes['Z'] = classes['z'] = kAxisZ;
  classes['\r'] = kReturn;
  return classes;
}
constexpr auto kByteClasses = MakeByteClasses();

// The bytes of a text that are not kPlain, found in order sixteen at a time:
// a block is loaded and compared once, however many of its bytes are marked.
class MarkedBytes {
 public:
  MarkedBytes(const char* data, std::size_t n) : data_(data), n_(n) {}
  // The first marked byte at or after p, or n; p never goes back.
  std::size_t Next(std::size_t p) {
#if defined(__SSE2__)
    if (p < blockEnd_) {
      if (const unsigned later = mask_ >> (p - (blockEnd_ - 16)); later != 0)
        return p + static_cast<std::size_t>(__builtin_ctz(later));
      p = blockEnd_;
    }
    for (; p + 16 <= n_; p += 16) {
      if (const unsigned mask = BlockMask(p); mask != 0) {
        blockEnd_ = p + 16;
        mask_ = mask;
        return p + static_cast<std::size_t>(__builtin_ctz(mask));
      }
    }
#endif
    while (p < n_ && kByteClasses[static_cast<unsigned char>(data_[p])] == kPlain) ++p;
    return p;
  }

 private:
#if defined(__SSE2__)
  unsigned BlockMask(std::size_t p) const {
    const __m128i caseBit = _mm_set1_epi8(0x20), g = _mm_set1_epi8('g'), x = _mm_set1_epi8('x');
    const __m128i two = _mm_set1_epi8(2), open = _mm_set1_epi8('('), semicolon = _mm_set1_epi8(';');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data_ + p));
    const __m128i lower = _mm_or_si128(block, caseBit);
    // x, y or z: 0 to 2 past x, unsigned.
    const __m128i pastX = _mm_sub_epi8(lower, x);
    const __m128i axis = _mm_cmpeq_epi8(_mm_min_epu8(pastX, two), pastX);
    const __m128i marked = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(lower, g), axis),
        _mm_or_si128(_mm_cmpeq_epi8(block, cr),
                     _mm_or_si128(_mm_cmpeq_epi8(block, open), _mm_cmpeq_epi8(block, semicolon))));
    return static_cast<unsigned>(_mm_movemask_epi8(marked));
  }
#endif

  const char* data_;
  std::size_t n_;
  // The end of the last block loaded that had a mark (0 before any), and
  // its marks from its first byte up.
  std::size_t blockEnd_ = 0;
  unsigned mask_ = 0;
};

// Where the line holding p starts: behind the last CR LF in [from, p).
std::size_t LineStartBefore(std::string_view text, std::size_t from, std::size_t p) {
  while (p > from) {
    const void* found = memrchr(text.data() + from, '\n', p - from);
    if (found == nullptr) break;
    const std::size_t lf = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    if (lf > from && text[lf - 1] == '\r') return lf + 1;
    p = lf;
  }
  return from;
}

}  // namespace

ModeConverter::ModeConverter(LineMode target, LineMode startMode)
    : target_(target), mode_(startMode == LineMode::None ? LineMode::Incremental : startMode) {}

void ModeConverter::Convert(std::string_view lines, bool last, std::string& out) {
  Read(lines, last, read_);
  Settle(lines, read_);
  Write(lines, read_, out);
}

void ModeConverter::Read(std::string_view text, bool last, ReadLines& read) {
  read.events.clear();
  read.coded.clear();
  read.lines = 0;
  read.size = 0;
  // One pass over the lines, each ended at its CR LF; no word reaches past
  // the CR, which is neither blank nor digit.
  const char* const data = text.data();
  const std::size_t n = text.size();
  std::vector<LineEvent>& events = read.events;
  LineCodes codes;
  std::size_t firstEvent = 0;
  std::size_t lineStart = 0;
  const auto endLine = [&] {
    if (codes.mode != LineMode::None || codes.setsPositions || codes.cycle >= 0)
      read.coded.push_back({read.lines, firstEvent, events.size(), codes, lineStart});
    ++read.lines;
    codes = {};
    firstEvent = events.size();
  };
  MarkedBytes marked(data, n);
  for (std::size_t p = marked.Next(0); p < n; p = marked.Next(p)) {
    const unsigned char kind = kByteClasses[static_cast<unsigned char>(data[p])];
    if (kind == kReturn) {
      if (p + 1 < n && data[p + 1] == '\n') {
        endLine();
        read.size = lineStart = p + 2;
      }
      p += 1 + (p + 1 < n && data[p + 1] == '\n');
    } else if (kind == kComment) {
      p = CommentEnd(text, p, LineEnd(text, p));
    } else if (kind == kGWord) {
      p = ReadModeWord(text, p, codes, events);
    } else {
      p = ReadAxisNumber(data, p, n, kind - kAxisX, events);
    }
  }
  if (last) {
    endLine();
    read.size = n;
  } else {
    // The bytes behind the last CR LF wait for the rest of their line.
    events.resize(firstEvent);
  }
  read.plain = read.coded.empty();
  // Found from the end, where they usually all are within a line.
  read.lastNumber.fill(ReadLines::kNone);
  std::size_t found = 0;
  for (std::size_t k = events.size(); k > 0 && found < 3; --k) {
    const int axis = events[k - 1].axis;
    if (axis < 0 || read.lastNumber[static_cast<std::size_t>(axis)] != ReadLines::kNone) continue;
    read.lastNumber[static_cast<std::size_t>(axis)] = k - 1;
    ++found;
  }
}

namespace {

using LineEvent = ModeConverter::LineEvent;

// The positions after words of a line that is copied as it stands; rewriting
// the line moves them alike.
void Follow(std::array<Decimal, 3>& positions, const LineEvent* first, const LineEvent* end, LineMode mode) {
  for (const LineEvent* event = first; event != end; ++event) {
    if (event->axis < 0) continue;
    Decimal& position = positions[static_cast<std::size_t>(event->axis)];
    if (mode == LineMode::Absolute)
      position = event->value;
    else
      SetSum(position, position, event->value);
  }
}

// An absolute word tells where its axis stands again.
void Learn(std::array<bool, 3>& unknown, const LineEvent* first, const LineEvent* end, LineMode mode) {
  if (mode != LineMode::Absolute) return;
  for (const LineEvent* event = first; event != end; ++event)
    if (event->axis >= 0) unknown[static_cast<std::size_t>(event->axis)] = false;
}

// After a G28, G30 or G53 the axes it names (all of them when it names
// none) stand where the text does not say; a G92 says where they stand.
void LearnFromPositionLine(std::array<bool, 3>& unknown, const LineEvent* first, const LineEvent* end,
                           const LineCodes& codes) {
  if (codes.setsOrigin) {
    Learn(unknown, first, end, LineMode::Absolute);
    return;
  }
  bool named = false;
  for (const LineEvent* event = first; event != end; ++event) {
    if (event->axis < 0) continue;
    unknown[static_cast<std::size_t>(event->axis)] = true;
    named = true;
  }
  if (!named) unknown.fill(true);
}

bool AnyUnknown(const std::array<bool, 3>& unknown) { return unknown[0] || unknown[1] || unknown[2]; }

// The lines (from 0) that end before p.
std::int64_t LinesBefore(std::string_view text, std::size_t p) {
  std::int64_t lines = 0;
  for (std::size_t q = 0; q + 1 < p; ++q)
    if (text[q] == '\r' && text[q + 1] == '\n') ++lines;
  return lines;
}

// Appends to a string through a pointer, with room made ahead: a rewritten
// part is many short pieces, each of which would otherwise check the room
// and call memcpy.
class PieceAppender {
 public:
  PieceAppender(std::string& out, std::string_view text, std::size_t expected)
      : out_(out), text_(text), size_(out.size()), step_(expected) {
    Grow(0);
  }
  PieceAppender(const PieceAppender&) = delete;
  PieceAppender& operator=(const PieceAppender&) = delete;
  ~PieceAppender() { out_.resize(size_); }

  // The text's bytes [from, to).
  void Copy(std::size_t from, std::size_t to) {
    const std::size_t n = to - from;
    char* const p = Room(n + kChunk);
    const char* const source = text_.data() + from;
    // The usual short stretch in one or two whole chunks, past its end into
    // the room, where the text goes on that far.
    if (n <= 2 * kChunk && text_.size() - from >= n + kChunk) {
      std::memcpy(p, source, kChunk);
      if (n > kChunk) std::memcpy(p + kChunk, source + kChunk, kChunk);
    } else {
      std::memcpy(p, source, n);
    }
    size_ += n;
  }
  void Put(char c) { *Room(1) = c, ++size_; }
  void Put(const Decimal& value, bool keepPoint) {
    if (value.exact) {
      char* const p = Room(kPlainDecimalRoom);
      size_ = static_cast<std::size_t>(PutPlainDecimal(p, value, keepPoint) - out_.data());
      return;
    }
    std::string text;
    AppendPlainDecimal(text, value, keepPoint);
    std::memcpy(Room(text.size()), text.data(), text.size());
    size_ += text.size();
  }

 private:
  static constexpr std::size_t kChunk = 16;
  char* Room(std::size_t n) {
    if (out_.size() - size_ < n) Grow(n);
    return out_.data() + size_;
  }
  // Twice the room each time, so that growing stays linear.
  void Grow(std::size_t n) {
    out_.resize(size_ + std::max(n, step_));
    step_ *= 2;
  }

  std::string& out_;
  std::string_view text_;
  std::size_t size_;
  std::size_t step_;
};

}  // namespace

void ModeConverter::SettleEvent(std::string_view text, const LineEvent& event, LineMode mode,
                                bool setsPositions) {
  if (event.axis < 0) return;
  const auto a = static_cast<std::size_t>(event.axis);
  if (mode != target_ && !setsPositions) {
    modeWritten_ = true;  // the target's word goes in front of it
    // A cycle's R and Z are read from other levels in either mode, which a
    // word by word rewrite does not follow.
    if (inCycle_) Lose(text, event, "цикл сверления (G73, G81–G89): его R и Z не переписать по словам");
  }
  Decimal& position = positions_[a];
  if (mode == LineMode::Absolute || setsPositions) {
    position = event.value;
    unknown_[a] = false;
    return;
  }
  if (unknown_[a] && target_ == LineMode::Absolute)
    Lose(text, event,
         std::string("после G28, G30 или G53 положение оси ") + "XYZ"[a] +
             " неизвестно: приращение не переписать в абсолютную координату");
  SetSum(position, position, event.value);
}

void ModeConverter::Lose(std::string_view text, const LineEvent& event, std::string reason) {
  if (lostLine_ != 0) return;
  lostLine_ = line_ + LinesBefore(text, event.replaced);
  lostReason_ = std::move(reason);
}

void ModeConverter::Settle(std::string_view text, ReadLines& read) {
  read.mode = mode_;
  read.positions = positions_;
  read.unknown = unknown_;
  read.needsModeWord = !modeWritten_ && mode_ != target_;
  const LineEvent* const events = read.events.data();
  const std::size_t count = read.events.size();
  if (read.plain && !AnyUnknown(unknown_) && !read.needsModeWord && !inCycle_) {
    if (mode_ == LineMode::Absolute) {
      for (std::size_t a = 0; a < 3; ++a)
        if (read.lastNumber[a] != ReadLines::kNone) positions_[a] = events[read.lastNumber[a]].value;
    } else {
      Follow(positions_, events, events + count, mode_);
    }
  } else {
    const auto settle = [&](std::size_t from, std::size_t to, bool setsPositions) {
      for (std::size_t k = from; k < to; ++k) SettleEvent(text, events[k], mode_, setsPositions);
    };
    std::size_t done = 0;
    for (const CodedLine& line : read.coded) {
      settle(done, line.firstEvent, false);
      if (line.codes.mode != LineMode::None) {
        mode_ = line.codes.mode;
        modeWritten_ = true;
      }
      // A motion word on an uncoded line ends a cycle too; it is taken to
      // go on, which refuses more, never less.
      if (line.codes.cycle >= 0 || line.codes.motion >= 0) inCycle_ = line.codes.cycle == 1;
      if (line.codes.setsPositions && firstPositionLine_ == 0)
        firstPositionLine_ = line_ + static_cast<std::int64_t>(line.line);
      settle(line.firstEvent, line.endEvent, line.codes.setsPositions);
      if (line.codes.setsPositions) {
        // Copied between its mode's word and the target's when they differ.
        if (!line.codes.setsOrigin && mode_ != target_) modeWritten_ = true;
        LearnFromPositionLine(unknown_, events + line.firstEvent, events + line.endEvent, line.codes);
      }
      done = line.endEvent;
    }
    settle(done, count, false);
  }
  line_ += static_cast<std::int64_t>(read.lines);
}

void ModeConverter::Write(std::string_view text, const ReadLines& read, std::string& out) const {
  if (read.plain && read.mode == target_) {
    out.append(text.data(), read.size);
    return;
  }
  // The part followed again from where Settle found the program before it.
  std::array<Decimal, 3> positions = read.positions;
  std::array<bool, 3> unknown = read.unknown;
  LineMode mode = read.mode;
  bool needsWord = read.needsModeWord;
  std::size_t copied = 0;
  std::size_t decided = 0;  // the end of the last line looked at for unknown axes
  Decimal difference;
  PieceAppender appender(out, text, read.size + read.size / 2 + 64);
  const auto putWord = [&](LineMode word) {
    appender.Put('G');
    appender.Put('9');
    appender.Put(word == LineMode::Absolute ? '0' : '1');
    appender.Put('\r');
    appender.Put('\n');
  };
  // The line from start copied between a line with wordBefore and one with
  // the target's word; false where the line is the text's last.
  const auto putBetweenWords = [&](std::size_t start, LineMode wordBefore) {
    const std::size_t end = LineEnd(text, start);
    appender.Copy(copied, start);
    putWord(wordBefore);
    needsWord = false;
    if (end >= read.size) {
      appender.Copy(start, read.size);
      copied = read.size;
      return;
    }
    appender.Copy(start, end + 2);
    putWord(target_);
    copied = end + 2;
  };
  // An absolute line that moves an axis whose position is not known is
  // written absolute: its increment is not known either.
  const auto putIfUnknown = [&](const LineEvent*& event, const LineEvent* end) {
    if (target_ != LineMode::Incremental || !AnyUnknown(unknown) || event->replaced < decided) return false;
    const std::size_t start = LineStartBefore(text, copied, event->replaced);
    decided = LineEnd(text, start);
    const LineEvent* last = event;
    bool moves = false;
    for (; last != end && last->replaced < decided; ++last)
      moves = moves || (last->axis >= 0 && unknown[static_cast<std::size_t>(last->axis)]);
    if (!moves) return false;
    putBetweenWords(start, LineMode::Absolute);
    Follow(positions, event, last, LineMode::Absolute);
    Learn(unknown, event, last, LineMode::Absolute);
    event = last - 1;
    return true;
  };
  const auto rewrite = [&](const LineEvent* first, const LineEvent* end) {
    for (const LineEvent* event = first; event != end; ++event) {
      if (putIfUnknown(event, end)) continue;
      if (needsWord && event->axis >= 0) {
        const std::size_t start = LineStartBefore(text, copied, event->replaced);
        appender.Copy(copied, start);
        copied = start;
        putWord(target_);
        needsWord = false;
      }
      appender.Copy(copied, event->replaced);
      copied = event->kept;
      if (event->axis < 0) {
        // A G90 or G91 takes the target's last digit.
        appender.Put(target_ == LineMode::Absolute ? '0' : '1');
        continue;
      }
      Decimal& position = positions[static_cast<std::size_t>(event->axis)];
      if (mode == LineMode::Absolute) {
        SetDifference(difference, event->value, position);
        position = event->value;
        unknown[static_cast<std::size_t>(event->axis)] = false;
        appender.Put(difference, event->keepPoint);
      } else {
        SetSum(position, position, event->value);
        appender.Put(position, event->keepPoint);
      }
    }
  };
  // Lines in the target's mode stand as they are; only a later rewritten line needs their positions.
  const auto work = [&](const LineEvent* first, const LineEvent* end, bool later) {
    if (mode != target_) {
      rewrite(first, end);
    } else if (later) {
      Follow(positions, first, end, mode);
      Learn(unknown, first, end, mode);
    }
  };
  const LineEvent* const events = read.events.data();
  std::size_t done = 0;
  for (const CodedLine& line : read.coded) {
    work(events + done, events + line.firstEvent, true);
    if (line.codes.mode != LineMode::None) {
      mode = line.codes.mode;
      needsWord = false;
    }
    const LineEvent* const first = events + line.firstEvent;
    const LineEvent* const end = events + line.endEvent;
    if (line.codes.setsPositions) {
      if (!line.codes.setsOrigin && mode != target_) putBetweenWords(line.start, mode);
      Follow(positions, first, end, LineMode::Absolute);
      LearnFromPositionLine(unknown, first, end, line.codes);
    } else {
      work(first, end, true);
    }
    done = line.endEvent;
  }
  work(events + done, events + read.events.size(), false);
  appender.Copy(copied, read.size);
}

std::size_t ModeConverter::ReadModeWord(std::string_view text, std::size_t p, LineCodes& codes,
                                        std::vector<LineEvent>& events) {
  std::size_t q = p + 1;
  const int code = ReadGCode(text, q);
  ApplyGCode(code, codes);
  if (code == 90 || code == 91) {
    const char* const data = text.data();
    std::size_t digit = p + 1;
    while (data[digit] == ' ') ++digit;
    while (digit + 1 < text.size() && IsDigit(data[digit + 1])) ++digit;
    LineEvent& event = events.emplace_back();
    event.replaced = digit;
    event.kept = digit + 1;
    event.axis = -1;
    event.keepPoint = false;
  }
  return q;
}

std::size_t ModeConverter::ReadAxisNumber(const char* data, std::size_t p, std::size_t n, int axis,
                                          std::vector<LineEvent>& events) {
  // As ReadAxisWord reads it: blanks, a "+", then the run of "0123456789-.",
  // whose leading number (sign, digits, one point, digits) is read as ReadDecimal reads it.
  std::size_t q = p + 1;
  while (q < n && data[q] == ' ') ++q;
  const bool plus = q < n && data[q] == '+';
  if (plus) ++q;
  const std::size_t numberStart = q;
  const bool negative = q < n && data[q] == '-';
  if (negative) ++q;
  std::uint64_t mantissa = 0;
  std::size_t digits = 0;
  for (; q < n && IsDigit(data[q]); ++q, ++digits)
    mantissa = mantissa * 10 + static_cast<unsigned>(data[q] - '0');
  const bool point = q < n && data[q] == '.';
  std::size_t decimals = 0;
  if (point)
    for (++q; q < n && IsDigit(data[q]); ++q, ++decimals)
      mantissa = mantissa * 10 + static_cast<unsigned>(data[q] - '0');
  const std::size_t kept = q;
  while (q < n && IsNumberCharacter(data[q])) ++q;
  if (digits + decimals == 0) return q;
  LineEvent& event = events.emplace_back();
  event.replaced = numberStart - (plus ? 1 : 0);
  event.kept = kept;
  event.axis = static_cast<signed char>(axis);
  event.keepPoint = point;
  if (digits + decimals <= kShortDigits) {
    // ReadDecimal's short number, without a copy of what it returns.
    const std::int64_t units =
        negative ? -static_cast<std::int64_t>(mantissa) : static_cast<std::int64_t>(mantissa);
    event.value.units = units;
    event.value.scale = static_cast<int>(decimals);
    event.value.approx = static_cast<double>(units) * kTenths[decimals];
  } else {
    event.value = ReadDecimal(std::string_view(data + numberStart, q - numberStart));
  }
  return q;
}

std::string LostLineMessage(std::int64_t line, std::string_view reason) {
  return "Строка " + PlainDecimal(line) + ": " + std::string(reason);
}

std::string PositionLinesNotice(std::int64_t firstPositionLine) {
  return "Строки с G28, G30, G53 или G92 (первая — строка " + PlainDecimal(firstPositionLine) +
         ") переписаны без изменений; положения осей после них взяты из их координат.";
}

}  // namespace stankopis::core
