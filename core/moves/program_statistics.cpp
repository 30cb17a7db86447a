/*
 * Turns the stream of moves read from a program into distances, bounds and times, overall and per
 * tool. Each move becomes a path with a length, and with end directions where an acceleration is
 * set; that path feeds compensated sums, the bounds and, optionally, a second reckoning that plans
 * speeds across junctions. Position, known axes and units carry over from one move to the next, so
 * moves must arrive in program order. A line counter walks the same text and cuts it at the end of
 * the requested range before the move reader sees it. Totals are settled by Finish, which also
 * closes the last run of moves.
 */
#include "core/moves/program_statistics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <unordered_map>

#include "core/text/program_comments.h"

namespace stankopis::core {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kTurn = 2.0 * std::numbers::pi;
// A smooth run longer than this is cut with a stop, so the reckoning with an
// acceleration holds bounded memory; one stop in so many moves is lost in
// the sum.
constexpr std::size_t kLongestRun = 1 << 16;

using Point = std::array<double, 3>;

double Length3(const Point& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The number to multiply a length by: 2 inches to millimetres is 2 * 25.4 = 50.8.
double UnitFactor(Units from, Units to) {
  if (from == to) return 1.0;
  return from == Units::Inches ? kMmPerInch : 1.0 / kMmPerInch;
}

double ToMm(double length, Units units) { return units == Units::Inches ? length * kMmPerInch : length; }

// The plane's two axes, counter-clockwise seen from the third, and the third.
std::array<int, 3> PlaneAxes(Plane plane) {
  // The axes go in cyclic order, so ZX is Z first and X second. Swapping a pair would mirror the
  // plane and turn counter-clockwise arcs into clockwise ones.
  switch (plane) {
    case Plane::ZX:
      return {2, 0, 1};
    case Plane::YZ:
      return {1, 2, 0};
    case Plane::XY:
      break;
  }
  return {0, 1, 2};
}

// The angle from `from` to `to` in the move's direction, in [0, 2 pi).
double AngleAlong(double from, double to, bool clockwise) {
  // fmod keeps the sign of its first argument, hence the correction below. From pi/2 to 0
  // counter-clockwise, delta is -pi/2 and becomes 3 pi/2; clockwise it is pi/2 at once.
  double delta = clockwise ? from - to : to - from;
  delta = std::fmod(delta, kTurn);
  if (delta < 0.0) delta += kTurn;
  return delta;
}

// The axis is an index into X, Y, Z rather than into the plane's own pair, so the bounds can use
// it directly. The value is in the move's units.
struct Extreme {
  int axis;
  double value;
};

// One move's path in its own units: its length, its direction where it
// starts and where it ends, and for an arc the points where it turns on an
// axis of its plane.
struct MovePath {
  double length = 0.0;
  double radius = 0.0;  // 0 for a straight move
  // Unit vectors, or zero where directions were not asked for or the path has no length.
  Point startDirection{};
  Point endDirection{};
  std::array<Extreme, 8> extremes{};
  int extremeCount = 0;
};

// Directions only where the reckoning with an acceleration needs them.
MovePath StraightPath(const Point& start, const Point& end, bool directions) {
  MovePath path;
  const Point delta{end[0] - start[0], end[1] - start[1], end[2] - start[2]};
  path.length = Length3(delta);
  if (directions && path.length > 0.0)
    for (int k = 0; k < 3; ++k) path.startDirection[k] = path.endDirection[k] = delta[k] / path.length;
  return path;
}

// The tangent of a helix at the given angle. The planar part is scaled by planar / length and the
// third axis by rise / length, which gives a unit vector because length² = planar² + rise². On a
// flat counter-clockwise arc at angle 0 it points along the plane's second axis.
Point ArcDirection(const std::array<int, 3>& axes, double angle, bool clockwise, double planar, double rise,
                   double length) {
  const double turn = clockwise ? -1.0 : 1.0;
  Point direction{};
  direction[axes[0]] = -turn * std::sin(angle) * planar / length;
  direction[axes[1]] = turn * std::cos(angle) * planar / length;
  direction[axes[2]] = rise / length;
  return direction;
}

// Angles are measured about the centre in the move's plane and the third axis is treated as a
// linear rise. With radius 10, a quarter turn and a rise of 5, planar is 15.71 and the length is
// sqrt(15.71² + 5²), about 16.48.
MovePath ArcPath(const Point& start, const Move& move, bool directions) {
  const std::array<int, 3> axes = PlaneAxes(move.plane);
  const int a = axes[0], b = axes[1], n = axes[2];
  const double u0 = start[a] - move.centre[a], w0 = start[b] - move.centre[b];
  const double u1 = move.end[a] - move.centre[a], w1 = move.end[b] - move.centre[b];
  const double r0 = std::sqrt(u0 * u0 + w0 * w0), r1 = std::sqrt(u1 * u1 + w1 * w1);
  // With the centre on the start or the end there is no angle to measure, so the chord stands in
  // for the arc. The negated comparisons also catch NaN.
  if (!(r0 > 0.0) || !(r1 > 0.0) || !std::isfinite(r0 + r1)) return StraightPath(start, move.end, directions);
  const double a0 = std::atan2(w0, u0);
  // Equal ends in the plane mean a whole circle, where the angle between them would come out as 0.
  // The third axis is left out of the test, so one full turn of a helix counts too.
  const bool full = start[a] == move.end[a] && start[b] == move.end[b];
  double sweep = full ? kTurn : AngleAlong(a0, std::atan2(w1, u1), move.clockwise);
  // The end can differ from the start and still lie on the same ray from the centre. A whole turn
  // is taken then, which also keeps the division by sweep below from dividing by zero.
  if (sweep == 0.0) sweep = kTurn;
  sweep += kTurn * std::max(0, move.extraTurns);
  // The start and end radii may differ, so the length uses their mean.
  const double radius = (r0 + r1) / 2.0;
  const double planar = sweep * radius;
  const double rise = move.end[n] - start[n];
  MovePath path;
  path.radius = radius;
  path.length = std::sqrt(planar * planar + rise * rise);
  if (directions) {
    path.startDirection = ArcDirection(axes, a0, move.clockwise, planar, rise, path.length);
    // This angle may lie beyond one turn; sine and cosine are periodic, so it needs no reduction.
    const double a1 = move.clockwise ? a0 - sweep : a0 + sweep;
    path.endDirection = ArcDirection(axes, a1, move.clockwise, planar, rise, path.length);
  }
  // The quarter points the sweep passes, on a radius that goes from r0 to r1.
  for (int quarter = 0; quarter < 4; ++quarter) {
    // Quarters 0 to 3 are the plus first, plus second, minus first and minus second axis of the
    // plane. Counter-clockwise from 45 to 135 degrees the sweep is 90; quarter 1 lies 45 along and
    // is kept, while the others lie 315, 135 and 225 along and are skipped.
    const double angle = quarter * kTurn / 4.0;
    const double along = AngleAlong(a0, angle, move.clockwise);
    if (along > sweep) continue;
    const double r = r0 + (r1 - r0) * along / sweep;
    const int axis = quarter % 2 == 0 ? a : b;
    const double offset = (quarter == 0 || quarter == 1) ? r : -r;
    path.extremes[path.extremeCount++] = {axis, move.centre[axis] + offset};
  }
  return path;
}

// The time of a move of length l (mm) at most vmax (mm/s), entered at v0
// and left at v1, at acceleration a: a trapezoid, or a triangle where the
// move is too short to reach vmax.
double SpeedProfileSeconds(double l, double vmax, double v0, double v1, double a) {
  // From v² = v0² + 2al: the distances needed to reach vmax from v0 and to brake from it to v1.
  // With vmax 50, a 100 and standstill at both ends each is 12.5 mm, so 100 mm takes 0.5 + 0.5 +
  // 75 / 50 = 2.5 s.
  const double accel = (vmax * vmax - v0 * v0) / (2.0 * a);
  const double decel = (vmax * vmax - v1 * v1) / (2.0 * a);
  if (accel + decel <= l)
    return std::max(l / vmax, (vmax - v0) / a + (vmax - v1) / a + (l - accel - decel) / vmax);
  // The speed at which speeding up and braking together use exactly l. For 4 mm at a 100 from rest
  // to rest, the peak is sqrt(400) = 20 mm/s and the time 0.2 + 0.2 = 0.4 s.
  const double peak = std::min(vmax, std::sqrt((2.0 * a * l + v0 * v0 + v1 * v1) / 2.0));
  // On a very short move at speed the difference of squares above is rounding;
  // no move is quicker than its length at full speed.
  return std::max(l / vmax, (peak - v0) / a + (peak - v1) / a);
}

// The reckoning with an acceleration: moves gather into a run that the
// machine goes through without stopping, each junction at most the slower
// move's speed; at the run's ends it stands still.
class AccelReckoning {
 public:
  explicit AccelReckoning(double accel) : accel_(accel) {}

  void Add(double lengthMm, double speedMmPerS, const Point& startDirection, const Point& endDirection,
           double radiusMm) {
    // A move without length or speed is passed over and does not break the run around it.
    if (!(lengthMm > 0.0) || !(speedMmPerS > 0.0)) return;
    // On an arc the machine's acceleration holds the tool on the circle too.
    if (radiusMm > 0.0) speedMmPerS = std::min(speedMmPerS, std::sqrt(accel_ * radiusMm));
    if (!run_.empty()) {
      // Both directions are unit vectors, so their dot product is the cosine of the turn. The
      // cosine falls as the angle grows: a square corner gives 0, below cos(10°) = 0.985, and ends
      // the run.
      const double turnCos = startDirection[0] * lastDirection_[0] + startDirection[1] * lastDirection_[1] +
                             startDirection[2] * lastDirection_[2];
      if (turnCos < kCornerCos || run_.size() >= kLongestRun) Stop();
    }
    run_.push_back({lengthMm, speedMmPerS, 0.0, 0.0});
    // The next junction is judged against the direction in which this move ends, which on an arc
    // differs from the one it starts with.
    lastDirection_ = endDirection;
  }

  // Plans the gathered run from standstill to standstill, adds its time and empties it. Calling it
  // on an empty run does nothing, so callers may stop the machine repeatedly.
  void Stop() {
    if (run_.empty()) return;
    if (run_.size() == 1) {  // from standstill to standstill
      seconds_.Add(SpeedProfileSeconds(run_[0].length, run_[0].speed, 0.0, 0.0, accel_));
      run_.clear();
      return;
    }
    double v = 0.0;
    // Forward pass: each move leaves no faster than it can speed up to over its own length, and no
    // faster than the slower of the two moves at the junction. The last one must end at 0.
    for (std::size_t k = 0; k < run_.size(); ++k) {
      Segment& s = run_[k];
      s.entry = v;
      const double cap = k + 1 < run_.size() ? std::min(s.speed, run_[k + 1].speed) : 0.0;
      s.exit = std::min(cap, std::sqrt(v * v + 2.0 * accel_ * s.length));
      v = s.exit;
    }
    v = 0.0;
    // Backward pass: lowers speeds from which the machine could not brake in time. At 100 mm/s and
    // a 100, a 50 mm move followed by a 2 mm one leaves the forward pass at 100; the short move
    // can brake only from sqrt(2 * 100 * 2) = 20, so the junction drops to 20. The loop test
    // decrements after comparing, so index 0 is visited and the unsigned counter ends the loop
    // there.
    for (std::size_t k = run_.size(); k-- > 0;) {
      Segment& s = run_[k];
      s.exit = std::min(s.exit, v);
      s.entry = std::min(s.entry, std::sqrt(s.exit * s.exit + 2.0 * accel_ * s.length));
      v = s.entry;
    }
    for (const Segment& s : run_)
      seconds_.Add(SpeedProfileSeconds(s.length, s.speed, s.entry, s.exit, accel_));
    run_.clear();
  }

  // A move that takes time without going anywhere (G93 on the spot): the
  // machine stands for it.
  void AddStanding(double seconds) {
    Stop();
    seconds_.Add(seconds);
  }

  // Covers finished runs; moves still gathered are missing until Stop is called.
  double Seconds() const { return seconds_.Value(); }

 private:
  // Millimetres and mm/s. Add leaves entry and exit at 0 and Stop fills them in.
  struct Segment {
    double length, speed, entry, exit;
  };
  static inline const double kCornerCos = std::cos(kCornerStopDegrees * std::numbers::pi / 180.0);
  // In mm/s² and above 0, since the speed profile divides by it.
  double accel_;
  std::vector<Segment> run_;
  Point lastDirection_{};
  CompensatedSum seconds_;
};

// The sums run here, while the length and seconds inside `use` stay 0 until Finish copies the sums
// into them.
struct ToolSums {
  ToolUse use;
  CompensatedSum feedLength;
  CompensatedSum seconds;
};

}  // namespace

// The rounding loss of each addition is recovered from the larger operand and kept apart. Adding 1
// to 1e16 leaves the sum at 1e16, and (1e16 - 1e16) + 1 puts the lost 1 into the compensation.
// Reordering this arithmetic algebraically would reduce the correction to zero.
void CompensatedSum::Add(double term) {
  const double total = sum_ + term;
  if (std::fabs(sum_) >= std::fabs(term))
    compensation_ += (sum_ - total) + term;
  else
    compensation_ += (term - total) + sum_;
  sum_ = total;
}

// The first finite value sets both ends, so the initial zeros do not widen the range. Infinities
// and NaN are dropped.
void ValueRange::Take(double value) {
  if (!std::isfinite(value)) return;
  if (!seen) {
    seen = true;
    min = max = value;
    return;
  }
  min = std::min(min, value);
  max = std::max(max, value);
}

struct StatisticsSink::Impl {
  MachineRates rates;
  LineRange range;
  // Where the last move ended, in positionUnits rather than in the units of the result.
  Point position{};
  std::array<bool, 3> known{true, true, true};
  Units positionUnits = Units::Millimetres;
  bool unitsSet = false;
  ProgramStatistics result;
  // Axes that some counted move changed; Finish blanks the bounds of the rest.
  std::array<bool, 3> moved{};
  CompensatedSum rapidLength, feedLength, cutting, rapid, dwell;
  std::vector<ToolSums> tools;
  // Tool number to index in `tools`. Indexes stay valid when the vector grows, which pointers
  // would not.
  std::unordered_map<std::int32_t, std::size_t> toolRows;
  std::optional<AccelReckoning> accel;
  bool keepByLine = false;
  CompensatedSum running;
  std::vector<double> byLine;

