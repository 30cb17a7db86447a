#pragma once
// How the scan and the mode conversions read a program's lines and words, as
// a machine control does: comments are not read, blanks may stand between a
// letter and its number, and a "+" is a sign.

#include <cstddef>
#include <string_view>

#include "core/text/exact_decimal.h"
#include "core/text/program_comments.h"

namespace stankopis::core {

// Where the line that starts at lineStart ends: its CR LF, or the text's end.
std::size_t LineEnd(std::string_view text, std::size_t lineStart);

enum class LineMode { None, Absolute, Incremental };

struct LineCodes {
  LineMode mode = LineMode::None;  // the line's last G90 or G91
  bool setsPositions = false;      // G28, G30, G53 or G92: its words are positions
  bool setsOrigin = false;         // G92: its words name the positions without a move
  bool machine = false;            // G53: its words are machine coordinates, absolute only
  int cycle = -1;                  // 1: a drilling cycle (G73, G81 to G89) starts; 0: G80 ends it
  int motion = -1;                 // the last of G00 to G03, or -1
  int plane = -1;                  // the last of G17 to G19, or -1
};
// The G words of one line outside comments. A G word's value is whole (G090,
// G90.0); G90.1 is another code.
LineCodes ReadLineCodes(std::string_view line);
// The whole value of a G word whose number starts at q (blanks may stand
// before it), or -1 when it has a fraction or no digit; q ends one past it.
int ReadGCode(std::string_view text, std::size_t& q);
// What one G code says about its line.
void ApplyGCode(int code, LineCodes& codes);

// An X, Y or Z word whose letter is at p: blanks skipped, an optional "+",
// then the run of "0123456789-.".
struct AxisWord {
  std::size_t numberStart = 0;  // where the run starts, behind any "+"
  std::string_view number;      // the run
  std::size_t end = 0;          // one past the run
};
AxisWord ReadAxisWord(std::string_view text, std::size_t p, std::size_t lineEnd);

// Whether the leading number of a run has a digit ("-", "." and "" have none).
bool HasDigit(std::string_view number);
// The run's leading number, exactly.
Decimal ReadDecimal(std::string_view number);

}  // namespace stankopis::core
