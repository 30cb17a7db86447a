/*
 * Turns a program text into serial line bytes one block at a time, finds beforehand what such a
 * transfer would spoil, and filters the bytes that come back. A profile becomes shape options, and
 * a shaper walks the CR LF lines with them; the check walks a shaper of its own, so it judges
 * blocks as they would be sent. The added "%" lines are decided once, when the shaper is built,
 * and its walk goes forward and cannot be rewound. The receiving filter keeps its state between
 * calls, so bytes may arrive cut anywhere.
 */
#include "core/link/serial_shaping.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/moves/program_moves.h"
#include "core/operations/coordinate_scan.h"
#include "core/text/code_page.h"
#include "core/text/program_words.h"

namespace stankopis::core {

namespace {

constexpr std::size_t kNone = std::string_view::npos;

// An exact sum is compared in whole units; an inexact one must be exactly 0.0, so a rounding
// remainder counts as not zero.
bool IsZero(const Decimal& sum) { return sum.exact ? sum.units == 0 : sum.approx == 0.0; }

// Counts the moves that go somewhere.
class MoveCounter : public MoveSink {
 public:
  void OnMove(const Move& move) override {
    // Dwells, tool changes, origin sets and reference returns do not count, so a program made of
    // those alone has no moves.
    if (move.kind == MoveKind::Rapid || move.kind == MoveKind::Feed || move.kind == MoveKind::Arc) ++moves;
  }
  void OnUnread(const UnreadLine&) override {}
  std::int64_t moves = 0;
};

// Whether the program moves, and every move runs in increments as its
// control reads it: one that is absolute under the dialect ends where its
// last position says, whatever its sums.
bool MovesWhollyIncremental(std::string_view text, const ControlDialect& dialect) {
  MoveCounter counter;
  MoveReader reader(dialect, counter);
  // Line by line, so that the mode each line's moves ran in is seen.
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t lineEnd = text.find("\r\n", start);
    const std::size_t next = lineEnd == kNone ? text.size() : lineEnd + 2;
    const std::int64_t before = counter.moves;
    reader.Feed(text.substr(start, next - start));
    // A last line without CR LF waits inside the reader; unless it is finished here its moves
    // would miss the test below.
    if (lineEnd == kNone) reader.Finish();
    // The reader applies G90 or G91 before a line's axis words wherever they stand, so the mode
    // after the line is the one its moves ran in: "X5 G90" is absolute.
    if (counter.moves > before && reader.State().distance == DistanceMode::Absolute) return false;
    start = next;
  }
  return counter.moves > 0;
}

// The "%" the shaping adds before or after the program.
bool PercentBlock(std::string& block) {
  block.assign(1, '%');
  return true;
}

bool StartsWithPercent(std::string_view block) {
  const std::size_t first = block.find_first_not_of(' ');
  return first != kNone && block[first] == '%';
}

}  // namespace

MachineProfile Bounded(MachineProfile profile) {
  profile.baud = std::clamp(profile.baud, kMinBaud, kMaxBaud);
  profile.dataBits = profile.dataBits == 8 ? 8 : 7;
  profile.stopBits = profile.stopBits == 2 ? 2 : 1;
  profile.leader = std::clamp(profile.leader, 0, kMaxLeader);
  profile.trailer = std::clamp(profile.trailer, 0, kMaxLeader);
  profile.blockDelayMs = std::clamp(profile.blockDelayMs, 0, 60000);
  profile.receiveSilenceSeconds = std::clamp(profile.receiveSilenceSeconds, 1, 3600);
  // Written so that a NaN from a hand-edited file falls to the low end.
  const auto within = [](double value, double low, double high) {
    // A NaN compares false with low and so yields low; std::clamp would hand it through.
    return value >= low ? std::min(value, high) : low;
  };
  profile.rapidMmPerMin = within(profile.rapidMmPerMin, 1.0, kMaxRapidMmPerMin);
  profile.toolChangeSeconds = within(profile.toolChangeSeconds, 0.0, kMaxToolChangeSeconds);
  profile.accelMmPerS2 = within(profile.accelMmPerS2, 0.0, kMaxAccelMmPerS2);
  profile.dialect.scaledLetters =
      ScaledLettersFrom(profile.dialect.scaledLetters).value_or(ControlDialect{}.scaledLetters);
  return profile;
}