  // Finds or creates a tool's row. The reference holds until another new tool is added, as that
  // may move the vector's storage.
  ToolSums& Tool(std::int32_t tool, std::int64_t line) {
    // Successive moves tend to share a tool, so the last row is tried before the map; the size
    // test covers the empty vector.
    if (lastRow < tools.size() && tools[lastRow].use.tool == tool) return tools[lastRow];
    const auto [row, added] = toolRows.try_emplace(tool, tools.size());
    if (added) tools.push_back({{tool, line, 0.0, 0.0}, {}, {}});
    lastRow = row->second;
    return tools[lastRow];
  }
  std::size_t lastRow = 0;

  // Books the same seconds to the kind of motion, to the tool and, when asked, to the line.
  void AddTime(CompensatedSum& part, const Move& move, double seconds) {
    part.Add(seconds);
    Tool(move.tool, move.line).seconds.Add(seconds);
    if (!keepByLine) return;
    const auto line = static_cast<std::size_t>(move.line);
    while (byLine.size() < line) byLine.push_back(running.Value());
    running.Add(seconds);
    // The first timed move of a line appends its element; a further one on the same line raises
    // it.
    if (byLine.size() == line)
      byLine.push_back(running.Value());
    else
      byLine.back() = running.Value();
  }

  void NoteUnread(std::int64_t line, const char* reason) {
    // One entry per line: a second problem on the line just noted keeps the first reason.
    if (!result.unread.empty() && result.unread.back().line == line) return;
    result.unread.push_back({line, reason});
  }

