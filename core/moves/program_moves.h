#pragma once
// What a program makes the machine do, read once as a control reads it under
// a dialect: the moves, each with its line and its end point in program
// coordinates. The viewer, the check before sending, the restart block and the
// statistics all read these moves; what cannot be followed without running
// the program (parameters, expressions, loops, subprogram calls, unknown
// cycles) is named by line and never guessed.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace stankopis::core {

enum class DistanceMode : unsigned char { Incremental, Absolute };  // G91, G90
enum class ArcCentreMode : unsigned char { Relative, Absolute };    // G91.1, G90.1

// How the user's control reads what a program leaves unsaid.
struct ControlDialect {
  // The distance mode of a program before (or without) a G90/G91 word.
  DistanceMode defaultMode = DistanceMode::Incremental;
  ArcCentreMode arcCentres = ArcCentreMode::Relative;
  // The address letters that scaling divides, upper case.
  std::string scaledLetters = "XYZIJKR";

  bool operator==(const ControlDialect&) const = default;
};

enum class MoveKind : unsigned char {
  Rapid,            // G0
  Feed,             // G1 (and the feed moves of a cycle)
  Arc,              // G2/G3
  Dwell,            // G4, a cycle's P
  ToolChange,       // M6 (T selects; M6 changes)
  ReferenceReturn,  // G28/G30/G53: the end point is known only where given
  OriginSet,        // G92 and its cancels: the position is renamed, nothing moves
};
enum class Plane : unsigned char { XY, ZX, YZ };                                // G17, G18, G19
enum class FeedMode : unsigned char { PerMinute, InverseTime, PerRevolution };  // G94, G93, G95
enum class Units : unsigned char { Millimetres, Inches };                       // G21, G20

struct Move {
  MoveKind kind = MoveKind::Rapid;
  std::int64_t line = 0;  // from 0, lines ended by CR LF
  // Program coordinates after the move, in the program's units. After a
  // reference return an axis the text does not place is unknown.
  std::array<double, 3> end{};
  std::array<bool, 3> known{true, true, true};
  // Arcs: the plane, the centre in program coordinates, the direction and
  // the number of whole extra turns (P - 1); a helix rises along the
  // plane's normal to end. The centre's normal coordinate is the start's. An
  // arc from a start not known in its plane has no known centre either
  // (unless G90.1 gave it).
  Plane plane = Plane::XY;
  bool clockwise = false;
  std::array<double, 3> centre{};
  std::int32_t extraTurns = 0;
  // The modes the move runs under.
  FeedMode feedMode = FeedMode::PerMinute;
  Units units = Units::Millimetres;
  double feed = 0.0;      // F as written
  double spindle = 0.0;   // S as written
  double seconds = 0.0;   // a dwell's length
  std::int32_t tool = 0;  // the tool in the spindle (ToolChange: the new one)
};

// What kind of thing a line holds that the reading cannot follow.
enum class UnreadKind : unsigned char {
  Expression,  // parameters and expressions: #1, [#1+2], #<name>
  Flow,        // o-word control flow, WHILE, GOTO, IF
  Call,        // subprogram and macro calls: M98, M99, G65, G66
  Code,        // codes the reading does not follow: G71, G38.2, G87, G68 …, U/V/W
  Block,       // what a control would refuse: a word without a number, an arc or cycle its words do not make
};

// A line the reading could not follow, and why (UTF-8, Russian).
struct UnreadLine {
  std::int64_t line = 0;  // from 0
  std::string reason;
  UnreadKind kind = UnreadKind::Block;
};

// The modal state between lines: what the restart block restores and what a
// reading of a selection starts from.
struct ModalState {
  DistanceMode distance = DistanceMode::Incremental;
  bool distanceWritten = false;  // a G90/G91 has been read
  // A G17/G18/G19, a G20/G21 and a G0 to G3 (or a cycle) have been read: the
  // restart block restores only what the program set.
  bool planeWritten = false;
  bool unitsWritten = false;
  bool motionWritten = false;
  ArcCentreMode arcCentres = ArcCentreMode::Relative;
  Plane plane = Plane::XY;
  Units units = Units::Millimetres;
  FeedMode feedMode = FeedMode::PerMinute;
  int motion = 0;  // 0..3, 80 after G80, or the cycle's code (73, 81..89)
  double feed = 0.0;
  double spindle = 0.0;
  int spindleTurn = 5;  // M3, M4, M5
  std::int32_t tool = 0;
  std::array<double, 3> position{};  // program coordinates
  std::array<bool, 3> known{true, true, true};
  std::int32_t selectedTool = 0;  // the last T, which the next M6 puts in the spindle
  bool cycleReturnToR = false;    // G99; G98 (the start level) otherwise
  int workSystem = 0;             // 540 for G54 … 593 for G59.3; 0 before any
};

// Whoever takes the moves as they are read.
class MoveSink {
 public:
  virtual ~MoveSink() = default;
  virtual void OnMove(const Move& move) = 0;
  virtual void OnUnread(const UnreadLine& line) = 0;
  // False for a sink that looks only at the lines not read: the reading
  // then builds no move for it, and follows the program all the same.
  virtual bool TakesMoves() const { return true; }
};

// Reads a program fed in pieces of any size (cut anywhere, CR LF included),
// linear in its length. Every move goes to the sink in order. Lines end at
// CR LF, as in the source pane's text (a lone CR or LF is an ordinary
// character). Before any G90/G91 the dialect's mode holds; before any G20/G21
// millimetres; the program starts at program zero with every axis known.
// An unread line loses the axes it names (every axis after flow, calls or a
// change of work system); its modes still hold.
class MoveReader {
 public:
  MoveReader(const ControlDialect& dialect, MoveSink& sink);
  ~MoveReader();
  MoveReader(const MoveReader&) = delete;
  MoveReader& operator=(const MoveReader&) = delete;

  void Feed(std::string_view piece);
  // Reads the line behind the last CR LF.
  void Finish();
  // The state after the whole lines read so far.
  const ModalState& State() const;
  // Whether any line so far held G90 or G91.
  bool SawDistanceWord() const;

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace stankopis::core
