#pragma once
// One input through a chain of stages to one output, a piece of input at a
// time, so that a run holds a few pieces of the program rather than the
// whole of it. The first pieces are read and worked on the calling thread;
// past them the next pieces are read ahead on a thread of their own and the
// results written on another. A chain with mode conversions first learns
// each conversion's first mode: a small input is read for it beforehand, a
// large one beside the stream, whose results are kept back (up to a cap) until
// the answer says whether the stream guessed right or must start again.
// Where the system refuses a thread, its work runs on the calling thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "core/operations/number_stages.h"
#include "core/operations/text_stages.h"
#include "core/text/program_words.h"

namespace stankopis::core {

// Where the bytes come from. Read is called from one thread at a time, not
// always the same one.
class StreamInput {
 public:
  virtual ~StreamInput() = default;
  // Up to size bytes into buffer; got is 0 at the end. False when reading
  // failed, which the input has made known.
  virtual bool Read(char* buffer, std::size_t size, std::size_t& got) = 0;
  // The bytes from where reading began to the end, as far as known beforehand.
  virtual std::uint64_t SizeHint() const = 0;
  // Reading from where it began once more; false when that failed (made known).
  virtual bool Restart() = 0;
  // A reader of the same bytes of its own, from where this one began, to be
  // read on another thread; null when there can be none.
  virtual std::unique_ptr<StreamInput> ReadBeside() = 0;
};

// Where the results go. Write is called from one thread at a time, not always
// the same one.
class StreamOutput {
 public:
  virtual ~StreamOutput() = default;
  // All of bytes; false when writing failed, which the output has made known.
  virtual bool Write(std::string_view bytes) = 0;
};

// The stages that learn what one mode conversion of a chain finds as the
// first mode of its source: those before it, then the finder.
struct ModeProbe {
  std::vector<std::unique_ptr<TextStage>> stages;
  const FirstModeFinder* finder = nullptr;
  LineMode target = LineMode::None;  // the conversion's; a first mode of another kind converts as none
};

struct StreamChain {
  std::size_t conversions = 0;  // mode conversions in the chain
  // The stages, the k-th conversion told firstModes[k] as the first mode of
  // its source (each is told one).
  std::function<std::vector<std::unique_ptr<TextStage>>(std::span<const LineMode> firstModes)> stages;
  // The probe of conversion firstModes.size(), those before it told theirs.
  // Called on another thread than the caller's.
  std::function<ModeProbe(std::span<const LineMode> firstModes)> probe;
};

struct StreamSettings {
  std::size_t pieceBytes = std::size_t{64} << 10;           // read at a time
  std::size_t lookAheadPieceBytes = std::size_t{64} << 10;  // read at a time for the first modes
  // The most bytes of results kept back while the first modes are still
  // being learned; past it the stream waits for them.
  std::size_t keptBackCap = std::size_t{64} << 20;
};

enum class StreamEnd {
  Written,  // every result went to the output
  Failed,   // reading or writing failed and said so; the output is incomplete
};

// The chain's results of the whole input to output; what the stages settle
// at the end included.
StreamEnd StreamThrough(StreamInput& input, const StreamChain& chain, StreamOutput& output,
                        const StreamSettings& settings = {});

}  // namespace stankopis::core