  void StopMachine() {
    if (accel) accel->Stop();
  }

  // Takes both ends and the arc's turning points, converted by factor to the result's units. The
  // start is taken just when the previous move did not already put it there, and axes whose
  // position is unknown are left out.
  void TakeBounds(const Point& start, const Move& move, const MovePath& path, double factor) {
    for (int k = 0; k < 3; ++k) {
      if (known[k] && !startInBounds) result.bounds[k].Take(start[k] * factor);
      if (!move.known[k]) continue;
      result.bounds[k].Take(move.end[k] * factor);
      if (move.end[k] != start[k] || !known[k]) moved[k] = true;
    }
    for (int e = 0; e < path.extremeCount; ++e) {
      const Extreme& extreme = path.extremes[e];
      result.bounds[extreme.axis].Take(extreme.value * factor);
      // A full circle ends where it began, so comparing its ends would show no motion; the turning
      // points mark the axis as moved.
      moved[extreme.axis] = true;
    }
    startInBounds = true;
  }
  // The position is in the bounds already: it ended the move before.
  bool startInBounds = false;

  // The seconds a feed move takes, or a negative number when it has no rate.
  static double FeedSeconds(const Move& move, double length) {
    // NaN fails this comparison as well as zero and negative feeds.
    if (!(move.feed > 0.0)) return -1.0;
    switch (move.feedMode) {
      case FeedMode::InverseTime:
        // In this mode F is the number of such moves per minute, so the length plays no part: F2
        // gives 30 s.
        return 60.0 / move.feed;
      case FeedMode::PerRevolution:
        if (!(move.spindle > 0.0)) return -1.0;
        // Feed per turn times turns per minute: 0.2 at 1000 rpm is 200 per minute, so a length of
        // 100 takes 30 s. Length and feed share the move's units, which cancel.
        return length / (move.feed * move.spindle) * 60.0;
      case FeedMode::PerMinute:
        break;
    }
    return length / move.feed * 60.0;
  }

