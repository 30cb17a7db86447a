#pragma once
// Rewriting a program between absolute (G90) and incremental (G91)
// coordinates, exactly in decimal. Lines are CR LF-ended; the mode is modal
// and read as the sum check reads it.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/exact_decimal.h"
#include "core/text/program_words.h"

namespace stankopis::core {

// What the batch tool and the window say of a conversion whose FirstPositionLine is not 0.
std::string PositionLinesNotice(std::int64_t firstPositionLine);
// The refusal of a conversion that lost the meaning of line (from 1): "Строка N: …".
std::string LostLineMessage(std::int64_t line, std::string_view reason);

// The conversions over a text given line by line, for a text read in pieces:
// each Convert gets whole CR LF-ended lines but the last, which takes the
// rest. Lines already in the target mode are copied byte for byte; in the
// others a G90 or G91 word gets the target's last digit and each X, Y, Z
// number is rewritten (a "+" and trailing fraction zeros dropped, a point
// kept where the word had one). The lines before the first mode word are in
// startMode, the mode the control starts in. So that the control reads the
// result in the target's mode, a line with the target's word alone goes in
// front of the first rewritten move that no mode word stands before. A G28,
// G30 or G53 line of the other mode is copied between a line with its mode's
// word and one with the target's; after it, the next absolute word of each
// axis it moved stands on a line copied the same way (the increment from the
// reference point is not known), and an incremental one cannot be rewritten
// (LostLine); nor can a drilling cycle's line in the other mode.
class ModeConverter {
 public:
  ModeConverter(LineMode target, LineMode startMode);
  void Convert(std::string_view lines, bool last, std::string& out);
  // The first line (from 1) with G28, G30, G53 or G92, copied as it stands,
  // whose words set the positions after it; 0 when there is none.
  std::int64_t FirstPositionLine() const { return firstPositionLine_; }
  // The first line (from 1) whose meaning the rewrite could not keep, or 0;
  // and why (UTF-8): an incremental move of an axis whose position G28, G30
  // or G53 left unknown.
  std::int64_t LostLine() const { return lostLine_; }
  const std::string& LostReason() const { return lostReason_; }

  // An X, Y or Z word with a digit, or the last digit of a G90 or G91, in
  // order on its line.
  struct LineEvent {
    Decimal value;         // the word's number
    std::size_t replaced;  // where a rewritten line's number goes: the digit, or the "+" before a number
    std::size_t kept;      // the first byte behind it that stays
    signed char axis;      // 0 to 2; -1 for a mode word
    bool keepPoint;        // the number has a point
  };
  // A line with a mode word or a G28, G30, G53 or G92; every other line is
  // worked alike, in the mode of the lines before it.
  struct CodedLine {
    std::size_t line;  // from 0 in its part
    std::size_t firstEvent, endEvent;
    LineCodes codes;
    std::size_t start;  // where the line starts in its part
  };
  // What Convert does in three steps, of which only Settle follows the
  // program from line to line: Read and Write may run on other threads, on
  // parts of the text cut after a CR LF. Settle keeps where the program
  // stands before the part, from which Write follows it again.
  struct ReadLines {
    std::vector<LineEvent> events;
    std::vector<CodedLine> coded;
    std::size_t lines = 0;
    std::size_t size = 0;  // of the text read: what Write gives the result of
    // No line sets a mode or positions (coded is empty): a part worked
    // throughout in one mode, which Settle follows by axes rather than lines.
    bool plain = false;
    std::array<std::size_t, 3> lastNumber{};  // event indices, or kNone
    static constexpr std::size_t kNone = ~std::size_t{0};
    LineMode mode = LineMode::None;  // before the part, as Settle found it
    std::array<Decimal, 3> positions{};
    // The axes whose positions a G28, G30 or G53 left unknown before the part.
    std::array<bool, 3> unknown{};
    // No mode word stands before the part, whose lines are not in the target's
    // mode: the first rewritten move gets the target's word in front.
    bool needsModeWord = false;
  };
  static void Read(std::string_view text, bool last, ReadLines& read);
  // text is the part read.
  void Settle(std::string_view text, ReadLines& read);
  void Write(std::string_view text, const ReadLines& read, std::string& out) const;

 private:
  // The G word whose letter is at p into codes, and a mode word's event;
  // one past the word.
  static std::size_t ReadModeWord(std::string_view text, std::size_t p, LineCodes& codes,
                                  std::vector<LineEvent>& events);
  // The X, Y or Z word whose letter is at p, an event if it has a digit; one past the word.
  static std::size_t ReadAxisNumber(const char* data, std::size_t p, std::size_t n, int axis,
                                    std::vector<LineEvent>& events);

  // Settle's follow of one event: its position, and what it tells of the
  // axis being known; a lost meaning is noted at the event's line.
  void SettleEvent(std::string_view text, const LineEvent& event, LineMode mode, bool setsPositions);
  // The meaning lost at the event's line, unless lost before.
  void Lose(std::string_view text, const LineEvent& event, std::string reason);

  LineMode target_;
  LineMode mode_;
  std::int64_t line_ = 1;
  std::int64_t firstPositionLine_ = 0;
  std::int64_t lostLine_ = 0;
  std::string lostReason_;
  bool modeWritten_ = false;  // the result has stated its mode
  bool inCycle_ = false;      // a drilling cycle may go on
  std::array<Decimal, 3> positions_{};
  std::array<bool, 3> unknown_{};
  ReadLines read_;  // reused by Convert
};

}  // namespace stankopis::core
