// The number stages, fed their source in pieces of any size and sharing their
// work among threads in any way, give the bytes of the whole-text operations:
// pieces and parts cut line ends, CR LF pairs and digit runs.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <random>
#include <stdexcept>

#include "cleanup_test_support.h"
#include "core/conversions/coordinate_modes.h"
#include "core/operations/coordinate_scan.h"
#include "core/operations/number_stages.h"
#include "core/operations/scaling.h"
#include "core/stream/parallel_jobs.h"
#include "whole_text_runs.h"

namespace stankopis::core {
namespace {

using testing::CorpusTexts;

// A literal with the NUL bytes it holds.
template <std::size_t N>
std::string Bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

struct NumberOperation {
  std::string name;
  std::function<std::unique_ptr<TextStage>(StageSharing, std::vector<std::string>*)> stage;
  std::function<std::string(std::string_view, std::vector<std::string>*)> whole;
};

std::string SumOutput(std::string_view text) {
  ScanSums sums;
  const ScanOutput scan = ScanCoordinates(text, sums);
  std::string out;
  for (const std::string& line : SumReportLines(sums)) out.append(line).append("\r\n");
  return out + scan.listing;
}

// The whole-text conversion, and what the stage says of it: where positions
// were taken from words, then the first line it cannot keep the meaning of,
// its own or one the reading of moves cannot follow.
std::string Converted(std::string_view text, LineMode target, LineMode start,
                      std::vector<std::string>* notices) {
  const testing::ModeConversion conversion = testing::ConvertWhole(text, target, start);
  if (conversion.firstPositionLine > 0) notices->push_back(PositionLinesNotice(conversion.firstPositionLine));
  std::int64_t line = conversion.lostLine;
  std::string reason = conversion.lostReason;
  ControlDialect dialect;
  dialect.defaultMode = start == LineMode::Absolute ? DistanceMode::Absolute : DistanceMode::Incremental;
  for (const UnreadLine& unread : testing::ReadMoves(text, dialect).unread) {
    if (line == 0 || unread.line + 1 < line) line = unread.line + 1, reason = unread.reason;
    break;
  }
  if (line > 0) notices->push_back(LostLineMessage(line, reason));
  return conversion.text;
}

std::vector<NumberOperation> Operations() {
  std::vector<NumberOperation> operations;
  for (const double divisor : {0.0, 7.0, 0.001}) {
    operations.push_back({"scale " + std::to_string(divisor),
                          [divisor](StageSharing s, std::vector<std::string>*) {
                            return ScalingStage(divisor, InComments::Leave, s);
                          },
                          [divisor](std::string_view t, std::vector<std::string>*) {
                            return testing::ScaledWhole(t, divisor);
                          }});
  }
  operations.push_back(
      {"scale 3 in comments too",
       [](StageSharing s, std::vector<std::string>*) { return ScalingStage(3.0, InComments::Change, s); },
       [](std::string_view t, std::vector<std::string>*) {
         return testing::ScaledWhole(t, 3.0, InComments::Change);
       }});
  operations.push_back({"sum", [](StageSharing s, std::vector<std::string>*) { return SumCheckStage(s); },
                        [](std::string_view t, std::vector<std::string>*) { return SumOutput(t); }});
  for (const LineMode target : {LineMode::Absolute, LineMode::Incremental}) {
    const std::string name = target == LineMode::Absolute ? "absolute" : "incremental";
    // A control that starts in either mode.
    for (const LineMode start : {LineMode::Incremental, LineMode::Absolute}) {
      operations.push_back({name + (start == LineMode::Absolute ? " from G90" : " from G91"),
                            [target, start](StageSharing s, std::vector<std::string>* notices) {
                              ConversionSetup setup;
                              setup.dialect.defaultMode = start == LineMode::Absolute
                                                              ? DistanceMode::Absolute
                                                              : DistanceMode::Incremental;
                              setup.notices = notices;
                              return ModeConversionStage(target, setup, s);
                            },
                            [target, start](std::string_view t, std::vector<std::string>* n) {
                              return Converted(t, target, start, n);
                            }});
    }
  }
  return operations;
}

// Sharings that cut every batch into parts of a few lines, or of one, or
// keep each batch whole, as a single thread does.
const std::vector<StageSharing> kSharings = {{}, {1, 2}, {1, 8}, {40, 3}, {500, 5}, {40, 1}};

void ExpectSameInPieces(const std::string& label, std::string_view source,
                        std::initializer_list<std::size_t> pieceSizes,
                        const std::vector<StageSharing>& sharings = kSharings) {
  for (const NumberOperation& operation : Operations()) {
    std::vector<std::string> expectedNotices;
    const std::string expected = operation.whole(source, &expectedNotices);
    for (const StageSharing sharing : sharings) {
      for (const std::size_t size : pieceSizes) {
        std::vector<std::string> notices;
        const auto stage = operation.stage(sharing, &notices);
        const std::string got = RunInPieces(*stage, source, size);
        const std::string where = operation.name + " on " + label + " in pieces of " + std::to_string(size) +
                                  ", batches of " + std::to_string(sharing.batchBytes) + " in " +
                                  std::to_string(sharing.parts) + " parts";
        ASSERT_EQ(got.size(), expected.size()) << where;
        EXPECT_TRUE(got == expected) << where;
        EXPECT_EQ(notices, expectedNotices) << where;
      }
    }
  }
}

TEST(NumberStages, PiecesAndPartsOfAnySizeGiveTheWholeTextResult) {
  const std::string cases[] = {
      "",
      "\r\n",
      "\r\r\r\n\r\rX1\r",
      "X1\nY2\n\nZ3\r\nX-4.5\n",
      "N10 G91 X+1.500 Y-02.0\r\nN20 X.5 Y1.25 Z-0\r\n\r\n  n3 x1 \r\nN 4 G90 X10 Y10\r\nX20(X5)Y;Y7\r\n",
      "X1 Y2\r\nX3\r\nG91 X1\r\nX.5\r\nG90X2\r\nG92 X0 Y0\r\nX1.0\r\nG28 X5\r\nX6.\r\n",
      "N1 G2 X1 Y1 I.5 J-.5\r\nN2 G17 G03 X0 Y0 R1\r\nN3 G18 G2 X1 I1\r\n",
      "X-0 Y-0.0 Z+.0 X- Y. Z-. X+ Y1-2 Z1.2.3 X0000012.5000000 Y9.9999995 Z9999999.5\r\n",
      Bytes("X\0 1+\0\r\0\n0.0\0x0\r\n\0Y5\r\n"),
      "X1E5 Y2e-3 Z 7 X 7 Y+ 7 G 91 X1 G9 1 X2\r\nG90.0 X3 G091 Y4\r\n",
  };
  for (std::size_t k = 0; k < std::size(cases); ++k)
    ExpectSameInPieces("case " + std::to_string(k), cases[k], {1, 2, 3, 5, 16, 1u << 20});
}

TEST(NumberStages, AnNLateInTheProgramTakesBackTheRowsListedBeforeIt) {
  // The rows of the lines before the first N are listed part by part, in
  // batches read on other threads, before that N is met.
  std::string unnumbered, absolute = "G90\r\n", g92;
  for (int line = 0; line < 120; ++line) {
    unnumbered += "G01 X1.5 Y-2 (N" + std::to_string(line) + ")\r\n";
    absolute += "X" + std::to_string(line % 13) + ".5 Z-" + std::to_string(line % 7) + "\r\n";
    g92 += line % 17 == 0 ? "G92 X0 Y0\r\n" : "G90 X" + std::to_string(line) + " Y1\r\n";
  }
  for (const auto& [label, text] :
       {std::pair{"without N", unnumbered}, std::pair{"late N", unnumbered + "N5 X3\r\n" + unnumbered},
        std::pair{"N on the last line", unnumbered + "N5 X3"},
        std::pair{"absolute, late N", absolute + "N5 X3\r\n" + absolute.substr(5)}, std::pair{"G92", g92}})
    ExpectSameInPieces(label, text, {13, 1u << 20});
}

TEST(NumberStages, RandomBytesOfTheTroublesomeKinds) {
  std::mt19937 random(17);
  const std::string alphabet = Bytes("0123456789+-.. XxYyZzIJRGgN9019(); \r\r\n\n\0\xe6");
  for (int round = 0; round < 10; ++round) {
    std::string text(3000, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    ExpectSameInPieces("round " + std::to_string(round), text, {1, 7, 100});
  }
}

TEST(NumberStages, NumbersOfEveryLengthAndEdge) {
  // Long digit runs, many fraction digits, sums beyond 38 digits (where they
  // go on inexactly) and quotients at the ends of the single range.
  const std::string many(60, '9');
  std::string text = "G91 X" + many + " Y." + std::string(40, '0') + "1 Z" + many + "." + many + "\r\n";
  text += "X" + many + " X-" + many + " Y123456789012345678 Y0.000000000000000000001\r\n";
  text += "Z340282356779733661637539395458142568448 Z1" + std::string(50, '0') + "\r\n";
  text += "X.00000000000000000000000000000000000000000001 Y1e45\r\nG90 X" + many + " Y-0.0\r\n";
  std::mt19937 random(5);
  for (int line = 0; line < 300; ++line) {
    text += "N" + std::to_string(line) + (line % 50 == 0 ? " G9" + std::to_string(line % 100 ? 0 : 1) : "");
    for (const char* letter : {" X", " Y", " Z"}) {
      const int whole = static_cast<int>(random() % 5), fraction = static_cast<int>(random() % 9);
      std::string number = random() % 2 ? "-" : "+";
      for (int k = 0; k < whole; ++k) number += static_cast<char>('0' + random() % 10);
      if (fraction > 0) number += ".";
      for (int k = 1; k < fraction; ++k) number += static_cast<char>('0' + random() % 10);
      text += letter + number;
    }
    text += "\r\n";
  }
  ExpectSameInPieces("numbers", text, {1, 13, 4096});
}

TEST(NumberStages, RunsAMillionLongCrossManyPieces) {
  const std::string million(1'000'000, '0');
  const std::string cases[] = {
      "X." + million + "5 Y." + million + "\r\nX1",
      "G91 X" + million + "7 Y" + million + " Z" + million + "\r\n",
      std::string(1'000'000, '\r') + "X1" + std::string(1'000'000, '\n') + "\r\nX",
  };
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    for (const NumberOperation& operation : Operations()) {
      std::vector<std::string> notices;
      const std::string expected = operation.whole(cases[k], &notices);
      const auto stage = operation.stage({1u << 16, 3}, &notices);
      EXPECT_TRUE(RunInPieces(*stage, cases[k], 65536) == expected) << operation.name << " on run " << k;
    }
  }
}

TEST(NumberStages, ManyBlocksAcrossBatchesAndTheirListingParts) {
  // Enough blocks a batch for the listing to be written in several parts,
  // with runs of lines that end the blocks and absolute stretches.
  std::string text;
  std::mt19937 random(11);
  for (int line = 0; line < 30000; ++line) {
    if (line % 997 == 0) text += "\r\n";
    if (line % 4001 == 0) text += line % 8002 == 0 ? "G90\r\n" : "G91\r\n";
    text += "N" + std::to_string(line) + " X" + std::to_string(static_cast<int>(random() % 2000) - 1000) +
            "." + std::to_string(random() % 1000) + " Y-" + std::to_string(random() % 100) + " Z." +
            std::to_string(random() % 10) + "\r\n";
  }
  ExpectSameInPieces("many blocks", text, {4093}, {{}, {1u << 14, 3}, {1u << 16, 8}, {1u << 20, 2}});
}

TEST(NumberStages, StretchesWorkedApartAddUpAsInOrder) {
  // Lines without a mode word are worked out a part at a time and then
  // taken in order: parts begin inside and outside blocks, sums come back
  // to zero and then take a coarser scale, zeros of both signs compete for
  // the peak, absolute stretches follow a G90, and terms too large for the
  // quick path or a mode word send a batch down the line-by-line path.
  const std::string lines[] = {
      "X1.5 Y-0\r\n",
      "N1 X-1.5 Y0 Z.25\r\n",
      "X7 Y-.125\r\n",
      "\r\n",
      "X2 Z-.25\r\n",
      "N2 X-2.000000000000000001 Y+.0\r\n",
      "Y123456789012345678901234567890 X-7\r\n",
      "X-0 Y-0.0 Z+0\r\n",
      "N3 X+.0 Y0 N4 Z1\r\n",
      "G90 X3\r\n",
      "G91 Y-3\r\n",
      "N5 G2 X1 I1 Y-1\r\n",
      "(X9) ;Y9\r\n",
  };
  std::mt19937 random(23);
  std::string text;
  for (int line = 0; line < 600; ++line) {
    // Mostly plain incremental lines, so most batches are worked apart.
    const std::size_t pick = random() % 4 == 0 ? random() % std::size(lines) : random() % 4;
    text += lines[pick];
  }
  ExpectSameInPieces("stretches", text, {5, 4096});
}

TEST(NumberStages, TheSumCheckGivesItsEndInPartsAndStopsWhenRefused) {
  // A listing of megabytes, given in parts behind what was already out.
  std::string text;
  for (int line = 0; line < 120000; ++line)
    text += "N" + std::to_string(line) + " X" + std::to_string(line % 83) + ".5 Y-" +
            std::to_string(line % 7) + "\r\n";
  const std::string expected = SumOutput(text);
  for (const StageSharing sharing : {StageSharing{}, StageSharing{1u << 14, 3}}) {
    std::vector<std::unique_ptr<TextStage>> stages;
    stages.push_back(SumCheckStage(sharing));
    StageChain chain(std::move(stages));
    std::string out = "before";
    for (std::size_t start = 0; start < text.size(); start += 65536)
      chain.Feed(std::string_view(text).substr(start, 65536), out);
    std::string given;
    std::size_t parts = 0;
    EXPECT_TRUE(chain.FinishGiving(out, [&](std::string_view part) {
      given.append(part);
      ++parts;
      return true;
    }));
    EXPECT_TRUE(out.empty());
    EXPECT_GT(parts, 1u);
    EXPECT_TRUE(given == "before" + expected);
  }
  const auto stage = SumCheckStage();
  std::string out;
  stage->Feed(text, out);
  std::size_t asked = 0;
  EXPECT_FALSE(stage->FinishGiving(out, [&](std::string_view) { return ++asked < 2; }));
  EXPECT_EQ(asked, 2u);
}

// The moves read alongside and the lines settled in batches refuse by the
// same line in pieces of any size as over the whole text.
TEST(NumberStages, AConversionRefusesAlikeInPiecesOfAnySize) {
  std::string lead;
  for (int line = 0; lead.size() < 20'000; ++line) lead += "N" + std::to_string(line) + " G1 X1.5 Y-2\r\n";
  struct Case {
    std::string name, text;
    bool refusedToAbsolute, refusedToIncremental;
  };
  // The rewrite's own losses are of lines not in the target's mode.
  const std::vector<Case> cases = {
      {"plain", lead + "G90 X3\r\nX4", false, false},
      {"expression", lead + "#1=5\r\nX#1\r\n", true, true},
      {"call at the end, no CR LF", lead + "M98 P100", true, true},
      {"axis lost after G28", lead + "G28 X0\r\nG91 X5\r\n", true, false},
      {"lost after an unread line", lead + "G28 X0\r\nG91 X5\r\n#1=2\r\n", true, true},
      {"cycle under G91", "G91\r\n" + lead + "G81 X1 Z-2 R1\r\n", true, false},
      {"cycle under G90", "G90\r\n" + lead + "G81 X1 Z-2 R1\r\n", false, true},
  };
  for (const Case& c : cases) {
    for (const LineMode target : {LineMode::Absolute, LineMode::Incremental}) {
      std::string wholeRefusal;
      ConversionSetup whole{{}, false, nullptr, &wholeRefusal};
      RunInPieces(*ModeConversionStage(target, whole), c.text, c.text.size());
      const bool refused = target == LineMode::Absolute ? c.refusedToAbsolute : c.refusedToIncremental;
      EXPECT_EQ(wholeRefusal.empty(), !refused) << c.name;
      for (const std::size_t piece : {std::size_t{3}, std::size_t{4096}}) {
        SCOPED_TRACE(c.name + (target == LineMode::Absolute ? " to absolute" : " to incremental") +
                     " in pieces of " + std::to_string(piece));
        std::string refusal;
        ConversionSetup setup{{}, false, nullptr, &refusal};
        RunInPieces(*ModeConversionStage(target, setup, {1u << 12, 3}), c.text, piece);
        EXPECT_EQ(refusal, wholeRefusal);
      }
    }
  }
}

// One test a way of sharing, so that the corpus's work is shared out.
class NumberCorpusInPieces : public ::testing::TestWithParam<StageSharing> {};

TEST_P(NumberCorpusInPieces, AsWhole) {
  const auto texts = CorpusTexts();
  if (texts.empty()) GTEST_SKIP() << "no corpus at " << STANKOPIS_CORPUS_DIR;
  for (const auto& [name, text] : texts) ExpectSameInPieces(name, text, {4093}, {GetParam()});
}

INSTANTIATE_TEST_SUITE_P(NumberStages, NumberCorpusInPieces,
                         ::testing::Values(StageSharing{}, StageSharing{20000, 3}));

// Jobs started and waited for at once, as the stages share a piece out.
void RunJobs(std::size_t count, const std::function<void(std::size_t)>& job) {
  BackgroundJobs jobs;
  jobs.Start(count, job);
  jobs.Wait();
}

TEST(BackgroundJobs, RunEachJobOnceAndPassOnAFailure) {
  for (const std::size_t count : {0u, 1u, 2u, 7u, 100u}) {
    std::vector<std::atomic<int>> runs(count);
    RunJobs(count, [&](std::size_t k) { ++runs[k]; });
    for (std::size_t k = 0; k < count; ++k) EXPECT_EQ(runs[k].load(), 1) << k << " of " << count;
  }
  std::atomic<int> finished = 0;
  EXPECT_THROW(RunJobs(20,
                       [&](std::size_t k) {
                         if (k == 3) throw std::runtime_error("job 3");
                         ++finished;
                       }),
               std::runtime_error);
  EXPECT_EQ(finished.load(), 19);
  // The workers are still there after a failure.
  std::atomic<int> again = 0;
  RunJobs(50, [&](std::size_t) { ++again; });
  EXPECT_EQ(again.load(), 50);
}

TEST(BackgroundJobs, RunWhileTheCallerGoesOnAndEndByWait) {
  std::vector<std::atomic<int>> runs(64);
  BackgroundJobs jobs;
  jobs.Wait();  // nothing started: nothing to wait for
  for (int round = 0; round < 3; ++round) {
    jobs.Start(runs.size(), [&](std::size_t k) { ++runs[k]; });
    // A round of the caller's own waits for the one under way, then runs.
    std::atomic<int> own = 0;
    RunJobs(10, [&](std::size_t) { ++own; });
    EXPECT_EQ(own.load(), 10);
    jobs.Wait();
    for (std::size_t k = 0; k < runs.size(); ++k) ASSERT_EQ(runs[k].load(), round + 1) << k;
  }
  jobs.Start(5, [](std::size_t k) {
    if (k == 4) throw std::runtime_error("job 4");
  });
  EXPECT_THROW(jobs.Wait(), std::runtime_error);
  jobs.Wait();  // the failure is told once
  // Left unwaited, a round is waited for when its owner goes.
  std::atomic<int> late = 0;
  {
    BackgroundJobs left;
    left.Start(30, [&](std::size_t) { ++late; });
  }
  EXPECT_EQ(late.load(), 30);
}

}  // namespace
}  // namespace stankopis::core