  void Travel(const Point& start, const Move& move, double factor) {
    const bool directions = accel.has_value();
    const MovePath path = move.kind == MoveKind::Arc ? ArcPath(start, move, directions)
                                                     : StraightPath(start, move.end, directions);
    // A number beyond any machine's travel (or a digit run no double holds).
    if (!std::isfinite(path.length)) {
      NoteUnread(move.line, "координата вне диапазона: ход не измерен");
      StopMachine();
      return;
    }
    // Reached after the finiteness check, so an unmeasurable move touches neither bounds nor sums.
    TakeBounds(start, move, path, factor);
    if (move.kind == MoveKind::Feed || move.kind == MoveKind::Arc)
      Cut(move, path, factor);
    else
      Rapid(move, path, factor);
  }

  void Rapid(const Move& move, const MovePath& path, double factor) {
    const double lengthMm = ToMm(path.length, move.units);
    rapidLength.Add(path.length * factor);
    // The rapid rate is in millimetres whatever the program's units, hence the converted length.
    // The constructor has made sure the divisor is above 0.
    AddTime(rapid, move, lengthMm / rates.rapidMmPerMin * 60.0);
    if (accel) accel->Add(lengthMm, rates.rapidMmPerMin / 60.0, path.startDirection, path.endDirection, 0.0);
  }

