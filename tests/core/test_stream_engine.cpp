// The streaming engine gives, for any piece size, read-ahead and failure,
// what the chain's stages give over the whole text in one piece.

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "core/operations/number_stages.h"
#include "core/operations/operation_catalogue.h"
#include "core/operations/text_stages.h"
#include "core/stream/stream_engine.h"

namespace stankopis::core {
namespace {

// Faults for MemoryInput to play. The defaults give a plain read to the end, and outOfMemory has
// an effect only together with failAt.
struct InputSeams {
  std::size_t mostPerRead = 0;        // 0: all asked; else short reads, as a pipe gives
  std::optional<std::size_t> failAt;  // a read that reaches this byte fails
  bool outOfMemory = false;           // a failing read throws std::bad_alloc
};

// Gives out a text held in memory. It keeps a view of the text and a reference to the seams, so
// both must outlive it.
class MemoryInput final : public StreamInput {
 public:
  MemoryInput(std::string_view text, const InputSeams& seams) : text_(text), seams_(seams) {}
  bool Read(char* buffer, std::size_t size, std::size_t& got) override {
    // At the end of the text got becomes 0 and the call still returns true: that is how the end
    // differs from a failure. at_ never passes the size, so the subtraction cannot wrap.
    got = std::min(size, text_.size() - at_);
    if (seams_.mostPerRead > 0) got = std::min(got, seams_.mostPerRead);
    // A failing read copies nothing and leaves at_ where it was, so trying the same read again
    // fails again. Reads that give no bytes do not fail.
    if (seams_.failAt && at_ + got >= *seams_.failAt && got > 0) {
      if (seams_.outOfMemory) throw std::bad_alloc();
      return false;
    }
    std::copy_n(text_.data() + at_, got, buffer);
    at_ += got;
    return true;
  }

 private:
  std::string_view text_;
  const InputSeams& seams_;
  std::size_t at_ = 0;
};

// Gathers what is written, or refuses the write that would bring the total up to failAt. With
// failAt 5, a write of 3 bytes is kept and a following one of 2 is refused whole; an empty write
// always succeeds.
class MemoryOutput final : public StreamOutput {
 public:
  explicit MemoryOutput(std::optional<std::size_t> failAt) : failAt_(failAt) {}
  bool Write(std::string_view bytes) override {
    if (failAt_ && text.size() + bytes.size() >= *failAt_ && !bytes.empty()) return false;
    text.append(bytes);
    return true;
  }
  std::string text;