int BitsPerCharacter(const MachineProfile& profile) {
  // One start bit, the data bits, a parity bit if there is one, and the stop bits: 7 data bits
  // with parity and 2 stop bits make 11.
  return 1 + profile.dataBits + (profile.parity == Parity::None ? 0 : 1) + profile.stopBits;
}

ShapeOptions ShapeOf(const MachineProfile& profile) {
  // The values match the fields of ShapeOptions by position. The last three are bools, so a swap
  // there would still compile.
  return {profile.endOfBlock, profile.leader,    profile.trailer,
          profile.addPercent, profile.upperCase, profile.dropComments};
}

std::string_view EndOfBlockBytes(EndOfBlock endOfBlock) {
  switch (endOfBlock) {
    case EndOfBlock::Lf:
      return "\n";
    case EndOfBlock::Cr:
      return "\r";
    case EndOfBlock::CrCrLf:
      return "\r\r\n";
    case EndOfBlock::CrLf:
      break;
  }
  return "\r\n";
}

SendShaper::SendShaper(std::string_view text, const ShapeOptions& options, std::int64_t firstLine,
                       std::string restartBlock)
    : text_(text), options_(options), restart_(std::move(restartBlock)), firstLine_(firstLine) {
  for (std::int64_t line = 0; line < firstLine && position_ != kNone; ++line) {
    const std::size_t end = LineEnd(text_, position_);
    position_ = end < text_.size() ? end + 2 : kNone;
  }
  start_ = position_;
  if (position_ != kNone) {
    linesTotal_ = 1;
    for (std::size_t p = text_.find("\r\n", position_); p != kNone; p = text_.find("\r\n", p + 2))
      ++linesTotal_;
  }
  // Both tests shape lines from position_, so they must run before the first block is taken, which
  // moves it.
  firstHasPercent_ = FirstSentStartsWithPercent();
  openingPercent_ = options_.addPercent && !firstHasPercent_;
  closingPercent_ = options_.addPercent && !LastSentStartsWithPercent();
}

// Takes off the 2 bytes of each CR LF between lines and adds an end of block to each line, the
// last included. "G0", CR LF, "M30" is 7 bytes; sent with CR LF it is 7 - 2 + 4 = 9. Upper-casing
// swaps byte for byte and changes no length.
std::int64_t SendShaper::KeptLineBytes() const {
  const auto eob = static_cast<std::int64_t>(EndOfBlockBytes(options_.endOfBlock).size());
  std::int64_t bytes = options_.leader + options_.trailer;
  if (linesTotal_ > 0)
    bytes += static_cast<std::int64_t>(text_.size() - start_) - 2 * (linesTotal_ - 1) + linesTotal_ * eob;
  if (openingPercent_) bytes += 1 + eob;
  if (closingPercent_) bytes += 1 + eob;
  if (!restart_.empty()) bytes += static_cast<std::int64_t>(restart_.size()) + eob;
  return bytes;
}

// With comments kept, even an empty line is sent. With comments dropped, "G0 X1 (side)" becomes
// "G0 X1", and a line with nothing but blanks left returns false even if it never held a comment.
bool SendShaper::ShapeLine(std::size_t start, std::string& block) const {
  const std::size_t end = LineEnd(text_, start);
  block.clear();
  if (!options_.dropComments) {
    block.assign(text_.substr(start, end - start));
  } else {
    bool cut = false;
    for (std::size_t p = start; p < end;) {
      if (text_[p] == '(' || text_[p] == ';') {
        p = CommentEnd(text_, p, end);
        cut = true;
      } else {
        block.push_back(text_[p++]);
      }
    }
    // For a block of blanks alone find_last_not_of gives npos, and npos + 1 is 0, so the whole
    // block is erased.
    if (cut) block.erase(block.find_last_not_of(' ') + 1);
    if (block.find_first_not_of(' ') == std::string::npos) return false;
  }
  if (options_.upperCase) {
    for (char& c : block) c = static_cast<char>(Upper1251(static_cast<unsigned char>(c)));
  }
  return true;
}