  void Cut(const Move& move, const MovePath& path, double factor) {
    // Length is booked before the rate is checked, so a cut with no feed still counts in the
    // distance though its time is unknown.
    feedLength.Add(path.length * factor);
    Tool(move.tool, move.line).feedLength.Add(path.length * factor);
    // An inverse-time F is not a length and must not be converted between inches and millimetres.
    result.feed.Take(move.feedMode == FeedMode::InverseTime ? move.feed : move.feed * factor);
    if (move.spindle > 0.0) result.spindle.Take(move.spindle);
    const double seconds = FeedSeconds(move, path.length);
    // An infinite feed would give a finite time of 0, so the feed is tested on its own.
    if (!std::isfinite(seconds) || !std::isfinite(move.feed) || seconds < 0.0) {
      NoteUnread(move.line, seconds < 0.0 ? "подача не задана: время хода неизвестно"
                                          : "подача вне диапазона: время хода неизвестно");
      StopMachine();
      return;
    }
    AddTime(cutting, move, seconds);
    if (!accel || !(seconds > 0.0)) return;
    // Dividing the length by the time gives the speed in mm/s for all feed modes alike: 10 mm at
    // F600 takes 1 s, so 10 mm/s.
    const double lengthMm = ToMm(path.length, move.units);
    if (lengthMm > 0.0)
      accel->Add(lengthMm, lengthMm / seconds, path.startDirection, path.endDirection,
                 ToMm(path.radius, move.units));
    else
      accel->AddStanding(seconds);
  }