 private:
  std::optional<std::size_t> failAt_;
};

// An operation as the chain holds it.
struct Operation {
  std::string name;
  // Decides how Stages builds the operation: when it is set, stage is left empty and must not be
  // called.
  std::optional<LineMode> target;  // a mode conversion's
  std::function<std::unique_ptr<TextStage>()> stage;
};

// Small batches, so that batches end within the tests' texts.
StageSharing Small() {
  StageSharing sharing;
  // GrowingLines(3'000) makes 61,890 bytes, over fifteen times this size.
  sharing.batchBytes = 4096;
  return sharing;
}

std::vector<Operation> Parse(const std::string& names) {
  std::vector<Operation> chain;
  // The bound is <= and a missing comma counts as the end of the text, so the last name is taken
  // too. For "zeros,plus" from goes 0, 6, 11, and 11 is past the size of 10. A name not known
  // below adds nothing, without an error.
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

// Builds new stages on each call, since a stage carries state through a text and cannot be used
// for a second one. Only the mode conversions are given notices, which has to live as long as the
// stages do.
std::vector<std::unique_ptr<TextStage>> Stages(const std::vector<Operation>& chain,
                                               std::vector<std::string>* notices) {
  std::vector<std::unique_ptr<TextStage>> stages;
  for (const Operation& operation : chain) {
    if (!operation.target) {
      stages.push_back(operation.stage());
      continue;
    }
    ConversionSetup setup;
    setup.notices = notices;
    stages.push_back(ModeConversionStage(*operation.target, setup, Small()));
  }
  return stages;
}

// The stages over the whole text in one piece, with their notices.
std::string Expected(const std::vector<Operation>& chain, std::string_view text,
                     std::vector<std::string>& notices) {
  StageChain whole(Stages(chain, &notices));
  // An empty text would ask for pieces of 0 bytes; the lower bound makes it 1.
  return RunInPieces(whole, text, std::max<std::size_t>(text.size(), 1));
}

struct StreamRun {
  StreamEnd end;
  std::string out;
  std::vector<std::string> notices;
};

// Runs one chain through the engine with its own input, output and notices, so no run sees what
// another left. An exception from the engine passes straight through to the caller.
StreamRun Stream(const std::string& names, std::string_view text, const StreamSettings& settings,
                 const InputSeams& seams = {}, std::optional<std::size_t> writeFailsAt = {}) {
  const std::vector<Operation> chain = Parse(names);
  MemoryInput input(text, seams);
  MemoryOutput output(writeFailsAt);
  std::vector<std::string> notices;
  // The notices are filled while the text streams, so they are complete only after this call.
  const StreamEnd end = StreamThrough(input, Stages(chain, &notices), output, settings);
  return {end, output.text, notices};
}

StreamSettings Pieces(std::size_t bytes) {
  StreamSettings settings;
  settings.pieceBytes = bytes;
  return settings;
}

// Blanks before most letters make each piece's result longer than the piece.
std::string GrowingLines(int count) {
  std::string lines;
  // Each line has a plus sign, leading and trailing zeros and words without blanks, so the
  // removal, spacing and numbering stages all find something to change.
  for (int k = 0; k < count; ++k) lines += "N" + std::to_string(k) + "X+1.50Y0002Z-3\r\n";
  return lines;
}

std::string WithLineFarIn(std::string lines, const std::string& line) {
  // Goes to seven eighths of the text and inserts after the next line end, so the new line stands
  // between whole lines. A CR LF must follow that point: if none were found, the sum would wrap
  // round to 1 and split the first line.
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
                           // Test names may hold only letters, digits and underscores, so commas
                           // are replaced: the second chain becomes "1_zeros_renumber_plus". The
                           // index keeps names unique.
                           std::string name = std::to_string(info.index) + "_";
                           for (const char c : info.param) name += c == ',' ? '_' : c;
                           return name;
                         });

TEST_P(StreamEngineChains, AnyPieceSizeGivesTheWholeTextResult) {
  const std::string& names = GetParam();
  // Longer than the 4096-byte piece and batch, so a run of digits has to be carried over at least
  // one boundary.
  const std::string run(5'000, '0');
  // For "NUL bytes" the length 19 is the 18 bytes written plus the literal's closing NUL, so the
  // text ends in two NULs' worth of odd input: CR LF and then NULs with no line end.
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
      // Leaves out the growing texts and also the long digit run, which is 20,010 bytes. The short
      // texts are still cut at every byte.
      if (piece == 1 && text.size() > 10'000) continue;  // a million pieces tell nothing more
      SCOPED_TRACE(names + " on " + name + " in pieces of " + std::to_string(piece));
      const StreamRun run = Stream(names, text, Pieces(piece));
      EXPECT_EQ(run.end, StreamEnd::Written);
      // Compared as a bool so that a failure prints two sizes, not two texts of tens of thousands
      // of bytes.
      EXPECT_TRUE(run.out == expected) << run.out.size() << " bytes, not " << expected.size();
      EXPECT_EQ(run.notices, notices);
    }
  }
}

TEST(StreamEngine, ShortReadsChangeNothing) {
  const std::string text = WithLineFarIn(GrowingLines(3'000), "(G90) G91 X7");
  for (const std::string names : {"zeros", "sum", "incremental", "absolute,incremental"}) {
    SCOPED_TRACE(names + " in short reads");
    std::vector<std::string> notices;
    const std::string expected = Expected(Parse(names), text, notices);
    InputSeams seams;
    // Less than a third of a piece, so a read that gives fewer bytes than asked must not be taken
    // for the end of the text.
    seams.mostPerRead = 333;
    const StreamRun run = Stream(names, text, Pieces(1024), seams);
    EXPECT_EQ(run.end, StreamEnd::Written);
    EXPECT_TRUE(run.out == expected);
  }
}

TEST(StreamEngine, FailedReadsAndWritesEndTheStream) {
  const std::string text = WithLineFarIn(GrowingLines(3'000), "(G90) G91 X7");
  struct Case {
    std::string names;
    InputSeams seams;
    std::optional<std::size_t> writeFailsAt;
  };
  InputSeams early, late;
  // Falls within the first piece, so the very first read fails and no text ever reaches the
  // stages.
  early.failAt = 10;
  late.failAt = text.size() - 10;  // read ahead on the reading thread
  const std::vector<Case> cases = {
      {"zeros", early, {}},           {"zeros", late, {}},
      {"incremental", late, {}},      {"zeros", {}, 5},
      {"zeros", {}, text.size() / 2}, {"sum", {}, text.size() / 2},
      {"absolute", {}, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names);
    const StreamRun run = Stream(c.names, text, Pieces(1024), c.seams, c.writeFailsAt);
    // Only the outcome is checked: what was written before the failure is left open.
    EXPECT_EQ(run.end, StreamEnd::Failed);
  }
}

// Memory running out on the reading thread comes out of the stream, for the
// caller to say, once the other threads have ended.
TEST(StreamEngine, MemoryRunningOutWhileReadingAheadIsThrownToTheCaller) {
  const std::string text = GrowingLines(3'000);
  InputSeams seams;
  seams.failAt = text.size() - 10;
  // Turns the failing read from a false return, which would end as StreamEnd::Failed, into an
  // exception.
  seams.outOfMemory = true;
  EXPECT_THROW(Stream("incremental", text, Pieces(1024), seams), std::bad_alloc);
}

}  // namespace
}  // namespace stankopis::core