bool SendShaper::FirstSentStartsWithPercent() const {
  std::string block;
  for (std::size_t start = position_; start != kNone;) {
    // Lines left out are stepped over, so a dropped comment above the program's "%" does not hide
    // it.
    if (ShapeLine(start, block)) return StartsWithPercent(block);
    const std::size_t end = LineEnd(text_, start);
    start = end < text_.size() ? end + 2 : kNone;
  }
  return false;
}

bool SendShaper::LastSentStartsWithPercent() const {
  if (position_ == kNone) return false;
  std::string block;
  std::size_t lineEnd = text_.size();
  for (;;) {
    std::size_t start = position_;
    // A line end takes two bytes, so with fewer in front of lineEnd no earlier line fits; the test
    // also keeps lineEnd - 2 from wrapping below zero.
    if (lineEnd >= position_ + 2) {
      const std::size_t previous = text_.rfind("\r\n", lineEnd - 2);
      if (previous != kNone && previous + 2 >= position_) start = previous + 2;
    }
    if (ShapeLine(start, block)) return StartsWithPercent(block);
    if (start == position_) return false;
    // This is the CR of the CR LF in front of the line just tried, where the line before it ends.
    lineEnd = start - 2;
  }
}

bool SendShaper::NextBlock(std::string& block, std::int64_t& line) {
  line = -1;
  // The stages that give one block move step_ on before they return, so the next call resumes
  // after them; a stage with nothing to give falls through.
  switch (step_) {
    case Step::Opening:
      step_ = Step::Restart;
      if (openingPercent_) return PercentBlock(block);
      [[fallthrough]];
    case Step::Restart:
      step_ = Step::Lines;
      // The restart block follows the program's own opening "%".
      if (!restart_.empty()) {
        if (!firstHasPercent_) {
          block = restart_;
          return true;
        }
        restartAfterFirst_ = true;
      }
      [[fallthrough]];
    case Step::Lines:
      // Tested ahead of the loop so that the restart block also goes out when the "%" was the last
      // line of the text.
      if (restartAfterFirst_ && sentLines_ == 1) {
        restartAfterFirst_ = false;
        block = restart_;
        return true;
      }
      while (position_ != kNone) {
        const std::size_t start = position_;
        const std::size_t end = LineEnd(text_, start);
        position_ = end < text_.size() ? end + 2 : kNone;
        // Lines left out are counted too, so the index is a place in the full program and not
        // among the blocks sent.
        const std::int64_t index = firstLine_ + linesPassed_++;
        if (ShapeLine(start, block)) {
          ++sentLines_;
          line = index;
          return true;
        }
      }
      step_ = Step::Closing;
      [[fallthrough]];
    case Step::Closing:
      step_ = Step::Done;
      if (closingPercent_) return PercentBlock(block);
      [[fallthrough]];
    case Step::Done:
      break;
  }
  return false;
}

// Advances the same position as NextBlock, so a block taken through one of the two is not given by
// the other.
bool SendShaper::Next(std::string& out) {
  std::int64_t line = 0;
  if (NextBlock(block_, line)) {
    if (firstOut_) out.append(static_cast<std::size_t>(options_.leader), kNul);
    firstOut_ = false;
    out.append(block_).append(EndOfBlockBytes(options_.endOfBlock));
    return true;
  }
  // After the last block comes one more piece for the trailer: true is returned once more even if
  // its length is 0 and nothing is appended.
  if (trailerGiven_) return false;
  trailerGiven_ = true;
  // With no blocks at all the leader is still due and goes out here, as KeptLineBytes counts it.
  if (firstOut_) out.append(static_cast<std::size_t>(options_.leader), kNul);
  firstOut_ = false;
  out.append(static_cast<std::size_t>(options_.trailer), kNul);
  return true;
}

ShapedTotals CountShaped(std::string_view text, const ShapeOptions& options, std::int64_t firstLine,
                         const std::string& restartBlock) {
  SendShaper shaper(text, options, firstLine, restartBlock);
  ShapedTotals totals;
  totals.lines = shaper.LinesTotal();
  // Without comment removal every line goes, each as long as it stands: the
  // sum needs no pass over the blocks (a million of them take a while).
  if (!options.dropComments) {
    totals.bytes = shaper.KeptLineBytes();
    return totals;
  }
  std::string piece;
  while (shaper.Next(piece)) {
    totals.bytes += static_cast<std::int64_t>(piece.size());
    piece.clear();
  }
  return totals;
}