  // An axis unknown before and after the move stays where it was.
  Point Settled(Point start, const Move& move) const {
    // Setting the start equal to the end makes the difference 0, so such an axis adds nothing to
    // the length.
    for (int k = 0; k < 3; ++k)
      if (!known[k] && !move.known[k]) start[k] = move.end[k];
    return start;
  }

  // Whether the move starts or ends where the text does not tell.
  bool FromOrToUnknown(const Move& move) const {
    for (int k = 0; k < 3; ++k)
      if (known[k] != move.known[k]) return true;
    return false;
  }

  void Count(const Point& start, const Move& move) {
    // The first move counted fixes the units of the result, whatever its kind; later ones are
    // converted to them.
    if (!unitsSet) {
      unitsSet = true;
      result.units = move.units;
    } else if (move.units != result.units) {
      result.unitsSwitch = true;
    }
    const double factor = UnitFactor(move.units, result.units);
    switch (move.kind) {
      case MoveKind::Rapid:
      case MoveKind::Feed:
      case MoveKind::Arc:
      case MoveKind::ReferenceReturn:
        // An axis known at just one end leaves the length undefined. A reference return needs all
        // three axes known beforehand; one that passes is reckoned as a rapid.
        if (FromOrToUnknown(move) ||
            (move.kind == MoveKind::ReferenceReturn && !(known[0] && known[1] && known[2]))) {
          ++result.uncountedMoves;
          StopMachine();
          // The empty path brings no turning points, but the ends that are known still widen the
          // bounds.
          TakeBounds(start, move, MovePath{}, factor);
          return;
        }
        Travel(Settled(start, move), move, factor);
        return;
      case MoveKind::Dwell:
        StopMachine();
        if (!std::isfinite(move.seconds)) {
          NoteUnread(move.line, "выдержка вне диапазона");
          return;
        }
        // A negative dwell counts as 0 so that it cannot take time off the total.
        AddTime(dwell, move, std::max(0.0, move.seconds));
        return;
      case MoveKind::ToolChange:
        StopMachine();
        ++result.toolChanges;
        result.toolsInOrder.push_back(move.tool);
        Tool(move.tool, move.line);
        AddTime(toolChange, move, rates.toolChangeSeconds);
        return;
      // Setting the origin moves nothing and leaves the run unbroken; OnMove takes over the new
      // coordinates.
      case MoveKind::OriginSet:
        return;
    }
  }

