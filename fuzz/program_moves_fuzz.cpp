// The reading of moves over any bytes, under both dialects: no crash, and the
// same moves and unread lines whatever the pieces are cut to.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/moves/program_moves.h"
#include "fuzz/fuzz_support.h"

namespace core = stankopis::core;

namespace {

bool Same(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// The end and centre numbers must match even on an axis whose known flag is false, so a leftover
// value that depends on the cutting shows up too.
bool Same(const core::Move& a, const core::Move& b) {
  for (int i = 0; i < 3; ++i)
    if (!Same(a.end[i], b.end[i]) || !Same(a.centre[i], b.centre[i]) || a.known[i] != b.known[i])
      return false;
  return a.kind == b.kind && a.line == b.line && a.plane == b.plane && a.clockwise == b.clockwise &&
         a.extraTurns == b.extraTurns && a.feedMode == b.feedMode && a.units == b.units &&
         Same(a.feed, b.feed) && Same(a.spindle, b.spindle) && Same(a.seconds, b.seconds) && a.tool == b.tool;
}

// Keeps copies in the order of the calls, so two readings can be compared index by index once both
// readers have finished.
class Recorder : public core::MoveSink {
 public:
  void OnMove(const core::Move& move) override { moves.push_back(move); }
  void OnUnread(const core::UnreadLine& line) override {
    FUZZ_REQUIRE(!line.reason.empty());
    unread.push_back(line);
  }
  std::vector<core::Move> moves;
  std::vector<core::UnreadLine> unread;
};

// What the conversions' refusal reads: the lines not read, and no move.
class UnreadOnly : public core::MoveSink {
 public:
  void OnMove(const core::Move&) override { FUZZ_REQUIRE(false); }
  void OnUnread(const core::UnreadLine& line) override { unread.push_back(line); }
  // Announces that moves are not wanted; OnMove aborts, so a reader that delivers one regardless
  // ends the run.
  bool TakesMoves() const override { return false; }
  std::vector<core::UnreadLine> unread;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the dialect and the size of the pieces.
  const std::uint8_t choice = data[0];
  // A one-byte input leaves an empty text: the whole reader is fed once with nothing, the cut ones
  // are never fed, and all must still agree after Finish.
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  core::ControlDialect dialect;
  dialect.defaultMode = (choice & 1) != 0 ? core::DistanceMode::Absolute : core::DistanceMode::Incremental;
  dialect.arcCentres = (choice & 2) != 0 ? core::ArcCentreMode::Absolute : core::ArcCentreMode::Relative;
  // The upper six bits give pieces of 1 to 64 bytes. A choice of 7 sets both modes to Absolute
  // and, as 7 >> 2 is 1, cuts pieces of 2.
  const std::size_t piece = 1 + (choice >> 2);

  Recorder whole;
  core::MoveReader wholeReader(dialect, whole);
  wholeReader.Feed(text);
  wholeReader.Finish();
  Recorder cut;
  core::MoveReader reader(dialect, cut);
  // substr shortens the last piece: 10 bytes in pieces of 4 go in as 4, 4 and 2. A cut may fall
  // inside a number or between CR and LF.
  for (std::size_t at = 0; at < text.size(); at += piece) reader.Feed(text.substr(at, piece));
  reader.Finish();

  // Equal counts come first, since the loop indexes both lists by the length of one.
  FUZZ_REQUIRE(cut.moves.size() == whole.moves.size());
  for (std::size_t i = 0; i < cut.moves.size(); ++i) {
    FUZZ_REQUIRE(Same(cut.moves[i], whole.moves[i]));
    // Line numbers may repeat but not go back, so several moves may share a line.
    FUZZ_REQUIRE(i == 0 || cut.moves[i].line >= cut.moves[i - 1].line);
  }
  FUZZ_REQUIRE(cut.unread.size() == whole.unread.size());
  for (std::size_t i = 0; i < cut.unread.size(); ++i) {
    FUZZ_REQUIRE(cut.unread[i].line == whole.unread[i].line);
    FUZZ_REQUIRE(cut.unread[i].reason == whole.unread[i].reason);
    FUZZ_REQUIRE(cut.unread[i].kind == whole.unread[i].kind);
  }
  FUZZ_REQUIRE(reader.SawDistanceWord() == wholeReader.SawDistanceWord());
  // A sink that takes no moves is told the same lines, and the reading ends where it ends.
  UnreadOnly unreadOnly;
  core::MoveReader looking(dialect, unreadOnly);
  for (std::size_t at = 0; at < text.size(); at += piece) looking.Feed(text.substr(at, piece));
  looking.Finish();
  FUZZ_REQUIRE(unreadOnly.unread.size() == whole.unread.size());
  for (std::size_t i = 0; i < unreadOnly.unread.size(); ++i) {
    FUZZ_REQUIRE(unreadOnly.unread[i].line == whole.unread[i].line);
    FUZZ_REQUIRE(unreadOnly.unread[i].reason == whole.unread[i].reason);
  }
  for (int a = 0; a < 3; ++a) {
    FUZZ_REQUIRE(Same(looking.State().position[a], wholeReader.State().position[a]));
    FUZZ_REQUIRE(looking.State().known[a] == wholeReader.State().known[a]);
    FUZZ_REQUIRE(Same(reader.State().position[a], wholeReader.State().position[a]));
  }
  return 0;
}
