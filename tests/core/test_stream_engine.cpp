// The streaming engine gives, for any piece size, read-ahead, results kept back
// and failure, what the chain's stages give over the whole text in one piece;
// and it holds no more than its cap while it learns the first modes.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/operations/number_stages.h"
#include "core/operations/operation_catalogue.h"
#include "core/operations/text_stages.h"
#include "core/stream/stream_engine.h"

namespace stankopis::core {
namespace {

// What the input and the output have seen, shared by the main input, the
// reader beside it and the output: how far reading ran ahead of writing.
struct Ledger {
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t read = 0, written = 0, peakAhead = 0;
  bool mainAtEnd = false;
};

struct InputSeams {
  std::size_t mostPerRead = 0;               // 0: all asked; else short reads, as a pipe gives
  std::optional<std::size_t> failAt;         // a read that reaches this byte fails
  std::optional<std::size_t> besideFailsAt;  // the same, for the reader beside
  bool beside = true;                        // whether a second reader can be had
  bool besideWaitsForMainEnd = false;        // the slow reader: see SlowStart
  bool outOfMemory = false;                  // a failing read throws std::bad_alloc
};

class MemoryInput final : public StreamInput {
 public:
  MemoryInput(std::string_view text, const InputSeams& seams, Ledger& ledger, bool isBeside = false)
      : text_(text), seams_(seams), ledger_(ledger), isBeside_(isBeside) {}
  bool Read(char* buffer, std::size_t size, std::size_t& got) override {
    if (isBeside_ && !started_) SlowStart();
    started_ = true;
    got = std::min(size, text_.size() - at_);
    if (seams_.mostPerRead > 0) got = std::min(got, seams_.mostPerRead);
    const std::optional<std::size_t> failAt = isBeside_ ? seams_.besideFailsAt : seams_.failAt;
    if (failAt && at_ + got >= *failAt && got > 0) {
      if (seams_.outOfMemory) throw std::bad_alloc();
      return false;
    }
    std::copy_n(text_.data() + at_, got, buffer);
    at_ += got;
    if (!isBeside_) {
      const std::lock_guard lock(ledger_.mutex);
      ledger_.read += got;
      ledger_.peakAhead = std::max(ledger_.peakAhead, ledger_.read - std::min(ledger_.read, ledger_.written));
      if (got == 0) ledger_.mainAtEnd = true;
      ledger_.changed.notify_all();
    }
    return true;
  }
  std::uint64_t SizeHint() const override { return text_.size(); }
  bool Restart() override {
    at_ = 0;
    if (!isBeside_) {
      const std::lock_guard lock(ledger_.mutex);
      ledger_.read = ledger_.written = 0;
      ledger_.mainAtEnd = false;
    }
    return true;
  }
  std::unique_ptr<StreamInput> ReadBeside() override {
    if (!seams_.beside) return nullptr;
    return std::make_unique<MemoryInput>(text_, seams_, ledger_, /*isBeside=*/true);
  }

 private:
  // The reader beside starts once the main reading has reached the end, or
  // has stood still a while (as it does when it waits for the answer): a
  // stream that held no cap would read all of its input first.
  void SlowStart() {
    if (!seams_.besideWaitsForMainEnd) return;
    std::unique_lock lock(ledger_.mutex);
    for (std::size_t seen = ledger_.read + 1; !ledger_.mainAtEnd && seen != ledger_.read;) {
      seen = ledger_.read;
      ledger_.changed.wait_for(lock, std::chrono::milliseconds(50));
    }
  }

  std::string_view text_;
  const InputSeams& seams_;
  Ledger& ledger_;
  const bool isBeside_;
  std::size_t at_ = 0;
  bool started_ = false;
};

class MemoryOutput final : public StreamOutput {
 public:
  MemoryOutput(Ledger& ledger, std::optional<std::size_t> failAt) : ledger_(ledger), failAt_(failAt) {}
  bool Write(std::string_view bytes) override {
    if (failAt_ && text.size() + bytes.size() >= *failAt_ && !bytes.empty()) return false;
    text.append(bytes);
    const std::lock_guard lock(ledger_.mutex);
    ledger_.written += bytes.size();
    return true;
  }
  std::string text;

