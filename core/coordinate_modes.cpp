#include "core/coordinate_modes.h"

#include <array>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/exact_decimal.h"
#include "core/program_words.h"

namespace stankopis::core {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// What a byte starts on a line: nothing, a comment, a G word, or an X, Y or Z word.
enum ByteClass : unsigned char { kPlain, kComment, kGWord, kAxisX, kAxisY, kAxisZ };

constexpr std::array<unsigned char, 256> MakeByteClasses() {
  std::array<unsigned char, 256> classes{};
  classes['('] = classes[';'] = kComment;
  classes['G'] = classes['g'] = kGWord;
  classes['X'] = classes['x'] = kAxisX;
  classes['Y'] = classes['y'] = kAxisY;
  classes['Z'] = classes['z'] = kAxisZ;
  return classes;
}
constexpr auto kByteClasses = MakeByteClasses();

// Length of a run's leading number: sign, digits, one point, digits.
std::size_t LeadingNumberLength(std::string_view number) {
  std::size_t i = 0;
  if (i < number.size() && number[i] == '-') ++i;
  while (i < number.size() && IsDigit(number[i])) ++i;
  if (i < number.size() && number[i] == '.') {
    ++i;
    while (i < number.size() && IsDigit(number[i])) ++i;
  }
  return i;
}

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

// Whether the G or g at p may start a code of 90 or 91: its first digit
// other than leading zeros is a 9, blanks may come before the digits, and
// any other byte ends the code.
bool MayBeModeCode(const char* g, const char* end) {
  const char* q = g + 1;
  if (q < end && *q == ' ') return true;
  while (q < end && *q == '0') ++q;
  return q < end && *q == '9';
}

// The next G or g at or after p that may start a mode code, or the text's
// end: a G whose next byte is 1 to 8, or a 0 and then 1 to 8, cannot.
std::size_t NextModeG(std::string_view text, std::size_t p) {
  const char* const data = text.data();
  const std::size_t n = text.size();
#if defined(__SSE2__)
  const __m128i g = _mm_set1_epi8('g'), caseBit = _mm_set1_epi8(0x20);
  const __m128i one = _mm_set1_epi8('1' - 128), eight = _mm_set1_epi8('8' - 128), zero = _mm_set1_epi8('0');
  const __m128i flip = _mm_set1_epi8(-128);
  // A byte from 1 to 8, compared signed after moving '1' to '8' to the bottom.
  const auto oneToEight = [&](__m128i bytes) {
    const __m128i shifted = _mm_xor_si128(bytes, flip);
    return _mm_andnot_si128(_mm_or_si128(_mm_cmplt_epi8(shifted, one), _mm_cmpgt_epi8(shifted, eight)),
                            _mm_set1_epi8(-1));
  };
  for (; p + 18 <= n; p += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p));
    int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(block, caseBit), g));
    if (mask == 0) continue;
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p + 1));
    const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p + 2));
    const __m128i ruledOut =
        _mm_or_si128(oneToEight(next), _mm_and_si128(_mm_cmpeq_epi8(next, zero), oneToEight(after)));
    mask &= ~_mm_movemask_epi8(ruledOut);
    while (mask != 0) {
      const std::size_t at = p + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
      if (MayBeModeCode(data + at, data + n)) return at;
      mask &= mask - 1;
    }
  }
#endif
  for (; p < n; ++p)
    if ((data[p] | 0x20) == 'g' && MayBeModeCode(data + p, data + n)) return p;
  return n;
}

}  // namespace

LineMode FirstMode(std::string_view text) {
  // Only a line with a G word of value 90 or 91 can have a mode; such a line
  // is read in full, since the word may stand in a comment.
  const std::size_t n = text.size();
  std::size_t from = 0;  // lines before it have no mode
  for (std::size_t p = NextModeG(text, 0); p < n; p = NextModeG(text, p)) {
    std::size_t q = p + 1;
    const int code = ReadGCode(text, q);
    if (code != 90 && code != 91) {
      p = q;
      continue;
    }
    const std::size_t start = LineStartBefore(text, from, p);
    const std::size_t end = LineEnd(text, p);
    const LineCodes codes = ReadLineCodes(text.substr(start, end - start));
    if (codes.mode != LineMode::None) return codes.mode;
    if (end >= n) break;
    from = p = end + 2;
  }
  return LineMode::None;
}

