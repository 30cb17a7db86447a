/*
 * Reads a program line by line and reports the moves a control would make of it. Pieces of text
 * are joined into lines, the words of a line are collected without effect, then the modes are
 * applied, and then tool change, dwell and motion are carried out against the kept position.
 * Because of that order a mode word counts for its whole line wherever it stands. A line that
 * cannot be followed is reported with a reason, and the axes it may have moved are marked unknown
 * until a later line settles them. Drilling cycles are expanded into single moves.
 */
#include "core/moves/program_moves.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/text/characters.h"
#include "core/text/number_text.h"
#include "core/text/program_comments.h"
#include "core/text/program_words.h"

namespace stankopis::core {

namespace {

// Indexes into the position, known and offset arrays and into kAxisLetters.
constexpr int kX = 0, kY = 1, kZ = 2;
constexpr double kMillimetresPerInch = 25.4;
// A line that would expand into more moves than this (repeats, pecks) is
// named instead: the reading stays linear in the text's length.
constexpr long kMostMovesOfALine = 10000;

// Why a line is not followed (UTF-8).
struct Reason {
  UnreadKind kind;
  const char* text;
};
// The reasons travel as pointers, and Refuse compares one of them by address, so each must stay
// one named object.
constexpr Reason kParameterReason{UnreadKind::Expression,
                                  "параметр или выражение: значение известно только при работе программы"};
constexpr Reason kFlowReason{UnreadKind::Flow,
                             "ход программы (o-слово, WHILE, GOTO, IF) не читается: положение неизвестно"};
constexpr Reason kCallReason{UnreadKind::Call,
                             "вызов подпрограммы (M98, M99, G65, G66) не читается: положение неизвестно"};
constexpr Reason kUvwReason{UnreadKind::Code, "слова U, V, W не читаются"};
constexpr Reason kNoNumberReason{UnreadKind::Block, "слово без числа"};
constexpr Reason kUnknownWordReason{UnreadKind::Block, "неизвестное слово"};
constexpr Reason kForeignCharacterReason{UnreadKind::Block, "знак вне комментария, которого нет в G-коде"};
constexpr Reason kNoCentreReason{UnreadKind::Block, "дуга без центра: нет I, J, K или R"};
constexpr Reason kRadiusClosedReason{UnreadKind::Block, "дуга по R кончается в своём начале"};
constexpr Reason kRadiusShortReason{UnreadKind::Block, "радиус R меньше половины хорды"};
constexpr Reason kTurnsReason{UnreadKind::Block, "P дуги: целое число от 1"};
constexpr Reason kCycleLevelsReason{UnreadKind::Block, "цикл без Z или R"};
constexpr Reason kCyclePlaneReason{UnreadKind::Code, "цикл сверления в плоскости G18/G19 не читается"};
constexpr Reason kCyclePeckReason{UnreadKind::Block, "Q цикла должно быть больше 0"};
constexpr Reason kCycleRepeatsReason{UnreadKind::Block, "повторы цикла (L, K): целое число от 0"};
constexpr Reason kCycleTooLongReason{UnreadKind::Block, "цикл дал бы больше 10000 движений"};
constexpr Reason kNoMotionReason{UnreadKind::Block, "оси без движения (после G80)"};
constexpr Reason kTransformReason{
    UnreadKind::Code,
    "оси под поворотом, масштабом, отражением или в полярных координатах (G68, G51, G51.1, G16) не читаются"};
// Stands for "the code G… is not read", written with the code.
constexpr Reason kUnknownCodeReason{UnreadKind::Code, "код G не читается"};

// Takes capital letters: 'A' is bit 0 and 'X' bit 23, and all 26 fit in the 32-bit mask.
constexpr std::uint32_t Bit(char letter) { return 1u << (letter - 'A'); }
constexpr std::uint32_t kAxisBits = Bit('X') | Bit('Y') | Bit('Z');
constexpr std::uint32_t kUvwBits = Bit('U') | Bit('V') | Bit('W');

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Clearing 0x20 turns 'x' (0x78) into 'X' (0x58). It would spoil characters that are not letters,
// so test with IsLetter first.
char Upper(char c) { return static_cast<char>(c & ~0x20); }

// The G codes read, as the whole code times ten plus its tenth (G90.1 is 901).
enum GCode : int {
  kRapid = 0,
  kFeed = 10,
  kClockwise = 20,
  kCounterClockwise = 30,
  kDwell = 40,
  kPlaneXY = 170,
  kPlaneZX = 180,
  kPlaneYZ = 190,
  kInches = 200,
  kMillimetres = 210,
  kHome = 280,
  kSecondHome = 300,
  kMachine = 530,
  kCycleOff = 800,
  kAbsolute = 900,
  kArcAbsolute = 901,
  kIncremental = 910,
  kArcRelative = 911,
  kOriginSet = 920,
  kOriginCancel = 921,
  kOriginReset = 922,
  kInverseTime = 930,
  kPerMinute = 940,
  kPerRevolution = 950,
  kReturnInitial = 980,
  kReturnR = 990,
};

// Modal transforms of the axis words: polar (G16), scaled (G51), mirrored
// (G51.1), rotated (G68). While one holds, what the axis words mean is not read.
enum Transform : unsigned { kPolar = 1, kScaled = 2, kMirrored = 4, kRotated = 8 };

bool IsCycle(int motion) { return motion == 73 || (motion >= 81 && motion <= 89); }

// Codes that change nothing in program coordinates: cutter and length
// compensation, work offsets selected, path and spindle speed control,
// lathe radius/diameter display.
bool IsIgnoredCode(int code10) {
  // Written times ten like the enum: 70 and 80 are G7 and G8, while G80 is 800.
  switch (code10) {
    case 70:
    case 80:
    case 400:
    case 410:
    case 411:
    case 420:
    case 421:
    case 430:
    case 431:
    case 440:
    case 490:
    case 610:
    case 611:
    case 640:
    case 960:
    case 970:
      return true;
    default:
      return false;
  }
}

// The words of one line outside comments: values by letter, G and M codes by
// what they set.
struct LineWords {
  // Not initialised: an entry has meaning once its bit in seen is set. An axis word with a
  // parameter sets the bit without a value, but its line is refused before the value is read.
  std::array<double, 26> value;
  std::uint32_t seen = 0;
  // In these fields -1 means that the line has no such word. Of two words of one group the later
  // overwrites the earlier.
  int motion = -1;
  int plane = -1;
  int units = -1;
  int distance = -1;
  int arcDistance = -1;
  int feedMode = -1;
  int retract = -1;
  int nonModal = -1;  // 280, 300, 920, 921, 922
  int workSystem = -1;
  unsigned transformsOn = 0, transformsOff = 0;
  bool dwell = false;
  bool machine = false;
  bool toolChange = false;
  // 3, 4 or 5, as in M3, M4 and M5.
  int spindleTurn = -1;
  const Reason* reason = nullptr;
  int unknownCode = -1;  // a G code the reading does not know, for its reason
  // Set for calls and program flow, after which the tool may be anywhere: all three axes become
  // unknown, not just those named.
  bool positionLost = false;