  CompensatedSum toolChange;
};

StatisticsSink::StatisticsSink(const MachineRates& rates, LineRange range) : impl_(new Impl) {
  impl_->rates = rates;
  impl_->range = range;
  // The rapid rate is a divisor, so zero, negative or NaN falls back to the default. The
  // acceleration reckoning below exists just for a positive, finite value.
  if (!(impl_->rates.rapidMmPerMin > 0.0)) impl_->rates.rapidMmPerMin = MachineRates{}.rapidMmPerMin;
  impl_->rates.toolChangeSeconds = std::max(0.0, impl_->rates.toolChangeSeconds);
  if (rates.accelMmPerS2 > 0.0 && std::isfinite(rates.accelMmPerS2)) impl_->accel.emplace(rates.accelMmPerS2);
}

StatisticsSink::~StatisticsSink() { delete impl_; }

// Call it before the first move: time booked earlier is not in the running total and would be
// missing from the later lines.
void StatisticsSink::KeepTimeByLine() { impl_->keepByLine = true; }

void StatisticsSink::OnMove(const Move& move) {
  Impl& s = *impl_;
  if (move.line > s.range.last) return;
  Point start = s.position;
  // The start is brought into the move's units so that both ends can be subtracted: 25.4 mm before
  // an inch move becomes 1.
  if (s.positionUnits != move.units)
    for (double& value : start) value *= UnitFactor(s.positionUnits, move.units);
  // Counting comes before the state is updated, because it compares the axes known before the move
  // with those known after it.
  if (move.line >= s.range.first) s.Count(start, move);
  if (move.kind == MoveKind::Dwell || move.kind == MoveKind::ToolChange) return;
  // After these moves the position was not taken into the bounds, so the next counted move has to
  // add its own start.
  if (move.line < s.range.first || move.kind == MoveKind::OriginSet) s.startInBounds = false;
  s.position = move.end;
  s.known = move.known;
  s.positionUnits = move.units;
}

void StatisticsSink::OnUnread(const UnreadLine& line) {
  if (line.line < impl_->range.first || line.line > impl_->range.last) return;
  // Makes sure the last entry belongs to this line, so the assignment below replaces that entry,
  // with any reason noted earlier, and no other line's.
  impl_->NoteUnread(line.line, "");
  impl_->result.unread.back() = line;
}

ProgramStatistics StatisticsSink::Finish(Units units) {
  Impl& s = *impl_;
  // Works on a copy; the running sums stay in the sink.
  ProgramStatistics result = s.result;
  if (!s.unitsSet) result.units = units;
  for (int k = 0; k < 3; ++k)
    if (!s.moved[k]) result.bounds[k] = {};
  result.rapidLength = s.rapidLength.Value();
  result.feedLength = s.feedLength.Value();
  result.cuttingSeconds = s.cutting.Value();
  result.rapidSeconds = s.rapid.Value();
  result.dwellSeconds = s.dwell.Value();
  result.toolChangeSeconds = s.toolChange.Value();
  if (s.accel) {
    // The last run is still open and its time would be missing without this stop. Dwells and tool
    // changes do not pass through this reckoning, so they are added to it here.
    s.accel->Stop();
    result.accelSeconds = s.accel->Seconds() + result.dwellSeconds + result.toolChangeSeconds;
  }
  result.perTool.clear();
  for (const ToolSums& tool : s.tools) {
    ToolUse use = tool.use;
    use.feedLength = tool.feedLength.Value();
    use.seconds = tool.seconds.Value();
    result.perTool.push_back(use);
  }
  return result;
}

// Hands the vector over and pads it with the final total, for trailing lines that took no time.
std::vector<double> StatisticsSink::TakeTimeByLine(std::int64_t lines) {
  std::vector<double> byLine = std::move(impl_->byLine);
  while (static_cast<std::int64_t>(byLine.size()) < lines) byLine.push_back(impl_->running.Value());
  return byLine;
}

namespace {

// Plain ASCII ranges: Cyrillic bytes of Windows-1251 do not make a line a block.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Lines and blocks in range, fed in pieces; a final CR LF ends the last line
// and starts none. A block is a line with a letter outside its comments.
class LineCounter {
 public:
  explicit LineCounter(LineRange range) : range_(range) {}