ModeConverter::ModeConverter(LineMode target, LineMode firstMode)
    : target_(target),
      // Until the first mode word the program is taken to be in the other
      // mode, unless that word is of the target's: then those lines stand in it.
      mode_(firstMode == target
                ? target
                : (target == LineMode::Absolute ? LineMode::Incremental : LineMode::Absolute)) {}

void ModeConverter::Convert(std::string_view lines, bool last, std::string& out) {
  Read(lines, last, read_);
  Settle(read_);
  Write(lines, read_, out);
}

void ModeConverter::Read(std::string_view text, bool last, ReadLines& read) {
  read.lines.clear();
  read.events.clear();
  read.plain = true;
  for (std::size_t start = 0;;) {
    const std::size_t end = LineEnd(text, start);
    if (!last && end >= text.size()) break;
    // Taken as rewritten until Settle says otherwise, as a plain part may leave it.
    Line line{start, end, read.events.size(), 0, {}, true};
    line.codes = Collect(text, start, end, read.events);
    line.endEvent = read.events.size();
    if (line.codes.mode != LineMode::None || line.codes.setsPositions) read.plain = false;
    read.lines.push_back(line);
    if (end >= text.size()) break;
    start = end + 2;
  }
  read.firstNumber.fill(ReadLines::kNone);
  read.lastNumber.fill(ReadLines::kNone);
  if (!read.plain) return;
  // The differences an absolute part rewritten as increments gets, worked
  // out here, where they may be on another thread, just as Settle would.
  for (std::size_t k = 0; k < read.events.size(); ++k) {
    LineEvent& event = read.events[k];
    if (event.axis < 0) {
      read.plain = false;
      return;
    }
    if (!event.hasDigit) continue;
    const std::size_t a = static_cast<std::size_t>(event.axis);
    if (read.lastNumber[a] == ReadLines::kNone)
      read.firstNumber[a] = k;
    else
      SetDifference(event.written, event.value, read.events[read.lastNumber[a]].value);
    read.lastNumber[a] = k;
  }
}

void ModeConverter::Settle(ReadLines& read) {
  if (read.plain && mode_ == LineMode::Absolute && target_ == LineMode::Incremental) {
    for (std::size_t a = 0; a < 3; ++a) {
      if (read.firstNumber[a] == ReadLines::kNone) continue;
      LineEvent& first = read.events[read.firstNumber[a]];
      SetDifference(first.written, first.value, positions_[a]);
      positions_[a] = read.events[read.lastNumber[a]].value;
    }
    line_ += static_cast<std::int64_t>(read.lines.size());
    return;
  }
  LineEvent* const events = read.events.data();
  for (Line& line : read.lines) {
    LineEvent* const first = events + line.firstEvent;
    LineEvent* const end = events + line.endEvent;
    if (line.codes.mode != LineMode::None) mode_ = line.codes.mode;
    line.rewritten = false;
    if (line.codes.setsPositions) {
      if (firstPositionLine_ == 0) firstPositionLine_ = line_;
      FollowLine(first, end, LineMode::Absolute);
    } else if (mode_ == target_) {
      FollowLine(first, end, mode_);
    } else {
      SettleRewrite(first, end, mode_);
      line.rewritten = true;
    }
    ++line_;
  }
}

void ModeConverter::Write(std::string_view text, const ReadLines& read, std::string& out) const {
  for (const Line& line : read.lines) {
    if (line.rewritten)
      RewriteLine(text, line, read.events.data() + line.firstEvent, out);
    else
      out.append(text.data() + line.start, line.end - line.start);
    if (line.end < text.size()) out.append(text.data() + line.end, 2);
  }
}

LineCodes ModeConverter::Collect(std::string_view text, std::size_t start, std::size_t end,
                                 std::vector<LineEvent>& events) {
  LineCodes codes;
  const std::string_view line = text.substr(0, end);
  for (std::size_t p = start; p < end; ++p) {
    const unsigned char kind = kByteClasses[static_cast<unsigned char>(text[p])];
    if (kind == kPlain) continue;
    if (kind == kComment) {
      p = CommentEnd(text, p, end) - 1;
    } else if (kind == kGWord) {
      std::size_t q = p + 1;
      const int code = ReadGCode(line, q);
      ApplyGCode(code, codes);
      if (code == 90 || code == 91) {
        std::size_t digit = p + 1;
        while (text[digit] == ' ') ++digit;
        while (digit + 1 < end && IsDigit(text[digit + 1])) ++digit;
        events.push_back({-1, digit, {}, false, {}, {}});
      }
      p = q - 1;
    } else {
      LineEvent event{kind - kAxisX, p, ReadAxisWord(text, p, end), false, {}, {}};
      event.hasDigit = HasDigit(event.word.number);
      if (event.hasDigit) event.value = ReadDecimal(event.word.number);
      events.push_back(event);
      p = event.word.end - 1;
    }
  }
  return codes;
}

