// Every rewrite keeps what the program makes the machine do: the moves of its
// result, read as a control reads them, are those of its source (every length
// divided by the divisor, for scaling), or the rewrite refuses the program
// and says why. Over every corpus program and over generated ones.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "cleanup_test_support.h"
#include "core/moves/program_moves.h"
#include "core/operations/operation_catalogue.h"
#include "core/text/program_reader.h"
#include "whole_text_runs.h"

namespace stankopis::core {
namespace {

// Leaves the rest of the dialect at its defaults, so a run varies only the mode in force before
// the program's first G90 or G91.
ControlDialect Starting(DistanceMode mode) {
  ControlDialect dialect;
  dialect.defaultMode = mode;
  return dialect;
}

struct Rewrite {
  OperationId id;
  std::string divisor;  // scaling's, else empty
  // Must be the numeric value of divisor: the text goes to the operation, this number to the
  // comparison. At 1.0 it also selects the tight tolerance.
  double lengthsOver = 1.0;
};

const Rewrite kRewrites[] = {
    {OperationId::RemoveZeros, {}},   {OperationId::RemovePlus, {}}, {OperationId::InsertSpaces, {}},
    {OperationId::Renumber, {}},      {OperationId::ToAbsolute, {}}, {OperationId::ToIncremental, {}},
    {OperationId::Scale, "10", 10.0},
};

// The 1 + |a| makes the tolerance absolute near zero and relative for large values. For a = 99 it
// is 1e-4 when scaled and 1e-7 otherwise. The scaled argument is only tested for being non-zero.
bool Near(double a, double b, double scaled) {
  // Scaling rounds each number to at least seven significant digits.
  const double tolerance = scaled ? 1e-6 * (1.0 + std::fabs(a)) : 1e-9 * (1.0 + std::fabs(a));
  return std::fabs(a - b) <= tolerance;
}

// Empty when the result's move does what the source's does, lengths over divisor.
std::string Difference(const Move& source, const Move& result, double divisor) {
  // An exact comparison is enough, because unscaled rewrites carry the literal 1.0 and never a
  // computed value.
  const bool scaled = divisor != 1.0;
  if (source.kind != result.kind) return "another kind of move";
  // An axis unknown in both moves passes without its end being compared; one known on a single
  // side is already a difference.
  for (int a = 0; a < 3; ++a) {
    if (source.known[a] != result.known[a]) return "an axis known in one and not the other";
    if (source.known[a] && !Near(source.end[a] / divisor, result.end[a], scaled)) return "another end point";
  }
  // Arc fields are compared only here, so a difference in plane, direction or centre on another
  // kind of move goes unreported.
  if (source.kind == MoveKind::Arc) {
    if (source.plane != result.plane || source.clockwise != result.clockwise ||
        source.extraTurns != result.extraTurns)
      return "another arc";
    for (int a = 0; a < 3; ++a)
      if (!Near(source.centre[a] / divisor, result.centre[a], scaled)) return "another arc centre";
  }
  // These are compared exactly and not divided, even for scaling: dividing lengths by 10 must
  // leave F100 as it was.
  if (source.feed != result.feed || source.spindle != result.spindle || source.tool != result.tool ||
      source.units != result.units || source.feedMode != result.feedMode || source.seconds != result.seconds)
    return "another feed, speed, tool or dwell";
  return {};
}

// A "?" after a number marks an axis whose position is not known, so that number means nothing by
// itself.
std::string Shown(const Move& move) {
  char text[160];
  std::snprintf(text, sizeof text, "kind %d end %g%s %g%s %g%s", static_cast<int>(move.kind), move.end[0],
                move.known[0] ? "" : "?", move.end[1], move.known[1] ? "" : "?", move.end[2],
                move.known[2] ? "" : "?");
  return text;
}

// "equal", "refused: …", or where the moves differ.
std::string Outcome(const Rewrite& rewrite, const std::string& text, const ControlDialect& dialect) {
  OperationInputs inputs;
  inputs.dialect = dialect;
  inputs.divisorText = rewrite.divisor;
  const OperationResult result = RunOperation(rewrite.id, text, inputs);
  // Without a result there is no second text to read. An empty reason counts as "equal", while a
  // given reason is passed on for the tests to judge.
  if (result.effect == OperationResult::Effect::NoResult)
    return result.reason.empty() ? "equal" : "refused: " + result.reason;
  // Both texts are read under the same dialect, so a program converted to the other distance mode
  // still has to give the same moves from the same starting mode.
  const testing::ProgramMoves before = testing::ReadMoves(text, dialect),
                              after = testing::ReadMoves(result.text, dialect);
  // The shared part is compared before the counts, so when a move is lost in the middle the
  // message points at the first place the two differ, not just at the totals.
  const std::size_t common = std::min(before.moves.size(), after.moves.size());
  for (std::size_t k = 0; k < common; ++k) {
    const std::string difference = Difference(before.moves[k], after.moves[k], rewrite.lengthsOver);
    if (!difference.empty())
      return "differs at move " + std::to_string(k) + " of line " + std::to_string(before.moves[k].line + 1) +
             ": " + difference + " (" + Shown(before.moves[k]) + " / " + Shown(after.moves[k]) + ")";
  }
  // Reached only when all the shared moves agree, so the surplus is at the end of one list.
  if (before.moves.size() != after.moves.size())
    return "differs: " + std::to_string(before.moves.size()) + " moves become " +
           std::to_string(after.moves.size());
  return "equal";
}

const char* Name(OperationId id) { return Operation(id).toolName.data(); }

TEST(RewritesKeepMoves, EveryCorpusProgramUnderEitherStartingMode) {
  const auto texts = testing::CorpusTexts();
  if (texts.empty()) GTEST_SKIP() << "no corpus at " << STANKOPIS_CORPUS_DIR;
  std::map<std::string, int> refusals;
  // A program that moves before stating G90 or G91 means something different under each start, so
  // both are tried.
  for (const DistanceMode start : {DistanceMode::Absolute, DistanceMode::Incremental}) {
    for (const auto& [name, text] : texts) {
      for (const Rewrite& rewrite : kRewrites) {
        const std::string outcome = Outcome(rewrite, text, Starting(start));
        // The table of the note: a control that starts in G90, as most do.
        if (start == DistanceMode::Absolute)
          std::cout << name << "\t" << Name(rewrite.id) << "\t" << outcome << "\n";
        // A refusal passes only if its reason opens with "Строка ", the Russian for "line"; one
        // worded otherwise fails the test.
        EXPECT_TRUE(outcome == "equal" || outcome.starts_with("refused: Строка "))
            << name << ", " << Name(rewrite.id)
            << (start == DistanceMode::Absolute ? " from G90: " : " from G91: ") << outcome;
      }
    }
  }
}

// A program of random blocks of every kind the reading follows, its numbers
// in every form, lines ended by LF or CR LF as files have them.
std::string GeneratedProgram(std::mt19937& random, bool lineFeeds) {
  // With range 50 the whole part runs from -50 to 50. A draw of -7 and 45 gives, by case, "-7",
  // "-7.045", "-7.", "-07.450" or "-.045".
  const auto number = [&](int range) {
    const int whole = static_cast<int>(random() % (2 * range + 1)) - range;
    const int thousandths = static_cast<int>(random() % 1000);
    char text[32];
    switch (random() % 5) {
      case 0:
        std::snprintf(text, sizeof text, "%d", whole);
        break;
      case 1:
        std::snprintf(text, sizeof text, "%+d.%03d", whole, thousandths);
        break;
      case 2:
        std::snprintf(text, sizeof text, "%d.", whole);
        break;
      case 3:
        // The thousandths are not padded here, so 45 is written ".450", a different value from the
        // ".045" of the other forms.
        std::snprintf(text, sizeof text, "%s0%d.%d0", whole < 0 ? "-" : "", std::abs(whole), thousandths);
        break;
      default:
        // Only the sign of the whole part survives, giving a number with no digit before the
        // point.
        std::snprintf(text, sizeof text, "%s.%03d", whole < 0 ? "-" : "", thousandths);
        break;
    }
    return std::string(text);
  };
  // Entries draw new numbers at every call through references to locals, so the table must not
  // outlive this function. Blocks without a G word depend on whatever blocks were drawn before
  // them.
  const std::vector<std::function<std::string()>> blocks = {
      [&] { return "G0 X" + number(50) + " Y" + number(50); },
      [&] { return "G1 Z" + number(20) + " F" + std::to_string(100 + random() % 900); },
      [&] { return "X" + number(50) + "Y" + number(50) + "Z" + number(5); },
      [&] { return "G17 G2 X" + number(30) + " Y" + number(30) + " I" + number(10) + " J" + number(10); },
      [&] { return "G3 X" + number(30) + " Y" + number(30) + " R" + std::to_string(200 + random() % 50); },
      [&] { return "G18 G2 X" + number(30) + " Z" + number(10) + " I" + number(10) + " K" + number(10); },
      [&] { return "G19 G3 Y" + number(30) + " Z" + number(10) + " J" + number(10) + " K" + number(10); },
      [&] { return "G17 G2 I" + number(10) + " J" + number(10); },  // a full circle
      [&] { return "G17 G3 X" + number(30) + " Y" + number(30) + " Z" + number(5) + " I5 J5"; },  // a helix
      [&] { return "G92 X" + number(10) + " Y" + number(10); },
      [] { return std::string("G53 G0 Z0"); },
      [] { return std::string("G28 Z0"); },
      [&] {
        // The minus is written out and the depth drawn from 1 to 9, since number() could put a
        // second sign behind it.
        return "G81 X" + number(30) + " Y" + number(30) + " Z-" + std::to_string(1 + random() % 9) + " R2";
      },
      [] { return std::string("G80"); },
      [] { return std::string("G90"); },
      [] { return std::string("G91"); },
      [] { return std::string("M3 S1200 (spindle+on)"); },
      [] { return std::string("T2 M6"); },
      [] { return std::string("G4 P1.5"); },
      [] { return std::string("#1=5"); },
      [] { return std::string("G1 X[#1+2] Y+1"); },
  };
  std::string program;
  // Gives 4 to 33 blocks.
  const std::size_t count = 4 + random() % 30;
  for (std::size_t k = 0; k < count; ++k) {
    // About one block in four is numbered, by its position, so the numbers rise with gaps, such as
    // N10 and then N40.
    if (random() % 4 == 0) program += "N" + std::to_string(10 * (k + 1)) + " ";
    program += blocks[random() % blocks.size()]();
    program += lineFeeds ? "\n" : "\r\n";
  }
  return ParseProgram(program).text;
}

TEST(RewritesKeepMoves, GeneratedProgramsOfEveryKindOfBlock) {
  // The fixed seed makes the engine give the same sequence on each run.
  std::mt19937 random(31);
  for (int round = 0; round < 300; ++round) {
    const std::string text = GeneratedProgram(random, round % 2 == 1);
    // Every third round starts incremental and every second uses LF, so each six rounds cover all
    // four pairings of mode and line ending.
    const DistanceMode start = round % 3 == 0 ? DistanceMode::Incremental : DistanceMode::Absolute;
    for (const Rewrite& rewrite : kRewrites) {
      const std::string outcome = Outcome(rewrite, text, Starting(start));
      // The program is printed with a failure because it exists nowhere else.
      EXPECT_TRUE(outcome == "equal" || outcome.starts_with("refused: Строка "))
          << Name(rewrite.id) << ": " << outcome << "\n"
          << text;
    }
  }
}

}  // namespace
}  // namespace stankopis::core
