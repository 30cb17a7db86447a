#include "core/stream/stream_engine.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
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
  // After the write before ends, all of bytes goes to the thread, which
  // keeps it; false if a write failed.
  bool HandAll(std::string& bytes) {
    if (!Wait()) return false;
    whole_.swap(bytes);
    side_.Hand([this] {
      failed_ = !output_.Write(whole_);
      std::string().swap(whole_);  // as large as the cap, and wanted no more
    });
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
  std::string handed_, whole_;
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

// Feeds input through the probe until its finder knows the first mode, set
// in mode unless stopped; false when reading failed.
bool FindFirstMode(StreamInput& input, ModeProbe& probe, std::size_t pieceSize,
                   const std::atomic<bool>* stopping, std::optional<LineMode>& mode) {
  StageChain chain(std::move(probe.stages));
  const auto piece = std::make_unique_for_overwrite<char[]>(pieceSize);
  std::string out;
  while (!probe.finder->Mode()) {
    if (stopping != nullptr && stopping->load()) return true;
    std::size_t got = 0;
    if (!input.Read(piece.get(), pieceSize, got)) return false;
    out.clear();
    if (got == 0)
      chain.Finish(out);
    else
      chain.Feed(std::string_view(piece.get(), got), out);
  }
  mode = probe.finder->Mode();
  return true;
}

// Learns the first mode of each conversion in turn, reading input from where
// it began for each; false when reading failed. Stopped, it learns no more.
bool LearnFirstModes(StreamInput& input, const StreamChain& chain, std::size_t pieceSize,
                     std::vector<LineMode>& modes, std::vector<LineMode>& targets,
                     const std::atomic<bool>* stopping = nullptr) {
  while (modes.size() < chain.conversions) {
    if (!modes.empty() && !input.Restart()) return false;
    ModeProbe probe = chain.probe(modes);
    std::optional<LineMode> mode;
    if (!FindFirstMode(input, probe, pieceSize, stopping, mode)) return false;
    if (!mode) return true;  // stopped
    modes.push_back(*mode);
    targets.push_back(probe.target);
  }
  return true;
}

// Learns the first modes on a thread of its own, from a reader of its own,
// while the stream starts as if no conversion's source had a mode word.
class ModeLookAhead {
 public:
  ModeLookAhead() = default;
  ~ModeLookAhead() {
    stopping_ = true;
    // Left while a failure of the stream is on its way out: what the
    // look-ahead threw (memory running out there too) is no longer wanted,
    // and thrown from here it would end the process.
    try {
      side_.WaitForAll();
    } catch (...) {
    }
  }
  // False when the input has no second reader or no thread could start.
  bool Start(StreamInput& input, const StreamChain& chain, std::size_t pieceSize) {
    beside_ = input.ReadBeside();
    if (beside_ == nullptr) return false;
    return side_.TryHand([this, &chain, pieceSize] {
      failed_ = !LearnFirstModes(*beside_, chain, pieceSize, modes_, targets_, &stopping_);
      answered_.store(true, std::memory_order_release);
    });
  }
  // Whether the answer is in, without waiting for it.
  bool Answered() const { return answered_.load(std::memory_order_acquire); }
  // Waits for the answer; false when reading failed (it was made known).
  bool Wait() {
    side_.WaitForAll();
    return !failed_;
  }
  // After Wait: whether every conversion converts as one whose source has no mode word.
  bool AsGuessed() const {
    for (std::size_t k = 0; k < modes_.size(); ++k)
      if (modes_[k] == targets_[k]) return false;
    return true;
  }
  const std::vector<LineMode>& Modes() const { return modes_; }

 private:
  std::unique_ptr<StreamInput> beside_;
  std::vector<LineMode> modes_, targets_;
  bool failed_ = false;
  std::atomic<bool> answered_{false}, stopping_{false};
  SideThread side_{"the mode look-ahead"};  // last, so it ends before what its tasks use
};

enum class Pass {
  Written,
  Failed,
  StartAgain,  // a first mode was the target's: nothing was written, the input is to be streamed again
};

// What the results kept back may do once the look-ahead is asked.
enum class Release { Go, NotYet, Failed, StartAgain };

// One pass of the input through the stages.
class StreamPass {
 public:
  StreamPass(StreamInput& input, std::vector<std::unique_ptr<TextStage>> stages, StreamOutput& output,
             const StreamSettings& settings, ModeLookAhead* guess)
      : input_(input),
        output_(output),
        settings_(settings),
        guess_(guess),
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

  Pass Stream() {
    for (;;) {
      std::string_view piece;
      if (!NextPiece(piece)) {
        writes_.Wait();
        return Pass::Failed;
      }
      if (piece.empty()) return Finish();
      if (++pieces_ >= kThreadPieces) AskAhead();
      // A wrong guess is given up as soon as it is known.
      if (const Release go = Released(/*wait=*/false); go == Release::Failed || go == Release::StartAgain)
        return Stopped(go);
      const std::size_t before = out_.size();
      chain_.Feed(piece, out_);
      lastGrowth_ = out_.size() - before;
      if (out_.size() < handBytes_) continue;
      if (const std::optional<Pass> ended = KeepBackOrHand()) return *ended;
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
    const char* const handedTo = guess_ != nullptr ? out_.data() : writes_.Next();
    for (asked_ = std::max(asked_, pieces_); asked_ < pieces_ + ReadAhead::kDepth; ++asked_) {
      const std::size_t foreseen = out_.size() + (asked_ + 1 - pieces_) * lastGrowth_;
      ahead_.Ask(foreseen >= handBytes_ ? Address(handedTo) + foreseen % block_
                                        : Address(out_.data()) + foreseen);
    }
  }

  // What the results kept back may do, the look-ahead asked (and waited for
  // when wait says).
  Release Released(bool wait) {
    if (guess_ == nullptr) return Release::Go;
    if (!wait && !guess_->Answered()) return Release::NotYet;
    if (!guess_->Wait()) return Release::Failed;
    if (!guess_->AsGuessed()) return Release::StartAgain;
    guess_ = nullptr;
    return keptBack_.empty() || writes_.HandAll(keptBack_) ? Release::Go : Release::Failed;
  }

  static Pass Stopped(Release release) {
    return release == Release::StartAgain ? Pass::StartAgain : Pass::Failed;
  }

  // At the end of the input: the results kept back go out first, once the
  // look-ahead says they may; the sum check settles its whole result at the
  // end, in parts written as they stand.
  Pass Finish() {
    if (!writes_.Wait()) return Pass::Failed;
    if (const Release go = Released(/*wait=*/true); go != Release::Go) return Stopped(go);
    if (!writes_.Wait()) return Pass::Failed;
    return chain_.FinishGiving(out_, [this](std::string_view part) { return output_.Write(part); })
               ? Pass::Written
               : Pass::Failed;
  }

  // Whole blocks of out kept back as the writing thread would take them, or
  // handed to it; rather than keep more than the cap, the stream waits for
  // the answer. The pass's end when that ends it.
  std::optional<Pass> KeepBackOrHand() {
    const std::size_t whole = out_.size() - out_.size() % block_;
    if (guess_ != nullptr && keptBack_.size() + whole > settings_.keptBackCap) {
      if (const Release go = Released(/*wait=*/true); go != Release::Go) return Stopped(go);
    }
    if (guess_ != nullptr) {
      keptBack_.append(out_, 0, whole);
      out_.erase(0, whole);
    } else if (!writes_.Hand(out_, block_)) {
      return Pass::Failed;
    }
    return std::nullopt;
  }

  StreamInput& input_;
  StreamOutput& output_;
  const StreamSettings& settings_;
  ModeLookAhead* guess_;  // null once answered, or when there is none
  StageChain chain_;
  const std::size_t pieceSize_;
  // Results are handed to the writing thread some pieces' worth at a time,
  // in whole blocks of a pipe's usual size: a write a little over it would
  // wait for the reader halfway and leave the pipe a page short for the next.
  const std::size_t handBytes_, block_;
  std::string out_;
  const std::unique_ptr<char[]> buffer_;
  BackgroundWrites writes_;
  std::string keptBack_;  // the results kept back until the look-ahead answers
  ReadAhead ahead_;       // last of those with a thread, so it ends first
  std::size_t pieces_ = 0, asked_ = 0, lastGrowth_ = 0;
};

Pass StreamOnce(StreamInput& input, std::vector<std::unique_ptr<TextStage>> stages, StreamOutput& output,
                const StreamSettings& settings, ModeLookAhead* guess) {
  return StreamPass(input, std::move(stages), output, settings, guess).Stream();
}

}  // namespace

StreamEnd StreamThrough(StreamInput& input, const StreamChain& chain, StreamOutput& output,
                        const StreamSettings& settings) {
  const std::size_t pieceSize = std::max<std::size_t>(settings.pieceBytes, 1);
  std::vector<LineMode> modes, targets;
  if (chain.conversions > 0) {
    // A large input is streamed while its first modes are learned beside it;
    // a small one, or one that cannot be, is read for them first.
    ModeLookAhead guess;
    if (input.SizeHint() > kThreadPieces * pieceSize &&
        guess.Start(input, chain, std::max<std::size_t>(settings.lookAheadPieceBytes, 1))) {
      const std::vector<LineMode> none(chain.conversions, LineMode::None);
      const Pass pass = StreamOnce(input, chain.stages(none), output, settings, &guess);
      if (pass != Pass::StartAgain) return pass == Pass::Written ? StreamEnd::Written : StreamEnd::Failed;
      modes = guess.Modes();
    } else if (!LearnFirstModes(input, chain, pieceSize, modes, targets)) {
      return StreamEnd::Failed;
    }
    if (!input.Restart()) return StreamEnd::Failed;
  }
  return StreamOnce(input, chain.stages(modes), output, settings, nullptr) == Pass::Written
             ? StreamEnd::Written
             : StreamEnd::Failed;
}

}  // namespace stankopis::core