 private:
  Ledger& ledger_;
  std::optional<std::size_t> failAt_;
};

// An operation as the chain holds it; a conversion is told its first mode, or not.
struct Operation {
  std::string name;
  std::optional<LineMode> target;  // a mode conversion's
  std::function<std::unique_ptr<TextStage>()> stage;
};

// Small batches, so that a conversion's own holding stays small beside the cap.
StageSharing Small() {
  StageSharing sharing;
  sharing.batchBytes = 4096;
  return sharing;
}

std::vector<Operation> Parse(const std::string& names) {
  std::vector<Operation> chain;
  for (std::size_t from = 0; from <= names.size();) {
    const std::size_t comma = std::min(names.find(',', from), names.size());
    const std::string name = names.substr(from, comma - from);
    from = comma + 1;
    if (name == "plus") chain.push_back({name, {}, [] { return PlusRemovalStage(); }});
    if (name == "zeros") chain.push_back({name, {}, [] { return ZeroRemovalStage(); }});
    if (name == "renumber") chain.push_back({name, {}, RenumberingStage});
    if (name == "spaces") chain.push_back({name, {}, [] { return SpaceInsertionStage(); }});
    if (name == "scale")
      chain.push_back({name, {}, [] { return ScalingStage(7, InComments::Leave, Small()); }});
    if (name == "sum") chain.push_back({name, {}, [] { return SumCheckStage(Small()); }});
    if (name == "reader") chain.push_back({name, {}, ProgramReaderStage});
    if (name == "absolute") chain.push_back({name, LineMode::Absolute, {}});
    if (name == "incremental") chain.push_back({name, LineMode::Incremental, {}});
  }
  return chain;
}

// The stages up to operation end, conversion k told modes[k] where given.
std::vector<std::unique_ptr<TextStage>> Stages(const std::vector<Operation>& chain, std::size_t end,
                                               std::span<const LineMode> modes,
                                               std::vector<std::string>* notices) {
  std::vector<std::unique_ptr<TextStage>> stages;
  std::size_t conversion = 0;
  for (std::size_t k = 0; k < end; ++k) {
    if (!chain[k].target) {
      stages.push_back(chain[k].stage());
      continue;
    }
    std::optional<LineMode> mode;
    if (conversion < modes.size()) mode = modes[conversion];
    ++conversion;
    static_cast<void>(mode);
    ConversionSetup setup;
    setup.notices = notices;
    stages.push_back(ModeConversionStage(*chain[k].target, setup, Small()));
  }
  return stages;
}

StreamChain ChainOf(const std::vector<Operation>& chain, std::vector<std::string>& notices) {
  StreamChain stream;
  stream.conversions = static_cast<std::size_t>(
      std::count_if(chain.begin(), chain.end(), [](const Operation& o) { return o.target.has_value(); }));
  stream.stages = [&chain, &notices](std::span<const LineMode> modes) {
    notices.clear();
    return Stages(chain, chain.size(), modes, &notices);
  };
  stream.probe = [&chain](std::span<const LineMode> modes) {
    std::size_t end = 0;
    for (std::size_t seen = 0; end < chain.size(); ++end)
      if (chain[end].target && seen++ == modes.size()) break;
    ModeProbe probe;
    probe.stages = Stages(chain, end, modes, nullptr);
    auto finder = FirstModeFinderStage();
    probe.finder = finder.get();
    probe.stages.push_back(std::move(finder));
    probe.target = *chain[end].target;
    return probe;
  };
  return stream;
}

// The stages over the whole text in one piece, each conversion finding its
// first mode itself; with their notices.
std::string Expected(const std::vector<Operation>& chain, std::string_view text,
                     std::vector<std::string>& notices) {
  StageChain whole(Stages(chain, chain.size(), {}, &notices));
  return RunInPieces(whole, text, std::max<std::size_t>(text.size(), 1));
}

struct StreamRun {
  StreamEnd end;
  std::string out;
  std::vector<std::string> notices;
  std::size_t peakAhead;
};

StreamRun Stream(const std::string& names, std::string_view text, const StreamSettings& settings,
                 const InputSeams& seams = {}, std::optional<std::size_t> writeFailsAt = {}) {
  const std::vector<Operation> chain = Parse(names);
  Ledger ledger;
  MemoryInput input(text, seams, ledger);
  MemoryOutput output(ledger, writeFailsAt);
  std::vector<std::string> notices;
  const StreamEnd end = StreamThrough(input, ChainOf(chain, notices), output, settings);
  return {end, output.text, notices, ledger.peakAhead};
}

StreamSettings Pieces(std::size_t bytes, std::size_t lookAhead = 0, std::size_t cap = 0) {
  StreamSettings settings;
  settings.pieceBytes = bytes;
  if (lookAhead > 0) settings.lookAheadPieceBytes = lookAhead;
  if (cap > 0) settings.keptBackCap = cap;
  return settings;
}

// Blanks before most letters make each piece's result longer than the piece.
std::string GrowingLines(int count) {
  std::string lines;
  for (int k = 0; k < count; ++k) lines += "N" + std::to_string(k) + "X+1.50Y0002Z-3\r\n";
  return lines;
}

std::string WithLineFarIn(std::string lines, const std::string& line) {
  lines.insert(lines.find("\r\n", lines.size() - lines.size() / 8) + 2, line + "\r\n");
  return lines;
}

const std::vector<std::string> kChains = {
    "plus",
    "zeros,renumber,plus",
    "spaces",
    "scale",
    "sum",
    "incremental",
    "plus,absolute",
    "reader,zeros",
    "absolute,incremental",
    "incremental,plus,incremental",
};

// Each chain a test of its own, so that each is short.
class StreamEngineChains : public ::testing::TestWithParam<std::string> {};

INSTANTIATE_TEST_SUITE_P(Chains, StreamEngineChains, ::testing::ValuesIn(kChains),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = std::to_string(info.index) + "_";
                           for (const char c : info.param) name += c == ',' ? '_' : c;
                           return name;
                         });

TEST_P(StreamEngineChains, AnyPieceSizeGivesTheWholeTextResult) {
  const std::string& names = GetParam();
  const std::string run(5'000, '0');
  const std::vector<std::pair<std::string, std::string>> inputs = {
      {"empty", ""},
      {"line ends", "N1 X+1\r\n\r\nn2 Y0.500\r\r\nN3\rX00\n\n  N4 x0x0X0 \r"},
      {"NUL bytes", std::string("N\0 1+\0\r\0\n0.0\0x0\r\n\0", 19)},
      {"long digit run", "X." + run + "5 Y" + run + "\r\nN" + run + " x" + run},
      {"modes", "X1 Y+2\r\nX3 (G90)\r\nG92 X1\r\nG91 X1.50\r\nX.5 G90\r\nX-2 Y1e3\r\nG91"},
      // Past the pieces read before any thread: read ahead, written on a thread.
      {"growing", GrowingLines(3'000)},
      {"G90 far in", WithLineFarIn(GrowingLines(3'000), "G90 X7 (G91)")},
      {"G91 far in", WithLineFarIn(GrowingLines(3'000), "(G90) G91 X7")},
  };
  for (const auto& [name, text] : inputs) {
    std::vector<std::string> notices;
    const std::string expected = Expected(Parse(names), text, notices);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, std::size_t{65536}}) {
      if (piece == 1 && text.size() > 10'000) continue;  // a million pieces tell nothing more
      SCOPED_TRACE(names + " on " + name + " in pieces of " + std::to_string(piece));
      const StreamRun run = Stream(names, text, Pieces(piece, 1'000));
      EXPECT_EQ(run.end, StreamEnd::Written);
      EXPECT_TRUE(run.out == expected) << run.out.size() << " bytes, not " << expected.size();
      EXPECT_EQ(run.notices, notices);
    }
  }
}

TEST(StreamEngine, ShortReadsAndNoSecondReaderChangeNothing) {
  const std::string text = WithLineFarIn(GrowingLines(3'000), "(G90) G91 X7");
  for (const std::string names : {"zeros", "sum", "incremental", "absolute,incremental"}) {
    std::vector<std::string> notices;
    const std::string expected = Expected(Parse(names), text, notices);
    for (const bool beside : {true, false}) {
      SCOPED_TRACE(names + (beside ? " read beside" : " read first") + " in short reads");
      InputSeams seams;
      seams.mostPerRead = 333;
      seams.beside = beside;
      const StreamRun run = Stream(names, text, Pieces(1024), seams);
      EXPECT_EQ(run.end, StreamEnd::Written);
      EXPECT_TRUE(run.out == expected);
    }
  }
}

// Megabytes read beside the stream only once it has read all it may: the
// stream keeps its results back up to the cap and waits, then writes them
// (the program's first mode is not the target's) or starts again (it is).
TEST(StreamEngine, ResultsKeptBackStopAtTheCap) {
  constexpr std::size_t kPiece = 4096, kCap = 64 << 10;
  // Lines a conversion copies as they are, so that results are as long as their input.
  std::string plain;
  for (int k = 0; plain.size() < (std::size_t{2} << 20); ++k)
    plain += "N" + std::to_string(k) + " M3 F100\r\n";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"incremental", plain},
      {"incremental", WithLineFarIn(plain, "G91")},  // started again
      {"absolute", WithLineFarIn(plain, "G91")},
      // The second conversion's source has no mode word either.
      {"absolute,incremental", plain},
      {"incremental,plus,absolute", WithLineFarIn(plain, "G90")},
  };
  for (const auto& [names, text] : cases) {
    SCOPED_TRACE(names + " on " + std::to_string(text.size()) + " bytes");
    std::vector<std::string> notices;
    const std::string expected = Expected(Parse(names), text, notices);
    InputSeams seams;
    seams.besideWaitsForMainEnd = true;
    const StreamRun run = Stream(names, text, Pieces(kPiece, 64 << 10, kCap), seams);
    EXPECT_EQ(run.end, StreamEnd::Written);
    EXPECT_TRUE(run.out == expected);
    // The cap, what the stages hold in batches and a few pieces on their way.
    EXPECT_LE(run.peakAhead, kCap + 64 * kPiece);
  }
}

TEST(StreamEngine, FailedReadsAndWritesEndTheStream) {
  const std::string text = WithLineFarIn(GrowingLines(3'000), "(G90) G91 X7");
  struct Case {
    std::string names;
    InputSeams seams;
    std::optional<std::size_t> writeFailsAt;
  };
  InputSeams early, late, beside;
  early.failAt = 10;
  late.failAt = text.size() - 10;  // read ahead on the reading thread
  beside.besideFailsAt = text.size() / 2;
  const std::vector<Case> cases = {
      {"zeros", early, {}},         {"zeros", late, {}},   {"incremental", late, {}},
      {"incremental", beside, {}},  {"zeros", {}, 5},      {"zeros", {}, text.size() / 2},
      {"sum", {}, text.size() / 2}, {"absolute", {}, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names);
    const StreamRun run = Stream(c.names, text, Pieces(1024), c.seams, c.writeFailsAt);
    EXPECT_EQ(run.end, StreamEnd::Failed);
  }
}

// Memory running out both beside the stream (learning a conversion's first
// mode) and in it comes out of the stream once, for the caller to say,
// rather than a second time out of the look-ahead's clean-up, which would
// end the process.
TEST(StreamEngine, MemoryRunningOutBesideAndInTheStreamIsThrownOnce) {
  const std::string text = GrowingLines(3'000);
  InputSeams both;
  both.failAt = text.size() - 10;
  both.besideFailsAt = 1;
  both.outOfMemory = true;
  EXPECT_THROW(Stream("incremental", text, Pieces(1024), both), std::bad_alloc);
}

}  // namespace
}  // namespace stankopis::core
