#pragma once
// What a program asks of the machine, reckoned from its moves: how far the
// tool travels at rapid and at feed, where the path goes, which tools it
// calls and how long it runs. Lengths are in the program's units: those of
// its first move; a move read in the other units is converted (25.4 mm to
// the inch) and the switch is noted.

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "core/link/machine_profile.h"
#include "core/moves/program_moves.h"

namespace stankopis::core {

// The machine's side of the reckoning, as its profile gives it.
struct MachineRates {
  double rapidMmPerMin = 5000.0;
  double toolChangeSeconds = 5.0;
  // Speeding up and slowing down on each move, mm/s²; 0 reckons none.
  double accelMmPerS2 = 0.0;
};

inline MachineRates RatesOf(const MachineProfile& profile) {
  return {profile.rapidMmPerMin, profile.toolChangeSeconds, profile.accelMmPerS2};
}

// Where the reckoning with an acceleration makes the machine stop: a turn of
// the path by more than this between two moves.
inline constexpr double kCornerStopDegrees = 10.0;

// A sum of many terms without the drift of adding them one by one
// (Neumaier's compensated summation).
class CompensatedSum {
 public:
  void Add(double term);
  double Value() const { return sum_ + compensation_; }

 private:
  double sum_ = 0.0;
  double compensation_ = 0.0;
};

struct ValueRange {
  bool seen = false;
  double min = 0.0, max = 0.0;
  void Take(double value);
};

struct ToolUse {
  std::int32_t tool = 0;  // 0: the moves before the first change
  std::int64_t firstLine = 0;
  double feedLength = 0.0;
  double seconds = 0.0;  // its moves, dwells and its own changes
};

struct ProgramStatistics {
  std::int64_t lines = 0;
  std::int64_t blocks = 0;  // lines holding a word outside comments
  Units units = Units::Millimetres;
  bool unitsSwitch = false;  // moves in both units were read
  double rapidLength = 0.0;
  double feedLength = 0.0;  // straight feeds and arcs
  double TotalLength() const { return rapidLength + feedLength; }
  // The points the path passes: it starts where the reading starts (the
  // program's zero, or where the lines before a range leave the tool) and
  // takes in an arc's extreme points; unset for an axis no move changed.
  std::array<ValueRange, 3> bounds{};
  double cuttingSeconds = 0.0;
  double rapidSeconds = 0.0;
  double dwellSeconds = 0.0;
  std::int64_t toolChanges = 0;
  double toolChangeSeconds = 0.0;
  double TotalSeconds() const { return cuttingSeconds + rapidSeconds + dwellSeconds + toolChangeSeconds; }
  // The total again with speeding up and slowing down, when the machine has
  // an acceleration.
  std::optional<double> accelSeconds;
  std::vector<std::int32_t> toolsInOrder;  // as the changes call them
  std::vector<ToolUse> perTool;            // in the order of their first use
  ValueRange feed;                         // F of the feed moves, as written
  ValueRange spindle;                      // S of the feed moves, where set
  // Returns to a reference point and the moves from one whose length the
  // text does not tell: not in the distances or the times.
  std::int64_t uncountedMoves = 0;
  // What the estimate leaves out: the lines the reading could not follow,
  // and feed moves with no rate to reckon them at.
  std::vector<UnreadLine> unread;
  bool Complete() const { return unread.empty(); }
};

// The lines counted, from 0; the lines before first are read for the state
// they leave and not counted.
struct LineRange {
  std::int64_t first = 0;
  std::int64_t last = std::numeric_limits<std::int64_t>::max();
};

// Takes the moves as they are read and reckons them.
class StatisticsSink final : public MoveSink {
 public:
  explicit StatisticsSink(const MachineRates& rates, LineRange range = {});
  ~StatisticsSink() override;
  StatisticsSink(const StatisticsSink&) = delete;
  StatisticsSink& operator=(const StatisticsSink&) = delete;

  // Keeps the plain time reckoned up to the end of each line.
  void KeepTimeByLine();
  void OnMove(const Move& move) override;
  void OnUnread(const UnreadLine& line) override;
  // Settles the reckoning; units stand for a program that made no move.
  ProgramStatistics Finish(Units units);
  // After Finish: element k is the plain time up to the end of line k.
  std::vector<double> TakeTimeByLine(std::int64_t lines);

 private:
  struct Impl;
  Impl* impl_;
};

// The statistics of a text (Windows-1251, lines ended by CR LF) fed in
// pieces of any size, under a dialect, or of its lines in range.
class StatisticsReader {
 public:
  StatisticsReader(const ControlDialect& dialect, const MachineRates& rates, LineRange range = {});
  ~StatisticsReader();
  StatisticsReader(const StatisticsReader&) = delete;
  StatisticsReader& operator=(const StatisticsReader&) = delete;

  void Feed(std::string_view piece);
  ProgramStatistics Finish();

 private:
  struct Impl;
  Impl* impl_;
};

// The same over a whole text.
ProgramStatistics ReadStatistics(std::string_view text, const ControlDialect& dialect,
                                 const MachineRates& rates, LineRange range = {});

// The plain machining time up to the end of each line of a text, for the
// time left while it is sent.
std::vector<double> ReadTimeByLine(std::string_view text, const ControlDialect& dialect,
                                   const MachineRates& rates);

}  // namespace stankopis::core