CarryCheck CheckCarriable(std::string_view text, const ShapeOptions& options, bool sevenBits,
                          std::int64_t firstLine, std::size_t limit) {
  SendShaper shaper(text, options, firstLine);
  CarryCheck check;
  std::string block;
  std::int64_t line = 0;
  // Blocks are judged after shaping, so a tab inside a dropped comment is no finding. An added "%"
  // has line -1, but it passes the test and is not listed.
  while (shaper.NextBlock(block, line)) {
    for (const char c : block) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte >= 0x20 && byte != 0x7F && !(sevenBits && byte >= 0x80)) continue;
      // The count goes on past the limit, so CarryCheckText can say how many are not listed.
      ++check.count;
      if (check.listed.size() < limit) check.listed.push_back({line + 1, byte});
    }
  }
  return check;
}

std::string CarryCheckText(const CarryCheck& check) {
  // Indexed by the byte itself, so the order must stay that of the ASCII control codes.
  static constexpr std::array<std::string_view, 32> kNames = {
      "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
      "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
      "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
  static constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string text;
  for (const UncarriedCharacter& found : check.listed) {
    if (!text.empty()) text.append("\r\n");
    text.append("строка ").append(std::to_string(found.line)).append(": символ 0x");
    text.push_back(kDigits[found.byte >> 4]);
    text.push_back(kDigits[found.byte & 15]);
    if (found.byte < 0x20) {
      text.append(" (").append(kNames[found.byte]).append(")");
    } else if (found.byte == 0x7F) {
      text.append(" (DEL)");
    } else {
      text.append(" «").append(Utf8From1251(std::string_view(reinterpret_cast<const char*>(&found.byte), 1)));
      text.append("»");
    }
  }
  const std::int64_t more = check.count - static_cast<std::int64_t>(check.listed.size());
  if (more > 0) text.append("\r\nи ещё ").append(std::to_string(more));
  return text;
}

std::string SendingProblems(std::string_view text, const MachineProfile& profile, std::int64_t firstLine,
                            std::string_view separator) {
  std::string problems;
  const CarryCheck carry = CheckCarriable(text, ShapeOf(profile), profile.dataBits == 7, firstLine);
  if (carry.count > 0)
    problems.append("Символы, которые станку не передать:\r\n").append(CarryCheckText(carry));
  const bool incremental = MovesWhollyIncremental(text, profile.dialect);
  // The sums cover the whole text, whatever firstLine is.
  const ScanSums sums = incremental ? SumCoordinates(text) : ScanSums{};
  if (incremental && !(IsZero(MovedSum(sums, 0)) && IsZero(MovedSum(sums, 1)) && IsZero(MovedSum(sums, 2)))) {
    if (!problems.empty()) problems.append("\r\n");
    problems.append("Суммы приращений не равны нулю:\r\n").append(Utf8From1251(SumReport(sums, "\r\n")));
  }
  std::string joined;
  // Swaps each CR LF for the separator. When end is npos the rest is appended and the loop stops,
  // so no separator trails.
  for (std::size_t start = 0;;) {
    const std::size_t end = problems.find("\r\n", start);
    joined.append(problems, start, end == kNone ? kNone : end - start);
    if (end == kNone) break;
    joined.append(separator);
    start = end + 2;
  }
  return joined;
}

void ReceiveFilter::Feed(std::string_view bytes, std::string& out) {
  for (const char c : bytes) {
    if (ended_) return;
    auto byte = static_cast<unsigned char>(c);
    // Cleared first because the tests below compare bare codes: 0x93 must become 0x13 to be
    // dropped.
    if (sevenBits_) byte &= 0x7F;
    if (byte == 0 || (byte >= 0x11 && byte <= 0x14)) continue;
    if (byte == kEtx || byte == kEot) {
      // An ETX or EOT ahead of the program is skipped and not taken for its end.
      if (started_) ended_ = true;
      continue;
    }
    if (!started_ && (byte == '\r' || byte == '\n' || byte == ' ')) continue;
    if (!started_) opened_ = byte == '%';
    started_ = true;
    out.push_back(static_cast<char>(byte));
    // The second "%" is already stored here; the test at the top of the loop then ignores the rest
    // of the piece.
    if (byte == '%' && ++percents_ == 2) ended_ = true;
  }
}

}  // namespace stankopis::core