  bool Has(char letter) const { return (seen & Bit(letter)) != 0; }
  double Value(char letter) const { return value[static_cast<std::size_t>(letter - 'A')]; }
  void Refuse(const Reason* why) {
    // The first reason found on the line is the one reported.
    if (reason == nullptr) reason = why;
  }
};

bool IsFlowKeyword(std::string_view word) {
  static constexpr std::string_view kWords[] = {
      "SUB", "ENDSUB", "CALL", "RETURN", "WHILE", "ENDWHILE", "DO",   "REPEAT", "ENDREPEAT",
      "IF",  "ELSEIF", "ELSE", "ENDIF",  "BREAK", "CONTINUE", "GOTO", "END",    "THEN"};
  // The list is in capitals and the word is raised letter by letter, so "while" matches too.
  for (const std::string_view k : kWords)
    if (k.size() == word.size() &&
        std::equal(k.begin(), k.end(), word.begin(), [](char a, char b) { return a == Upper(b); }))
      return true;
  return false;
}

// The run of a word's number: digits and at most one point behind an
// optional sign; and, found in the same walk, the value ReadShortNumber
// gives for it where it reads it (shortValue), else TextValue is to.
struct NumberRun {
  std::size_t from = 0, to = 0;
  bool digit = false;
  bool point = false;
  bool shortValue = false;
  double value = 0.0;
};

// Inlined: every word of every line is read by it.
[[gnu::always_inline]] inline NumberRun ReadRun(std::string_view line, std::size_t q) {
  NumberRun run;
  run.from = q;
  const char* const data = line.data();
  const std::size_t n = line.size();
  const bool negative = q < n && data[q] == '-';
  if (q < n && (data[q] == '-' || data[q] == '+')) ++q;
  const std::size_t wholeFrom = q;
  while (q < n && data[q] == '0') ++q;
  const std::size_t significantFrom = q;
  std::uint64_t m = 0;
  // Stored unsigned, a character below '0' becomes a huge number, so the single test against 10
  // rejects both sides of the digits.
  unsigned digit;
  while (q < n && (digit = static_cast<unsigned char>(data[q]) - '0') < 10) m = m * 10 + digit, ++q;
  const std::size_t wholeDigits = q - significantFrom;
  run.digit = q > wholeFrom;
  std::size_t decimals = 0, leadingZeros = 0;
  if (q < n && data[q] == '.') {
    run.point = true;
    const std::size_t fractionFrom = ++q;
    // Zeros at the front of the fraction of a number below 1 are not significant.
    if (wholeDigits == 0)
      while (q < n && data[q] == '0') ++q;
    leadingZeros = q - fractionFrom;
    while (q < n && (digit = static_cast<unsigned char>(data[q]) - '0') < 10) m = m * 10 + digit, ++q;
    decimals = q - fractionFrom;
    run.digit = run.digit || decimals > 0;
  }
  run.to = q;
  // Up to 15 significant digits and powers of ten up to 10^22 are exact in a double, so the one
  // division rounds once. In "-0.0125" m is 125 and decimals is 4, which makes 3 significant
  // digits, and 125 / 10000 gives 0.0125. With a very long run m may have wrapped, but then it is
  // not used.
  if (wholeDigits + decimals - leadingZeros <= 15 && decimals <= 22) {
    const double value = static_cast<double>(static_cast<std::int64_t>(m)) / kShortPowersOfTen[decimals];
    run.shortValue = true;
    run.value = negative && run.digit ? -value : value;
  }
  return run;
}

double RunValue(std::string_view line, const NumberRun& run) {
  return run.shortValue ? run.value : TextValue(line.substr(run.from, run.to - run.from));
}

// A G code from its run: whole * 10 + tenth, or -1 for a code with more
// than a tenth, a sign or no digit.
int GCodeOf(std::string_view line, const NumberRun& run) {
  int code = 0;
  std::size_t q = run.from;
  if (q < run.to && (line[q] == '-' || line[q] == '+')) return -1;
  // The cap ends a long run of digits before code could overflow an int.
  for (; q < run.to && IsDigit(line[q]); ++q)
    if ((code = code * 10 + (line[q] - '0')) > 100000) return -1;
  code *= 10;
  if (q < run.to && line[q] == '.') {
    ++q;
    // "59.3" gives 593. "54.10" gives 541, since zeros may follow the tenth, and "1.25" gives -1.
    if (q < run.to) code += line[q++] - '0';
    for (; q < run.to; ++q)
      if (line[q] != '0') return -1;
  }
  return code;
}

void ApplyG(int code10, LineWords& w) {
  switch (code10) {
    case kRapid:
    case kFeed:
    case kClockwise:
    case kCounterClockwise:
    case kCycleOff:
      w.motion = code10 / 10;
      return;
    case 730:
    case 810:
    case 820:
    case 830:
    case 840:
    case 850:
    case 860:
    case 880:
    case 890:
      // Stored as the plain code, the form IsCycle tests: 810 becomes 81. G87 is left to the
      // default branch, which refuses it.
      w.motion = code10 / 10;
      return;
    case kPlaneXY:
    case kPlaneZX:
    case kPlaneYZ:
      w.plane = code10;
      return;
    case kInches:
    case kMillimetres:
      w.units = code10;
      return;
    case kAbsolute:
    case kIncremental:
      w.distance = code10;
      return;
    case kArcAbsolute:
    case kArcRelative:
      w.arcDistance = code10;
      return;
    case kInverseTime:
    case kPerMinute:
    case kPerRevolution:
      w.feedMode = code10;
      return;
    case kReturnInitial:
    case kReturnR:
      w.retract = code10;
      return;
    case kDwell:
      w.dwell = true;
      return;
    case kMachine:
      w.machine = true;
      return;
    case kHome:
    case kSecondHome:
    case kOriginSet:
    case kOriginCancel:
    case kOriginReset:
      w.nonModal = code10;
      return;
    case 540:
    case 550:
    case 560:
    case 570:
    case 580:
    case 590:
    case 591:
    case 592:
    case 593:
      w.workSystem = code10;
      return;
    case 150:
      // On and off are gathered apart. ApplyModes clears first and sets second, so with both on
      // one line the transform holds.
      w.transformsOff |= kPolar;
      return;
    case 160:
      w.transformsOn |= kPolar;
      return;
    case 500:
      w.transformsOff |= kScaled;
      return;
    case 510:
      w.transformsOn |= kScaled;
      return;
    case 501:
      w.transformsOff |= kMirrored;
      return;
    case 511:
      w.transformsOn |= kMirrored;
      return;
    case 680:
      w.transformsOn |= kRotated;
      return;
    case 690:
      w.transformsOff |= kRotated;
      return;
    case 650:
    case 660:
      w.Refuse(&kCallReason);
      w.positionLost = true;
      return;
    default:
      if (IsIgnoredCode(code10)) return;
      // Set while no reason is held yet, so the code named in the message belongs to the reason
      // that is kept.
      if (w.reason == nullptr) w.unknownCode = code10;
      w.Refuse(&kUnknownCodeReason);
  }
}

void ApplyM(int code, LineWords& w) {
  switch (code) {
    case 3:
    case 4:
    case 5:
      w.spindleTurn = code;
      return;
    case 6:
      w.toolChange = true;
      return;
    case 98:
    case 99:
      w.Refuse(&kCallReason);
      w.positionLost = true;
      return;
    default:
      // Other M codes have no effect on the reading, which also goes on past M2 and M30.
      return;
  }
}

// One past the "]" that closes the "[" at p (nesting counted), or the line's end.
std::size_t BracketEnd(std::string_view line, std::size_t p) {
  int depth = 0;
  for (; p < line.size(); ++p) {
    if (line[p] == '[') {
      ++depth;
    } else if (line[p] == ']' && --depth == 0) {
      return p + 1;
    }
  }
  return p;
}

std::size_t SkipBlanks(std::string_view line, std::size_t q) {
  while (q < line.size() && line[q] == ' ') ++q;
  return q;
}

// A letter at p followed by more letters: a keyword (WHILE, o-word verbs).
std::size_t ReadKeyword(std::string_view line, std::size_t p, LineWords& w) {
  std::size_t q = p;
  while (q < line.size() && IsLetter(line[q])) ++q;
  if (IsFlowKeyword(line.substr(p, q - p))) {
    w.Refuse(&kFlowReason);
    w.positionLost = true;
  } else {
    w.Refuse(&kUnknownWordReason);
  }
  return q;
}

// The O word: a program number, or the label of o-word control flow.
std::size_t ReadOWord(std::string_view line, std::size_t p, LineWords& w) {
  // "O100" is simply passed. In "o100 sub" the number is passed here, and ReadKeyword then meets
  // "sub" and refuses the line.
  std::size_t q = SkipBlanks(line, p + 1);
  if (q < line.size() && (line[q] == '<' || line[q] == '#' || line[q] == '[')) {
    w.Refuse(&kFlowReason);
    w.positionLost = true;
    // A named or computed label takes the rest of the line with it.
    return line.size();
  }
  while (q < line.size() && IsDigit(line[q])) ++q;
  return q;
}

// The word whose letter is at p; returns one past it.
std::size_t ReadWord(std::string_view line, std::size_t p, LineWords& w) {
  const char letter = Upper(line[p]);
  if (p + 1 < line.size() && IsLetter(line[p + 1])) return ReadKeyword(line, p, w);
  if (letter == 'O') return ReadOWord(line, p, w);
  std::size_t q = SkipBlanks(line, p + 1);
  // Looks behind the sign without moving q, because ReadRun has to read the sign itself.
  std::size_t signAt = q;
  if (signAt < line.size() && (line[signAt] == '-' || line[signAt] == '+')) ++signAt;
  if (signAt < line.size() && (line[signAt] == '#' || line[signAt] == '[')) {
    w.Refuse(&kParameterReason);
    // The axis bit is set without a value so that LoseAxes knows which axes went to an unknown
    // place. Other letters set no bit, so F, S and T keep their earlier values.
    w.seen |= Bit(letter) & (kAxisBits | kUvwBits);
    // Stops at the "#" or "[", which ReadWords then passes over.
    return signAt;
  }
  const NumberRun run = ReadRun(line, q);
  if (!run.digit) {
    // A bare N is let through. The return below moves on by at least one character, or the loop in
    // ReadWords would never end.
    if (letter != 'N') w.Refuse(&kNoNumberReason);
    return run.to > p + 1 ? run.to : p + 1;
  }
  if (letter == 'G') {
    ApplyG(GCodeOf(line, run), w);
  } else if (letter == 'M') {
    const int code = GCodeOf(line, run);
    // An M code with a tenth, or one GCodeOf cannot read, becomes -1 and is ignored by ApplyM; M98
    // is 980 here and then 98.
    ApplyM(code % 10 == 0 ? code / 10 : -1, w);
  } else if (letter != 'N') {
    // A letter that comes twice on a line keeps its later value.
    w.value[static_cast<std::size_t>(letter - 'A')] = RunValue(line, run);
    w.seen |= Bit(letter);
  }
  return run.to;
}

// A word behind a comma (the corner words ",R" and ",C") rounds or bevels a
// corner between two moves whose end points it leaves as they are.
std::size_t SkipCommaWord(std::string_view line, std::size_t p) {
  std::size_t q = SkipBlanks(line, p + 1);
  // The number is read and dropped, so the R in "X10,R2" is not taken for an arc radius or a cycle
  // level.
  if (q < line.size() && IsLetter(line[q])) q = ReadRun(line, SkipBlanks(line, q + 1)).to;
  return q;
}

void ReadWords(std::string_view line, LineWords& w) {
  for (std::size_t p = 0; p < line.size();) {
    const char c = line[p];
    if (c == ' ') {
      ++p;
    } else if (IsLetter(c)) {
      p = ReadWord(line, p, w);
    } else if (OpensComment(c)) {
      p = CommentEnd(line, p, line.size());
    } else if (c == '#') {
      w.Refuse(&kParameterReason);
      ++p;
    } else if (c == '[') {
      w.Refuse(&kParameterReason);
      p = BracketEnd(line, p);
    } else if (c == ',') {
      p = SkipCommaWord(line, p);
    } else {
      // Bytes from 0x80 outside a comment refuse the line; the other characters that get here are
      // stepped over.
      if (static_cast<unsigned char>(c) >= 0x80) w.Refuse(&kForeignCharacterReason);
      ++p;
    }
  }
}

struct Plan {
  int a, b;
  char offsetA, offsetB;
};

// Gives the plane's two axes and their centre letters. The order of a and b carries the sense of
// rotation: G18 turns from Z towards X, and with the two swapped Arc would put the centre of an R
// arc on the other side of the chord.
Plan PlanOf(Plane plane) {
  switch (plane) {
    case Plane::ZX:
      return {kZ, kX, 'K', 'I'};
    case Plane::YZ:
      return {kY, kZ, 'J', 'K'};
    case Plane::XY:
    default:
      return {kX, kY, 'I', 'J'};
  }
}

constexpr char kAxisLetters[3] = {'X', 'Y', 'Z'};

// The levels of one block of a drilling cycle. In G91 R is measured from
// the Z the block starts at and Z from R, as controls read them.
struct CycleLevels {
  double r, bottom, clear;
  bool rKnown, clearKnown;
};

}  // namespace

struct MoveReader::Impl {
  // The dialect gives the modes a program starts in, until its own words change them. The sink is
  // held by reference and must outlive the reader.
  Impl(const ControlDialect& d, MoveSink& s) : dialect(d), sink(s), takesMoves(s.TakesMoves()) {
    state.distance = dialect.defaultMode;
    state.arcCentres = dialect.arcCentres;
  }

