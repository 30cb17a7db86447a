#pragma once
// Sending a program from one of its lines: the block that restores the
// modes the lines before it set, and where the tool must stand first.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/moves/program_moves.h"

namespace stankopis::core {

// The line a user names: a plain number is a line number from 1, "N120"
// the first line whose first word is N with that value.
struct RestartLine {
  std::int64_t line = -1;  // from 0; -1 when there is none
  // Why there is none (UTF-8): the entry is no number of a line or a block,
  // or the program has no such line.
  std::string problem;
};
RestartLine FindRestartLine(std::string_view text, std::string_view entry);

struct RestartPoint {
  std::int64_t line = 0;  // from 0
  // The modes the lines before leave, as the control reads them: G90/G91,
  // G17/G18/G19, G20/G21, the work system G54 to G59.3 and G0 to G3 where
  // the program set them, the last T, S with M3/M4, and F, as one block
  // ("G90 G17 G21 G54 T5 S1200 M3 G1 F300"); empty when those lines set none
  // of them.
  std::string block;
  bool absolute = false;  // the lines before end in G90, or leave the dialect's G90
  // The position before the line in program coordinates (under G91 the
  // increments from the start); "?" for an axis a reference return left
  // unknown.
  std::string x, y, z;
};
// Linear in the text; line past the last gives the position at the end.
RestartPoint BuildRestart(std::string_view text, std::int64_t line, const ControlDialect& dialect = {});

// What the user is told before the send (UTF-8, lines joined by CR LF).
std::string RestartMessage(const RestartPoint& point);

}  // namespace stankopis::core
