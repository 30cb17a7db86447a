#pragma once
// The viewer's block table filled from the moves of a program as its control
// reads them: one row a move, its increment from the move before, so the
// viewer draws what the machine will do under the profile's dialect.

#include <cstdint>
#include <string_view>

#include "core/moves/program_moves.h"
#include "core/operations/coordinate_scan.h"
#include "core/operations/progress_observer.h"

namespace stankopis::core {

struct MoveTableReading {
  bool sawDistanceWord = false;   // a G90 or G91 stands in the program
  std::int64_t unreadLines = 0;   // lines the reading could not follow
  std::int64_t firstUnread = -1;  // the first of them, from 0
};

// Replaces the table's rows, arcs and count; the listed lines stay. Rapids,
// feeds, arcs and reference returns are rows (an axis a return leaves unknown
// stays where it was); an origin set renames the position and draws nothing.
// Arcs in the XY plane keep their centre; those of G18/G19 are drawn as
// their projection onto XY, a straight line.
MoveTableReading FillTableFromMoves(std::string_view text, const ControlDialect& dialect, BlockTable& table,
                                    ProgressObserver* progress = nullptr);

}  // namespace stankopis::core
