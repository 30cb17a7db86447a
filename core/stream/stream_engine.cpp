#include "core/stream/stream_engine.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "core/stream/side_thread.h"

namespace stankopis::core {

namespace {

constexpr std::size_t kPageBytes = 4096;
constexpr std::size_t kWriteBytes = std::size_t{64} << 10;

// Pieces of input read on the calling thread before any other starts, so that
// a small input starts none, and the results of as many handed to the writing
// thread at a time.
constexpr std::size_t kThreadPieces = 16;

std::uintptr_t Address(const char* p) { return reinterpret_cast<std::uintptr_t>(p); }

// Where in buffer (a page longer than a piece) the piece goes: half a page
// from where its result begins, modulo a page. Some processors (AMD Zen 3)
// copy 25 times slower to a place 1 to 31 bytes past the source modulo a
// page, and stages copy stretches of the piece into their result.
char* PieceStart(char* buffer, std::uintptr_t out) {
  const std::uintptr_t gap = out - reinterpret_cast<std::uintptr_t>(buffer);
  return buffer + (gap + kPageBytes / 2) % kPageBytes;
}

// Writes handed results on a thread of its own, so the kernel's copying of
// one block overlaps the stages' work on the next.
class BackgroundWrites {
 public:
  explicit BackgroundWrites(StreamOutput& output) : output_(output) {}
  // After the write before ends, out's first bytes down to a multiple of block
  // go to the thread and out keeps the rest; false if a write failed.
  bool Hand(std::string& out, std::size_t block) {
    if (!Wait()) return false;
    const std::size_t whole = out.size() - out.size() % block;
    if (whole == 0) return true;
    handed_.reserve(out.capacity());
    handed_.assign(out, whole);
    out.swap(handed_);
    const std::string_view pending = std::string_view(handed_).substr(0, whole);
    side_.Hand([this, pending] { failed_ = !output_.Write(pending); });
    return true;
  }
  // Where out's kept bytes go at the next hand-off, unless it must grow.
  const char* Next() const { return handed_.data(); }
  // Waits for what was handed; false if a write failed (it was made known).
  bool Wait() {
    side_.WaitForAll();
    return !failed_;
  }

 private:
  StreamOutput& output_;
  std::string handed_;
  bool failed_ = false;                    // set by the writing thread, read after waiting for it
  SideThread side_{"the writing thread"};  // last, so it ends before what its tasks use
};

// Reads pieces on a thread of its own ahead of the stages, up to kDepth
// beyond the one they work on: a stage that does little with most pieces
// would otherwise wait for each read. Each is placed as PieceStart places it
// against where its result is foreseen to begin.
class ReadAhead {
 public:
  static constexpr std::size_t kDepth = 4;
  ReadAhead(StreamInput& input, std::size_t pieceSize) : input_(input), pieceSize_(pieceSize) {}
  // Asks for the piece after those asked; no more than kDepth may be asked
  // beyond the one taken last.
  void Ask(std::uintptr_t out) {
    Slot& slot = slots_[asked_++ % kSlots];
    if (slot.buffer == nullptr) slot.buffer = std::make_unique_for_overwrite<char[]>(pieceSize_ + kPageBytes);
    slot.place = PieceStart(slot.buffer.get(), out);
    side_.Hand([this, &slot] { ReadInto(slot); });
  }
  // Waits for the first piece asked and not taken; it stays as it is until
  // kDepth more are asked. False when reading failed.
  bool Take(std::string_view& piece) {
    side_.WaitFor(++taken_);
    const Slot& slot = slots_[(taken_ - 1) % kSlots];
    piece = std::string_view(slot.place, slot.got);
    return !slot.failed;
  }

 private:
  static constexpr std::size_t kSlots = kDepth + 1;
  struct Slot {
    std::unique_ptr<char[]> buffer;
    char* place = nullptr;
    std::size_t got = 0;
    bool failed = false;
  };
  // Past the end or a failure nothing more is read: the stages stop there.
  void ReadInto(Slot& slot) {
    slot.got = 0;
    slot.failed = false;
    if (ended_) return;
    slot.failed = !input_.Read(slot.place, pieceSize_, slot.got);
    ended_ = slot.failed || slot.got == 0;
  }

