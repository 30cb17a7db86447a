/*
 * Fills the viewer's block table by running a program through a MoveReader and storing the moves
 * it reports as rows. The text goes in by pieces, the reader calls the sink, and the sink turns
 * end positions into increments from the position it keeps. The reader has to be finished before
 * the rows are counted, or a last line without CR LF would be lost.
 */
#include "core/moves/move_table.h"

#include <algorithm>
#include <limits>

namespace stankopis::core {

namespace {

// Pieces small enough for the progress strip to move.
constexpr std::size_t kPiece = std::size_t{1} << 20;

class TableSink : public MoveSink {
 public:
  explicit TableSink(BlockTable& table) : table_(table) {}

  void OnMove(const Move& move) override {
    std::array<double, 3> end = position_;
    for (int a = 0; a < 3; ++a)
      if (move.known[a]) end[a] = move.end[a];
    switch (move.kind) {
      case MoveKind::Rapid:
      case MoveKind::Feed:
      case MoveKind::Arc:
      case MoveKind::ReferenceReturn:
        AddRow(move, end);
        break;
      // No row, but the position takes the new coordinates: after G92 X0 at X10, a move to X5 is a
      // row of 5 and not of -5.
      case MoveKind::OriginSet:
        break;
      case MoveKind::Dwell:
      case MoveKind::ToolChange:
        return;
    }
    position_ = end;
  }
  void OnUnread(const UnreadLine& line) override {
    if (reading_.unreadLines++ == 0) reading_.firstUnread = line.line;
  }
  MoveTableReading& Reading() { return reading_; }

 private:
  // Must run before position_ moves to end, since the increments are measured from the old one.
  void AddRow(const Move& move, const std::array<double, 3>& end) {
    const std::size_t row = table_.blockX.size();
    table_.blockX.push_back(ToSingle(end[0] - position_[0]));
    // The table keeps Y as the surface counts it, downward.
    table_.blockY.push_back(-ToSingle(end[1] - position_[1]));
    table_.blockZ.push_back(ToSingle(end[2] - position_[2]));
    table_.blockLine.push_back(move.line);
    if (move.kind == MoveKind::Arc && move.plane == Plane::XY) {
      BlockArc arc;
      arc.row = static_cast<std::int64_t>(row);
      arc.clockwise = move.clockwise;
      arc.hasCentre = true;
      // The offsets count from the arc's start and keep Y upward, unlike blockY.
      arc.i = move.centre[0] - position_[0];
      arc.j = move.centre[1] - position_[1];
      table_.blockArcs.push_back(arc);
    }
  }

  BlockTable& table_;
  std::array<double, 3> position_{};
  MoveTableReading reading_;
};

}  // namespace

MoveTableReading FillTableFromMoves(std::string_view text, const ControlDialect& dialect, BlockTable& table,
                                    ProgressObserver* progress) {
  table.blockX.clear();
  table.blockY.clear();
  table.blockZ.clear();
  table.blockLine.clear();
  table.blockArcs.clear();
  TableSink sink(table);
  MoveReader reader(dialect, sink);
  if (progress) progress->Begin(static_cast<std::int64_t>(text.size()));
  for (std::size_t at = 0; at < text.size(); at += kPiece) {
    // A piece may end inside a line; the reader holds that part until the next piece.
    reader.Feed(text.substr(at, kPiece));
    if (progress) progress->At(static_cast<std::int64_t>(std::min(text.size(), at + kPiece)));
  }
  reader.Finish();
  if (progress) progress->Finish(false);
  const std::size_t rows = table.blockX.size();
  table.blockCount = static_cast<std::int32_t>(
      std::min<std::size_t>(rows, static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())));
  ++table.generation;
  sink.Reading().sawDistanceWord = reader.SawDistanceWord();
  return sink.Reading();
}

}  // namespace stankopis::core