  ControlDialect dialect;
  MoveSink& sink;
  // Asked once, at the start. When false, no moves are reported, but position and modes are kept
  // up just the same.
  const bool takesMoves;
  ModalState state;
  std::int64_t line = 0;
  bool sawDistance = false;
  // The beginning of a line whose CR LF has not arrived yet.
  std::string held;
  // One object refilled for each report, so a sink must copy what it wants to keep.
  Move move;
  UnreadLine unread;
  // The G92 offset (program = before - offset) and whether it is known.
  std::array<double, 3> offset{};
  // False for an axis whose position was unknown when G92 renamed it; a cancel then cannot bring
  // the earlier coordinate back.
  std::array<bool, 3> offsetKnown{true, true, true};
  // A drilling cycle's levels and words, kept from line to line.
  bool cycleHasR = false, cycleHasZ = false;
  // R, Z and Q are lengths and follow a change of units; P is in seconds and does not.
  double cycleR = 0.0, cycleZ = 0.0, cycleQ = 0.0, cycleP = 0.0;
  unsigned transforms = 0;

  void FeedPiece(std::string_view piece);
  void ReadLine(std::string_view text);
  void ApplyModes(const LineWords& w);
  void ApplyUnits(int units);
  void SelectWorkSystem(int code10);
  void LoseAxes(const LineWords& w);
  void Refuse(const LineWords& w);
  void Emit(MoveKind kind);
  // The move at the position under the current modes, for the caller to add to.
  Move& Prepare(MoveKind kind);
  void EmitAt(MoveKind kind, const std::array<double, 3>& end, const std::array<bool, 3>& known);
  void SetOrigin(const LineWords& w);
  void CancelOrigin();
  void ReturnHome(const LineWords& w);
  void MachineMove(const LineWords& w);
  void Motion(LineWords& w);
  bool IsFullCircle(const LineWords& w) const;
  bool Arc(const LineWords& w, const std::array<double, 3>& end, const std::array<bool, 3>& known,
           const Reason*& why);
  const Reason* Cycle(const LineWords& w);
  const Reason* CycleWords(const LineWords& w, long& repeats);
  void Hole(const CycleLevels& levels);
  void MoveZ(MoveKind kind, double z, bool known);
  void CycleDwell();
  void Target(const LineWords& w, std::array<double, 3>& end, std::array<bool, 3>& known) const;
};

void MoveReader::Impl::FeedPiece(std::string_view piece) {
  std::size_t p = 0;
  if (!held.empty()) {
    // The CR LF itself was cut: held ends in CR and the piece starts with LF. The CR is taken off
    // and p skips the LF. Otherwise the LF would be glued to the held text and two lines read as
    // one.
    if (held.back() == '\r' && !piece.empty() && piece.front() == '\n') {
      held.pop_back();
      ReadLine(held);
      held.clear();
      p = 1;
    } else {
      const std::size_t end = LineEnd(piece, 0);
      held.append(piece.substr(0, end));
      // Still no line end: the whole piece has been added and the line goes on waiting.
      if (end == piece.size()) return;
      ReadLine(held);
      held.clear();
      p = end + 2;
    }
  }
  while (p < piece.size()) {
    const std::size_t end = LineEnd(piece, p);
    if (end == piece.size()) {
      // A CR at the very end is held too, for the test above to meet.
      held.assign(piece.substr(p));
      return;
    }
    ReadLine(piece.substr(p, end - p));
    p = end + 2;
  }
}

void MoveReader::Impl::ReadLine(std::string_view text) {
  LineWords w;
  ReadWords(text, w);
  // Noted even when the line is refused below.
  if (w.distance >= 0) sawDistance = state.distanceWritten = true;
  // Comes before the motion, so that axis words on the same line settle the position in the new
  // system: after work in G54, "G90 G55 X0" leaves X known and Y and Z unknown.
  if (w.workSystem >= 0 && w.reason == nullptr) SelectWorkSystem(w.workSystem);
  if (w.positionLost) {
    Refuse(w);
  } else {
    ApplyModes(w);
    if (w.reason != nullptr) {
      if (w.motion >= 0) {
        // The motion mode is kept though the line gives no move, because later lines run in it:
        // after "G1 X#1" a bare "Y5" is a feed.
        state.motion = w.motion;
        state.motionWritten = true;
      }
      Refuse(w);
    } else {
      Motion(w);
    }
  }
  // Refused lines count too, so the number matches the line's place in the text.
  ++line;
}

// The program's start is the zero of the first work system it selects; a
// change to another one leaves the position in it unknown.
void MoveReader::Impl::SelectWorkSystem(int code10) {
  // A work system of 0 means that none has been selected yet. The position keeps its numbers; the
  // known flags say that they no longer hold.
  if (state.workSystem != 0 && state.workSystem != code10) state.known = {false, false, false};
  state.workSystem = code10;
}

void MoveReader::Impl::ApplyUnits(int units) {
  const Units next = units == kInches ? Units::Inches : Units::Millimetres;
  // A repeated G20 or G21 must not scale the kept lengths again.
  if (next == state.units) return;
  // Restates the kept lengths in the new unit: a position of 25.4 mm becomes 1 after G20. This
  // must happen before the line's axis words are used, since those are already in the new unit.
  // The feed stays as written.
  const double factor = next == Units::Inches ? 1.0 / kMillimetresPerInch : kMillimetresPerInch;
  for (int a = 0; a < 3; ++a) {
    state.position[a] *= factor;
    offset[a] *= factor;
  }
  cycleR *= factor;
  cycleZ *= factor;
  cycleQ *= factor;
  state.units = next;
}

void MoveReader::Impl::ApplyModes(const LineWords& w) {
  if (w.units >= 0) {
    ApplyUnits(w.units);
    state.unitsWritten = true;
  }
  if (w.distance >= 0)
    state.distance = w.distance == kAbsolute ? DistanceMode::Absolute : DistanceMode::Incremental;
  if (w.arcDistance >= 0)
    state.arcCentres = w.arcDistance == kArcAbsolute ? ArcCentreMode::Absolute : ArcCentreMode::Relative;
  if (w.plane >= 0) {
    state.plane = w.plane == kPlaneXY ? Plane::XY : w.plane == kPlaneZX ? Plane::ZX : Plane::YZ;
    state.planeWritten = true;
  }
  if (w.feedMode >= 0)
    state.feedMode = w.feedMode == kInverseTime ? FeedMode::InverseTime
                     : w.feedMode == kPerMinute ? FeedMode::PerMinute
                                                : FeedMode::PerRevolution;
  if (w.retract >= 0) state.cycleReturnToR = w.retract == kReturnR;
  if (w.Has('F')) state.feed = w.Value('F');
  if (w.Has('S')) state.spindle = w.Value('S');
  // T just selects. The tool becomes current at M6, which Motion handles later, so "T5 M6" and "M6
  // T5" both load tool 5.
  if (w.Has('T')) state.selectedTool = WholeNumber(w.Value('T'));
  transforms = (transforms & ~w.transformsOff) | w.transformsOn;
  if (w.spindleTurn >= 0) state.spindleTurn = w.spindleTurn;
}

void MoveReader::Impl::LoseAxes(const LineWords& w) {
  for (int a = 0; a < 3; ++a) {
    // 'U' + a pairs U, V and W with X, Y and Z.
    const bool named = w.Has(kAxisLetters[a]) || w.Has(static_cast<char>('U' + a));
    // In a cycle Z is lost as soon as an axis is named, because the hole that is not followed
    // would have moved it.
    if (w.positionLost || named || (IsCycle(state.motion) && a == kZ && (w.seen & kAxisBits) != 0))
      state.known[a] = false;
    // After a refused G92 the offset of a named axis is unknown as well, so a later cancel leaves
    // that axis unknown.
    if (named && w.nonModal == kOriginSet) offsetKnown[a] = false;
  }
}

void MoveReader::Impl::Refuse(const LineWords& w) {
  LoseAxes(w);
  unread.line = line;
  const int code = w.unknownCode;
  unread.kind = w.reason->kind;
  // Just the unknown code carries its number into the text: 50 is written as G5 and 51 as G5.1. A
  // code of -1 gets the general wording.
  if (w.reason != &kUnknownCodeReason || code < 0) {
    unread.reason = w.reason->text;
  } else {
    // Appended piece by piece: GCC 12 takes a chain of + for overlapping copies.
    unread.reason = "код G";
    unread.reason += std::to_string(code / 10);
    if (code % 10 != 0) {
      unread.reason += '.';
      unread.reason += std::to_string(code % 10);
    }
    unread.reason += " не читается";
  }
  sink.OnUnread(unread);
}

void MoveReader::Impl::EmitAt(MoveKind kind, const std::array<double, 3>& end,
                              const std::array<bool, 3>& known) {
  // The state is set first because Prepare copies the move's end from it.
  state.position = end;
  state.known = known;
  Emit(kind);
}

void MoveReader::Impl::Emit(MoveKind kind) {
  if (takesMoves) sink.OnMove(Prepare(kind));
}

Move& MoveReader::Impl::Prepare(MoveKind kind) {
  move.kind = kind;
  move.line = line;
  move.end = state.position;
  move.known = state.known;
  move.plane = state.plane;
  // The fields that an arc or a dwell fills are reset, since the object still holds the move
  // before.
  move.clockwise = false;
  move.centre = {};
  move.extraTurns = 0;
  move.feedMode = state.feedMode;
  move.units = state.units;
  move.feed = state.feed;
  move.spindle = state.spindle;
  move.seconds = 0.0;
  // The tool last changed to by M6, not the one last selected by T.
  move.tool = state.tool;
  return move;
}

void MoveReader::Impl::Target(const LineWords& w, std::array<double, 3>& end,
                              std::array<bool, 3>& known) const {
  end = state.position;
  known = state.known;
  const bool absolute = state.distance == DistanceMode::Absolute;
  for (int a = 0; a < 3; ++a) {
    if (!w.Has(kAxisLetters[a])) continue;
    const double v = w.Value(kAxisLetters[a]);
    // From X10, the word X3 ends at 3 in G90 and at 13 in G91.
    end[a] = absolute ? v : end[a] + v;
    // An absolute word makes an unknown axis known again; an increment from an unknown place stays
    // unknown.
    if (absolute) known[a] = true;
  }
}

// At X10, G92 X0 gives offset 10 and position 0. After a move to X5, G92 X2 adds 3, so the offset
// is 13, and a cancel gives 2 + 13 = 15, the place in the first coordinates.
void MoveReader::Impl::SetOrigin(const LineWords& w) {
  for (int a = 0; a < 3; ++a) {
    if (!w.Has(kAxisLetters[a])) continue;
    const double v = w.Value(kAxisLetters[a]);
    // The offset grows by how far the position is renamed.
    offset[a] += state.position[a] - v;
    // Once unknown it stays so until a cancel, because the offset is a running total.
    offsetKnown[a] = offsetKnown[a] && state.known[a];
    state.position[a] = v;
    state.known[a] = true;
  }
  // Reported like a move so that a sink with a position of its own can follow the renaming.
  Emit(MoveKind::OriginSet);
}

void MoveReader::Impl::CancelOrigin() {
  for (int a = 0; a < 3; ++a) {
    state.position[a] += offset[a];
    state.known[a] = state.known[a] && offsetKnown[a];
    offset[a] = 0.0;
    offsetKnown[a] = true;
  }
  Emit(MoveKind::OriginSet);
}

void MoveReader::Impl::ReturnHome(const LineWords& w) {
  std::array<double, 3> end;
  std::array<bool, 3> known;
  Target(w, end, known);
  // The axis words name a point passed on the way. In "G91 G28 Z0" it is the present position, so
  // no rapid is sent. The flags are compared too, because an absolute word can settle an unknown
  // axis at the same number.
  if (end != state.position || known != state.known) EmitAt(MoveKind::Rapid, end, known);
  // Without axis words all three axes return; otherwise just the named ones become unknown.
  const bool all = (w.seen & kAxisBits) == 0;
  for (int a = 0; a < 3; ++a)
    if (all || w.Has(kAxisLetters[a])) state.known[a] = false;
  Emit(MoveKind::ReferenceReturn);
}

void MoveReader::Impl::MachineMove(const LineWords& w) {
  // Where machine coordinates lie in the program's own is not known here, so the named axes become
  // unknown and the move is reported as a reference return, whether G0 or G1 is in force.
  if ((w.seen & kAxisBits) == 0) return;
  for (int a = 0; a < 3; ++a)
    if (w.Has(kAxisLetters[a])) state.known[a] = false;
  Emit(MoveKind::ReferenceReturn);
}

// An arc with its centre and no end words is a full circle.
bool MoveReader::Impl::IsFullCircle(const LineWords& w) const {
  // Called after the line's own motion is stored, so "G2 I5" and a bare "I5" under G2 both count.
  // An R alone does not.
  const Plan plan = PlanOf(state.plane);
  return (state.motion == 2 || state.motion == 3) && (w.Has(plan.offsetA) || w.Has(plan.offsetB));
}

void MoveReader::Impl::Motion(LineWords& w) {
  if (w.motion >= 0) {
    state.motion = w.motion;
    state.motionWritten = true;
    // A cycle's levels and words last until the cycle ends.
    if (!IsCycle(w.motion)) {
      // A change from one cycle to another, such as G81 to G83, does not come here and keeps R, Z,
      // Q and P.
      cycleHasR = cycleHasZ = false;
      cycleQ = cycleP = 0.0;
    }
  }
  if (w.toolChange) {
    // The change comes before the line's motion, so it is reported with the new tool at the old
    // position.
    state.tool = state.selectedTool;
    Emit(MoveKind::ToolChange);
  }
  if (w.dwell) {
    // The dwell's length is P in seconds, with or without a point; with no P
    // it is X (or U) in seconds, and then that X moves nothing.
    const char letter = w.Has('P') ? 'P' : w.Has('X') ? 'X' : w.Has('U') ? 'U' : '\0';
    // "G4 X2" is a dwell of 2 seconds. The X and U bits are cleared before the tests below, which
    // would otherwise move the axis or refuse the line for its U.
    const double seconds = letter != '\0' ? w.Value(letter) : 0.0;
    // Beside P and a motion word of its own line, X moves ("G04 P.001 G0 X1").
    if (letter != 'P' || w.motion < 0) w.seen &= ~(Bit('X') | Bit('U'));
    if (takesMoves) {
      Prepare(MoveKind::Dwell).seconds = seconds;
      sink.OnMove(move);
    }
  }
  // A transform is refused just beside axis words, so a line with a feed or a tool word alone is
  // still read while it holds.
  const Reason* why = (w.seen & kUvwBits) != 0                       ? &kUvwReason
                      : transforms != 0 && (w.seen & kAxisBits) != 0 ? &kTransformReason
                                                                     : nullptr;
  if (why == nullptr) {
    // The first branch that fits uses up the axis words: G92 X0 under a modal G1 renames the
    // position and does not feed as well.
    if (w.nonModal == kOriginSet) {
      SetOrigin(w);
    } else if (w.nonModal == kOriginCancel || w.nonModal == kOriginReset) {
      CancelOrigin();
    } else if (w.nonModal == kHome || w.nonModal == kSecondHome) {
      ReturnHome(w);
    } else if (w.machine) {
      MachineMove(w);
    } else if ((w.seen & kAxisBits) != 0 || IsFullCircle(w)) {
      if (state.motion == 80) {
        why = &kNoMotionReason;
      } else if (IsCycle(state.motion)) {
        why = Cycle(w);
      } else if (state.motion >= 2) {
        std::array<double, 3> end;
        std::array<bool, 3> known;
        Target(w, end, known);
        // When an arc is refused, Arc sets why and leaves the position alone, and the refusal
        // below deals with the axes.
        Arc(w, end, known, why);
      } else {
        std::array<double, 3> end;
        std::array<bool, 3> known;
        Target(w, end, known);
        EmitAt(state.motion == 0 ? MoveKind::Rapid : MoveKind::Feed, end, known);
      }
    }
  }
  // A tool change or dwell already reported for this line stands; the refusal adds the unread line
  // and marks the axes it names as unknown.
  if (why != nullptr) {
    w.reason = why;
    Refuse(w);
  }
}

bool MoveReader::Impl::Arc(const LineWords& w, const std::array<double, 3>& end,
                           const std::array<bool, 3>& known, const Reason*& why) {
  const Plan plan = PlanOf(state.plane);
  const std::array<double, 3> start = state.position;
  std::array<double, 3> centre = start;
  int turns = 1;
  if (w.Has('P')) {
    const double p = w.Value('P');
    // The negated form refuses a NaN as well, and the upper limit keeps the cast within an int.
    if (!(p >= 1.0 && p <= 1e9 && p == std::floor(p))) {
      why = &kTurnsReason;
      return false;
    }
    turns = static_cast<int>(p);
  }
  const bool clockwise = state.motion == 2;
  if (w.Has('R')) {
    // R is tried first, so centre offsets on the same line are ignored.
    const double r = w.Value('R');
    const double da = end[plan.a] - start[plan.a], db = end[plan.b] - start[plan.b];
    const double chord = std::hypot(da, db);
    // Without a chord the centre could lie in any direction at the distance R.
    if (chord == 0.0) {
      why = &kRadiusClosedReason;
      return false;
    }
    const double half = chord / 2.0;
    double h2 = r * r - half * half;
    // A radius a rounding short of half the chord is a half circle.
    if (h2 < 0.0) {
      if (std::fabs(r) < half * (1.0 - 1e-9)) {
        why = &kRadiusShortReason;
        return false;
      }
      h2 = 0.0;
    }
    const double h = std::sqrt(h2);
    // The centre lies left of the chord for a short counter-clockwise arc.
    const double side = (clockwise ? -1.0 : 1.0) * (r < 0.0 ? -1.0 : 1.0);
    // h is the way from the middle of the chord to the centre, laid off at right angles to it.
    // From (0, 0) to (10, 0) with R13, half is 5 and h is 12: the centre is (5, 12) for G3 and (5,
    // -12) for G2.
    centre[plan.a] = start[plan.a] + da / 2.0 - side * h * db / chord;
    centre[plan.b] = start[plan.b] + db / 2.0 + side * h * da / chord;
  } else if (w.Has(plan.offsetA) || w.Has(plan.offsetB)) {
    // An offset that is not written counts as 0: no shift from the start in relative mode, the
    // coordinate 0 in absolute mode.
    const double oa = w.Has(plan.offsetA) ? w.Value(plan.offsetA) : 0.0;
    const double ob = w.Has(plan.offsetB) ? w.Value(plan.offsetB) : 0.0;
    const bool absolute = state.arcCentres == ArcCentreMode::Absolute;
    centre[plan.a] = absolute ? oa : start[plan.a] + oa;
    centre[plan.b] = absolute ? ob : start[plan.b] + ob;
  } else {
    why = &kNoCentreReason;
    return false;
  }
  // Set after the last check, so a refused arc keeps its start, and before the return below, so
  // the state advances even when the sink takes no moves.
  state.position = end;
  state.known = known;
  if (!takesMoves) return true;
  Move& arc = Prepare(MoveKind::Arc);
  arc.clockwise = clockwise;
  arc.centre = centre;
  // P1 is the arc alone; P3 leaves 2 extra turns.
  arc.extraTurns = turns - 1;
  sink.OnMove(arc);
  return true;
}

void MoveReader::Impl::MoveZ(MoveKind kind, double z, bool known) {
  // Rapids that change nothing are dropped, while feeds are reported even at zero length.
  if (kind == MoveKind::Rapid && state.position[kZ] == z && state.known[kZ] == known) return;
  state.position[kZ] = z;
  state.known[kZ] = known;
  Emit(kind);
}

void MoveReader::Impl::CycleDwell() {
  if (cycleP > 0.0) {
    if (takesMoves) {
      Prepare(MoveKind::Dwell).seconds = cycleP;
      sink.OnMove(move);
    }
  }
}

// The hole at the current X and Y: down to R, the cycle's own way to the
// bottom and back, then up to the level G98/G99 name.
void MoveReader::Impl::Hole(const CycleLevels& l) {
  const double bottom = l.bottom, r = l.r;
  // The small way back up before the next peck: 0.254 mm (0.01 inch).
  const double delta = state.units == Units::Inches ? 0.01 : 0.254;
  const int motion = state.motion;
  MoveZ(MoveKind::Rapid, r, l.rKnown);
  // With the bottom at or above R there is nothing to peck, and the other branch makes a single
  // feed to it.
  if ((motion == 73 || motion == 83) && bottom < r) {
    // G83 with R2, Z-5 and Q3 in millimetres feeds to -1, -4 and -5. After each peck it rises to
    // 2, and before the next it goes down to 0.254 above the last depth, to -0.746 and then
    // -3.746. G73 just backs up by 0.254 between pecks.
    for (double depth = r; depth > bottom;) {
      double next = std::max(depth - cycleQ, bottom);
      // A peck too small to change a number this large goes to the bottom.
      if (next >= depth) next = bottom;
      if (motion == 83 && depth < r) MoveZ(MoveKind::Rapid, std::min(depth + delta, r), l.rKnown);
      MoveZ(MoveKind::Feed, next, l.rKnown);
      depth = next;
      if (motion == 83) {
        MoveZ(MoveKind::Rapid, r, l.rKnown);
      } else if (depth > bottom) {
        MoveZ(MoveKind::Rapid, std::min(depth + delta, r), l.rKnown);
      }
    }
  } else {
    MoveZ(MoveKind::Feed, bottom, l.rKnown);
    if (motion == 82 || motion == 84 || motion == 86 || motion == 88 || motion == 89) CycleDwell();
    // Tapping and reaming come back out at feed.
    if (motion == 84 || motion == 85 || motion == 89) MoveZ(MoveKind::Feed, r, l.rKnown);
  }
  // Under G99 this level is R itself, so when Z already stands there MoveZ reports nothing.
  MoveZ(MoveKind::Rapid, l.clear, l.clearKnown);
}

const Reason* MoveReader::Impl::CycleWords(const LineWords& w, long& repeats) {
  if (state.plane != Plane::XY) return &kCyclePlaneReason;
  // Stored before the checks, so a later line may bring what this one lacked. The words stay in
  // force for the holes that follow.
  if (w.Has('R')) cycleR = w.Value('R');
  if (w.Has('Z')) cycleZ = w.Value('Z');
  if (w.Has('Q')) cycleQ = w.Value('Q');
  if (w.Has('P')) cycleP = w.Value('P');
  cycleHasR = cycleHasR || w.Has('R');
  cycleHasZ = cycleHasZ || w.Has('Z');
  if (!cycleHasR || !cycleHasZ) return &kCycleLevelsReason;
  const bool pecks = state.motion == 73 || state.motion == 83;
  if (pecks && !(cycleQ > 0.0)) return &kCyclePeckReason;
  double count = 1.0;
  // The repeats hold for this line alone. L0 passes: the levels are kept and no hole is made.
  if (w.Has('L') || w.Has('K')) {
    count = w.Value(w.Has('L') ? 'L' : 'K');
    if (!(count >= 0.0 && count == std::floor(count))) return &kCycleRepeatsReason;
  }
  // In G91 Z is already measured from R, so its size alone is the depth.
  const double depth = std::fabs(cycleZ - (state.distance == DistanceMode::Absolute ? cycleR : 0.0));
  // An upper bound for one hole. Outside the pecking cycles it is a rapid to R, the X and Y move,
  // the feed down, the dwell, the feed out and the return, 6 in all: L1666 passes with 9996 and
  // L1667 is refused with 10002.
  const double perHole = pecks ? 4.0 + 3.0 * std::ceil(depth / cycleQ) : 6.0;
  if (!(count * perHole <= static_cast<double>(kMostMovesOfALine))) return &kCycleTooLongReason;
  // The limit above has made the count small enough for the cast.
  repeats = static_cast<long>(count);
  return nullptr;
}

const Reason* MoveReader::Impl::Cycle(const LineWords& w) {
  long repeats = 0;
  if (const Reason* why = CycleWords(w, repeats)) return why;
  const bool incremental = state.distance == DistanceMode::Incremental;
  // The levels are worked out once, from the Z before the first hole, so repeats in G91 do not
  // sink deeper. From Z10, R-8 and Z-5 in G91 give an R level of 2 and a bottom of -3, and G98
  // returns to 10.
  const double z0 = state.position[kZ];
  const bool z0Known = state.known[kZ];
  CycleLevels l;
  l.r = incremental ? z0 + cycleR : cycleR;
  l.rKnown = !incremental || z0Known;
  l.bottom = incremental ? l.r + cycleZ : cycleZ;
  l.clear = state.cycleReturnToR ? l.r : std::max(z0, l.r);
  l.clearKnown = state.cycleReturnToR ? l.rKnown : l.rKnown && z0Known;
  for (long i = 0; i < repeats; ++i) {
    // Z is lifted to R first, so the rapid in X and Y is not made below that level.
    if (state.position[kZ] < l.r) MoveZ(MoveKind::Rapid, l.r, l.rKnown);
    std::array<double, 3> end = state.position;
    std::array<bool, 3> known = state.known;
    for (int a = kX; a <= kY; ++a) {
      if (!w.Has(kAxisLetters[a])) continue;
      // In G91 the step is taken anew for each repeat: X10 L3 from X0 drills at 10, 20 and 30. In
      // G90 the repeats stay on one spot.
      end[a] = incremental ? end[a] + w.Value(kAxisLetters[a]) : w.Value(kAxisLetters[a]);
      known[a] = known[a] || !incremental;
    }
    if (end != state.position || known != state.known) EmitAt(MoveKind::Rapid, end, known);
    Hole(l);
  }
  return nullptr;
}

MoveReader::MoveReader(const ControlDialect& dialect, MoveSink& sink) : impl_(new Impl(dialect, sink)) {}
// Impl is defined in this file, so the delete has to stand here, where its type is complete.
MoveReader::~MoveReader() { delete impl_; }

void MoveReader::Feed(std::string_view piece) { impl_->FeedPiece(piece); }

void MoveReader::Finish() {
  // A text that ends in CR LF leaves nothing held. Clearing afterwards makes a second call do
  // nothing.
  if (impl_->held.empty()) return;
  impl_->ReadLine(impl_->held);
  impl_->held.clear();
}

// Refers to the live state, which the next Feed may change. A line still held is not in it until
// its end arrives or Finish is called.
const ModalState& MoveReader::State() const { return impl_->state; }
bool MoveReader::SawDistanceWord() const { return impl_->sawDistance; }

}  // namespace stankopis::core