  StreamInput& input_;
  const std::size_t pieceSize_;
  Slot slots_[kSlots];
  std::size_t asked_ = 0, taken_ = 0;
  bool ended_ = false;                     // the reading thread's own
  SideThread side_{"the reading thread"};  // last, so it ends before what it uses
};

// One pass of the input through the stages.
class StreamPass {
 public:
  StreamPass(StreamInput& input, std::vector<std::unique_ptr<TextStage>> stages, StreamOutput& output,
             const StreamSettings& settings)
      : input_(input),
        output_(output),
        chain_(std::move(stages)),
        pieceSize_(std::max<std::size_t>(settings.pieceBytes, 1)),
        handBytes_(kThreadPieces * pieceSize_),
        block_(std::min(kWriteBytes, pieceSize_)),
        buffer_(std::make_unique_for_overwrite<char[]>(pieceSize_ + kPageBytes)),
        writes_(output),
        ahead_(input, pieceSize_) {
    // Space for what most pieces give after what is kept, made before a piece
    // is placed.
    out_.reserve(handBytes_ + 2 * pieceSize_ + kPageBytes);
  }

  StreamEnd Stream() {
    for (;;) {
      std::string_view piece;
      if (!NextPiece(piece)) {
        writes_.Wait();
        return StreamEnd::Failed;
      }
      if (piece.empty()) return Finish();
      if (++pieces_ >= kThreadPieces) AskAhead();
      const std::size_t before = out_.size();
      chain_.Feed(piece, out_);
      lastGrowth_ = out_.size() - before;
      if (out_.size() < handBytes_) continue;
      if (!writes_.Hand(out_, block_)) return StreamEnd::Failed;
    }
  }

 private:
  // The first pieces on the calling thread, the rest from the read-ahead;
  // false when reading failed.
  bool NextPiece(std::string_view& piece) {
    if (pieces_ >= kThreadPieces) return ahead_.Take(piece);
    char* const place = PieceStart(buffer_.get(), Address(out_.data()) + out_.size());
    std::size_t got = 0;
    const bool read = input_.Read(place, pieceSize_, got);
    piece = std::string_view(place, got);
    return read;
  }

  // Past the first pieces the next ones are read while this one is worked.
  // Each result is foreseen to begin where this one's grew as the last did,
  // which lines of one kind do within some bytes.
  void AskAhead() {
    const char* const handedTo = writes_.Next();
    for (asked_ = std::max(asked_, pieces_); asked_ < pieces_ + ReadAhead::kDepth; ++asked_) {
      const std::size_t foreseen = out_.size() + (asked_ + 1 - pieces_) * lastGrowth_;
      ahead_.Ask(foreseen >= handBytes_ ? Address(handedTo) + foreseen % block_
                                        : Address(out_.data()) + foreseen);
    }
  }

  // At the end of the input the sum check settles its whole result, in parts
  // written as they stand.
  StreamEnd Finish() {
    if (!writes_.Wait()) return StreamEnd::Failed;
    return chain_.FinishGiving(out_, [this](std::string_view part) { return output_.Write(part); })
               ? StreamEnd::Written
               : StreamEnd::Failed;
  }

  StreamInput& input_;
  StreamOutput& output_;
  StageChain chain_;
  const std::size_t pieceSize_;
  // Results are handed to the writing thread some pieces' worth at a time,
  // in whole blocks of a pipe's usual size: a write a little over it would
  // wait for the reader halfway and leave the pipe a page short for the next.
  const std::size_t handBytes_, block_;
  std::string out_;
  const std::unique_ptr<char[]> buffer_;
  BackgroundWrites writes_;
  ReadAhead ahead_;  // last of those with a thread, so it ends first
  std::size_t pieces_ = 0, asked_ = 0, lastGrowth_ = 0;
};

}  // namespace

StreamEnd StreamThrough(StreamInput& input, std::vector<std::unique_ptr<TextStage>> stages,
                        StreamOutput& output, const StreamSettings& settings) {
  return StreamPass(input, std::move(stages), output, settings).Stream();
}

}  // namespace stankopis::core