// The positions after a line that is copied as it stands.
void ModeConverter::FollowLine(const LineEvent* first, const LineEvent* end, LineMode mode) {
  for (const LineEvent* event = first; event != end; ++event) {
    if (event->axis < 0 || !event->hasDigit) continue;
    Decimal& position = positions_[static_cast<std::size_t>(event->axis)];
    if (mode == LineMode::Absolute)
      position = event->value;
    else
      SetSum(position, position, event->value);
  }
}

void ModeConverter::SettleRewrite(LineEvent* first, LineEvent* end, LineMode mode) {
  for (LineEvent* event = first; event != end; ++event) {
    if (event->axis < 0 || !event->hasDigit) continue;
    Decimal& position = positions_[static_cast<std::size_t>(event->axis)];
    if (mode == LineMode::Absolute) {
      SetDifference(event->written, event->value, position);
      position = event->value;
    } else {
      SetSum(position, position, event->value);
      event->written = position;
    }
  }
}

void ModeConverter::RewriteLine(std::string_view text, const Line& line, const LineEvent* events,
                                std::string& out) const {
  auto copy = [&](std::size_t from, std::size_t to) { out.append(text.data() + from, to - from); };
  std::size_t copied = line.start;
  for (const LineEvent* event = events; event != events + (line.endEvent - line.firstEvent); ++event) {
    if (event->axis < 0) {
      // A G90 or G91 takes the target's last digit.
      copy(copied, event->letter);
      out += target_ == LineMode::Absolute ? '0' : '1';
      copied = event->letter + 1;
      continue;
    }
    const AxisWord& word = event->word;
    if (!event->hasDigit) continue;
    // The letter and the blanks behind it stay; a "+" goes with the number.
    std::size_t replaced = word.numberStart;
    if (replaced > event->letter + 1 && text[replaced - 1] == '+') --replaced;
    copy(copied, replaced);
    const std::size_t numberLength = LeadingNumberLength(word.number);
    const std::string_view number = word.number.substr(0, numberLength);
    AppendPlainDecimal(out, event->written, number.find('.') != std::string_view::npos);
    copied = word.numberStart + numberLength;
  }
  copy(copied, line.end);
}

namespace {

ModeConversion Converted(std::string_view text, LineMode target, ProgressObserver* progress) {
  if (progress) progress->Begin(static_cast<std::int64_t>(text.size()));
  ModeConversion result;
  // Positions are often longer than the increments they replace; growing
  // the result on the way would copy it.
  result.text.reserve(text.size() + text.size() / 2);
  ModeConverter converter(target, FirstMode(text));
  // A megabyte of lines at a time: what the converter keeps of a line's
  // words takes many times the line, too much for a whole program at once.
  constexpr std::size_t kBatch = std::size_t{1} << 20;
  std::size_t start = 0;
  while (text.size() - start > kBatch) {
    const std::size_t end = LineEnd(text, start + kBatch);
    if (end >= text.size()) break;
    converter.Convert(text.substr(start, end + 2 - start), /*last=*/false, result.text);
    start = end + 2;
  }
  converter.Convert(text.substr(start), /*last=*/true, result.text);
  result.firstPositionLine = converter.FirstPositionLine();
  if (progress && !text.empty()) progress->At(static_cast<std::int64_t>(text.size()));
  if (progress) progress->Finish(false);
  return result;
}

}  // namespace

ModeConversion ConvertToIncremental(std::string_view text, ProgressObserver* progress) {
  return Converted(text, LineMode::Incremental, progress);
}

ModeConversion ConvertToAbsolute(std::string_view text, ProgressObserver* progress) {
  return Converted(text, LineMode::Absolute, progress);
}

std::string PositionLinesNotice(std::int64_t firstPositionLine) {
  return "Строки с G28, G30, G53 или G92 (первая — строка " + PlainDecimal(firstPositionLine) +
         ") переписаны без изменений; положения осей после них взяты из их координат.";
}

}  // namespace stankopis::core