  // How much of the piece lies before the end of the range's last line.
  std::size_t Feed(std::string_view piece) {
    // All state lives in members, so a piece may end anywhere, even between CR and LF. Once the
    // range has ended nothing more is accepted.
    if (done_) return 0;
    const char* const begin = piece.data();
    const char* const end = begin + piece.size();
    for (const char* p = begin; p < end; ++p) {
      const char c = *p;
      // A line ends at CR followed by LF. After a lone CR the character is handled as part of the
      // same line.
      if (cr_) {
        cr_ = false;
        if (c == '\n') {
          EndLine();
          // The LF is included, so the reader receives the last line complete.
          if (done_) return static_cast<std::size_t>(p + 1 - begin);
          continue;
        }
      }
      started_ = true;
      if (c == '\r') {
        cr_ = true;
      } else if (word_ || semicolon_) {
        // Nothing more to learn on this line but where it ends.
        const void* next = std::memchr(p, '\r', static_cast<std::size_t>(end - p));
        // Steps to just before the CR so that the loop's increment lands on it, or to the last
        // character when the piece holds none.
        p = next == nullptr ? end - 1 : static_cast<const char*>(next) - 1;
      } else if (paren_) {
        paren_ = c != ')';
      } else if (c == '(') {
        paren_ = true;
      } else if (c == ';') {
        semicolon_ = true;
      } else if (IsLetter(c)) {
        word_ = true;
      }
    }
    return piece.size();
  }

  void Finish() {
    // Counts a last line that has no CR LF. After a final CR LF started_ is false and no empty
    // line is added.
    if (!done_ && started_) EndLine();
  }

  std::int64_t lines = 0;
  std::int64_t blocks = 0;

 private:
  // line_ is still the index of the line being closed here. "G0 X1" and "(note)", each ended by CR
  // LF, give 2 lines and 1 block.
  void EndLine() {
    if (line_ >= range_.first) {
      ++lines;
      blocks += word_ ? 1 : 0;
    }
    done_ = line_ >= range_.last;
    ++line_;
    word_ = paren_ = semicolon_ = started_ = false;
  }

  LineRange range_;
  std::int64_t line_ = 0;
  bool word_ = false, paren_ = false, semicolon_ = false, started_ = false, cr_ = false, done_ = false;
};

}  // namespace

struct StatisticsReader::Impl {
  Impl(const ControlDialect& dialect, const MachineRates& rates, LineRange range)
      : counter(range), sink(rates, range), reader(dialect, sink) {}
  LineCounter counter;
  // Declared before the reader, which is constructed from it; members are built in declaration
  // order.
  StatisticsSink sink;
  MoveReader reader;
};

StatisticsReader::StatisticsReader(const ControlDialect& dialect, const MachineRates& rates, LineRange range)
    : impl_(new Impl(dialect, rates, range)) {}

StatisticsReader::~StatisticsReader() { delete impl_; }

void StatisticsReader::Feed(std::string_view piece) {
  // The counter goes first: its result cuts the piece at the end of the range, and the reader gets
  // just that part.
  impl_->reader.Feed(piece.substr(0, impl_->counter.Feed(piece)));
}

ProgramStatistics StatisticsReader::Finish() {
  impl_->counter.Finish();
  // The reader finishes before the sink, so that moves it delivers from the last line still reach
  // the totals.
  impl_->reader.Finish();
  ProgramStatistics result = impl_->sink.Finish(impl_->reader.State().units);
  result.lines = impl_->counter.lines;
  result.blocks = impl_->counter.blocks;
  return result;
}

ProgramStatistics ReadStatistics(std::string_view text, const ControlDialect& dialect,
                                 const MachineRates& rates, LineRange range) {
  StatisticsReader reader(dialect, rates, range);
  reader.Feed(text);
  return reader.Finish();
}

std::vector<double> ReadTimeByLine(std::string_view text, const ControlDialect& dialect,
                                   const MachineRates& rates) {
  // A first pass over the whole text gives the line count, so the result can be padded to one
  // element per line.
  LineCounter count({});
  count.Feed(text);
  count.Finish();
  StatisticsSink sink(rates);
  sink.KeepTimeByLine();
  MoveReader reader(dialect, sink);
  reader.Feed(text);
  reader.Finish();
  sink.Finish(reader.State().units);
  return sink.TakeTimeByLine(count.lines);
}

}  // namespace stankopis::core
