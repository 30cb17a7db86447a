#pragma once
// One input through a chain of stages to one output, a piece of input at a
// time, so that a run holds a few pieces of the program rather than the
// whole of it. The first pieces are read and worked on the calling thread;
// past them the next pieces are read ahead on a thread of their own and the
// results written on another. Where the system refuses a thread, its work
// runs on the calling thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "core/operations/text_stages.h"

namespace stankopis::core {

// Where the bytes come from. Read is called from one thread at a time, not
// always the same one.
class StreamInput {
 public:
  virtual ~StreamInput() = default;
  // Up to size bytes into buffer; got is 0 at the end. False when reading
  // failed, which the input has made known.
  virtual bool Read(char* buffer, std::size_t size, std::size_t& got) = 0;
};

// Where the results go. Write is called from one thread at a time, not always
// the same one.
class StreamOutput {
 public:
  virtual ~StreamOutput() = default;
  // All of bytes; false when writing failed, which the output has made known.
  virtual bool Write(std::string_view bytes) = 0;
};

struct StreamSettings {
  std::size_t pieceBytes = std::size_t{64} << 10;  // read at a time
};

enum class StreamEnd {
  Written,  // every result went to the output
  Failed,   // reading or writing failed and said so; the output is incomplete
};

// The chain's results of the whole input to output; what the stages settle
// at the end included.
StreamEnd StreamThrough(StreamInput& input, std::vector<std::unique_ptr<TextStage>> stages,
                        StreamOutput& output, const StreamSettings& settings = {});

}  // namespace stankopis::core
