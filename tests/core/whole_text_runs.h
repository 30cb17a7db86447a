#pragma once
// The product's readers and stages run over a whole text in one piece, for
// the tests that want what they give at once.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/conversions/coordinate_modes.h"
#include "core/moves/program_moves.h"
#include "core/operations/number_stages.h"
#include "core/operations/text_stages.h"

namespace stankopis::core::testing {

// A whole text scaled in one walk: the scaling stage fed it in one piece,
// which it keeps in one part, as "1/100" runs on a single thread.
inline std::string ScaledWhole(std::string_view text, double divisor,
                               InComments inComments = InComments::Leave,
                               std::string_view letters = "XYZIJKR") {
  const std::unique_ptr<TextStage> stage =
      ScalingStage(divisor, inComments, {std::size_t{1} << 40, 1}, letters);
  return RunInPieces(*stage, text, text.size());
}

// A whole text converted in one step, as the conversion stage converts the
// lines it holds: the text, and what the converter found on the way.
struct ModeConversion {
  std::string text;
  std::int64_t firstPositionLine = 0;
  std::int64_t lostLine = 0;
  std::string lostReason;
};

inline ModeConversion ConvertWhole(std::string_view text, LineMode target,
                                   LineMode startMode = LineMode::Incremental) {
  ModeConverter converter(target, startMode);
  ModeConversion result;
  converter.Convert(text, /*last=*/true, result.text);
  result.firstPositionLine = converter.FirstPositionLine();
  result.lostLine = converter.LostLine();
  result.lostReason = converter.LostReason();
  return result;
}

// What MoveReader hands its sink over a whole text, and where it ends.
struct ProgramMoves {
  std::vector<Move> moves;
  std::vector<UnreadLine> unread;
  bool sawDistanceWord = false;
  ModalState end;
};

inline ProgramMoves ReadMoves(std::string_view text, const ControlDialect& dialect) {
  struct Collecting : MoveSink {
    explicit Collecting(ProgramMoves& out) : out(out) {}
    void OnMove(const Move& move) override { out.moves.push_back(move); }
    void OnUnread(const UnreadLine& line) override { out.unread.push_back(line); }
    ProgramMoves& out;
  };
  ProgramMoves out;
  Collecting sink(out);
  MoveReader reader(dialect, sink);
  reader.Feed(text);
  reader.Finish();
  out.sawDistanceWord = reader.SawDistanceWord();
  out.end = reader.State();
  return out;
}

}  // namespace stankopis::core::testing
