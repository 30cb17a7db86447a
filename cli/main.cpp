// stankopis-cli: the editor's clean-up operations for many programs at once.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/cli_compare.h"
#include "cli/cli_io.h"
#include "cli/cli_link.h"
#include "cli/cli_operations.h"
#include "cli/cli_options.h"
#include "core/code_page.h"
#include "core/large_room.h"
#include "core/text_stages.h"
#include "files/program_file.h"
#include "stankopis/version.h"

namespace {

using namespace stankopis;

constexpr std::string_view kStandardInput = "стандартный ввод";
constexpr std::string_view kStandardOutput = "стандартный вывод";

// Names and texts from the command line may be any bytes; messages carry them escaped.
void Complain(std::string_view subject, std::string_view message) {
  std::string line = "stankopis-cli: ";
  if (!subject.empty()) line.append(core::EscapedUtf8(subject)).append(": ");
  line.append(core::EscapedUtf8(message)).append("\n");
  cli::WriteAll(STDERR_FILENO, line);
}

std::string FailureText(const files::FileFailure& failure) {
  std::string text;
  if (!failure.reason.empty()) text.append(failure.reason).append(" (");
  text.append(failure.description).append(failure.reason.empty() ? " (ошибка " : ", ошибка ");
  return text.append(std::to_string(failure.Code())).append(")");
}

std::string_view InputName(const std::string& file);

// The result of one input's bytes, but for Tail; the operations' notices are
// said on stderr under the input's name.
std::string Transform(const cli::Invocation& invocation, std::string bytes, const std::string& file) {
  std::vector<std::string> notices;
  std::string result;
  if (invocation.raw) {
    result = cli::RunOperations(invocation.chain, bytes, invocation.args, &notices);
  } else {
    // The reader's stage gives ParseProgram's text, in one copy where lines are as the text holds them.
    const std::string text = core::RunInPieces(*core::ProgramReaderStage(), bytes, bytes.size());
    std::string().swap(bytes);
    result = cli::RunOperations(invocation.chain, text, invocation.args, &notices);
  }
  for (const std::string& notice : notices) Complain(InputName(file), notice);
  return result;
}

// What follows each result: the CR LF a saved program ends with, written
// apart rather than copying the whole result to add it.
std::string_view Tail(const cli::Invocation& invocation) { return invocation.raw ? "" : "\r\n"; }

files::FileFailure WriteResults(const std::string& path, std::span<const std::string> results,
                                std::string_view tail, files::SpecialTarget special) {
  files::FileWriter writer;
  if (auto failure = writer.Open(path, special)) return failure;
  for (const std::string& result : results) {
    if (auto failure = writer.Write(result)) return failure;
    if (auto failure = writer.Write(tail)) return failure;
  }
  return writer.Commit();
}

std::string_view InputName(const std::string& file) {
  return file == "-" ? kStandardInput : std::string_view(file);
}

// The result of one input, or false after complaining.
bool ReadAndTransform(const cli::Invocation& invocation, const std::string& file, std::string& result) {
  std::string bytes;
  const files::FileFailure failure =
      file == "-" ? files::ReadDescriptor(STDIN_FILENO, bytes) : files::ReadFileBytes(file, bytes);
  if (failure) {
    Complain(InputName(file), FailureText(failure));
    return false;
  }
  result = Transform(invocation, std::move(bytes), file);
  return true;
}

// Where a streamed result goes: standard output as it comes, or -o through
// its temporary file.
class Destination {
 public:
  explicit Destination(const cli::Invocation& invocation) : output_(invocation.output) {}
  bool Open() {
    if (output_.empty()) return true;
    return Check(writer_.Open(output_, files::SpecialTarget::WriteInto));
  }
  bool Write(std::string_view bytes) {
    if (output_.empty()) {
      if (const int error = cli::WriteAll(STDOUT_FILENO, bytes)) {
        Complain(kStandardOutput, cli::StandardOutputError(error));
        return false;
      }
      return true;
    }
    return Check(writer_.Write(bytes));
  }
  bool Commit() { return output_.empty() || Check(writer_.Commit()); }

 private:
  bool Check(const files::FileFailure& failure) {
    if (failure) Complain(output_, FailureText(failure));
    return !failure;
  }
  const std::string& output_;
  files::FileWriter writer_;
};

// Bytes read at a time; a test may make it tiny to cut every line end and
// digit run between two pieces.
std::size_t PieceSize() {
  constexpr std::size_t kPiece = std::size_t{64} << 10;
  const char* given = std::getenv("STANKOPIS_CLI_PIECE_BYTES");
  const long value = given != nullptr ? std::atol(given) : 0;
  return value > 0 && static_cast<std::size_t>(value) < kPiece ? static_cast<std::size_t>(value) : kPiece;
}

constexpr std::size_t kPageBytes = 4096;
constexpr std::size_t kWriteBytes = std::size_t{64} << 10;

std::uintptr_t Address(const char* p) { return reinterpret_cast<std::uintptr_t>(p); }

// Where in buffer (a page longer than a piece) the piece goes: half a page
// from where its result begins, modulo a page. Some processors (AMD Zen 3) copy 25 times slower to
// a place 1 to 31 bytes past the source modulo a page, and stages copy
// stretches of the piece into their result.
char* PieceStart(char* buffer, std::uintptr_t out) {
  const std::uintptr_t gap = out - reinterpret_cast<std::uintptr_t>(buffer);
  return buffer + (gap + kPageBytes / 2) % kPageBytes;
}

// Pieces a thread waits for before it starts, so that a small input has
// none, and the results of as many handed to the writing thread at a time.
constexpr std::size_t kThreadPieces = 16;

// One task at a time on a thread of its own, started with the first task,
// which a small input never hands. What a task sets is seen after Wait.
class SideThread {
 public:
  SideThread() = default;
  SideThread(const SideThread&) = delete;
  SideThread& operator=(const SideThread&) = delete;
  ~SideThread() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  // After the task before ends.
  void Start(std::function<void()> task) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !task_; });
    task_ = std::move(task);
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    lock.unlock();
    changed_.notify_all();
  }
  void Wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !task_; });
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return task_ || stopping_; });
      if (!task_) return;
      lock.unlock();
      task_();
      lock.lock();
      task_ = nullptr;
      changed_.notify_all();
    }
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> task_;
  bool stopping_ = false;
  std::thread thread_;
};

// Writes handed results on a thread of its own, so the kernel's copying of
// one block overlaps the stages' work on the next.
class BackgroundWrites {
 public:
  explicit BackgroundWrites(Destination& destination) : destination_(destination) {}
  // After the write before ends, out's first bytes down to a multiple of block
  // go to the thread and out keeps the rest; false if a write failed.
  bool Hand(std::string& out, std::size_t block) {
    side_.Wait();
    if (failed_) return false;
    const std::size_t whole = out.size() - out.size() % block;
    if (whole == 0) return true;
    handed_.reserve(out.capacity());
    handed_.assign(out, whole);
    out.swap(handed_);
    const std::string_view pending = std::string_view(handed_).substr(0, whole);
    side_.Start([this, pending] {
      if (!destination_.Write(pending)) failed_ = true;
    });
    return true;
  }
  // After the write before ends, all of bytes goes to the thread, which
  // keeps it; false if a write failed.
  bool HandAll(std::string& bytes) {
    side_.Wait();
    if (failed_) return false;
    whole_.swap(bytes);
    side_.Start([this] {
      if (!destination_.Write(whole_)) failed_ = true;
    });
    return true;
  }
  // Where out's kept bytes go at the next hand-off, unless it must grow.
  const char* Next() const { return handed_.data(); }
  // Waits for what was handed; false if a write failed (it was complained of).
  bool Wait() {
    side_.Wait();
    return !failed_;
  }

 private:
  Destination& destination_;
  std::string handed_, whole_;
  bool failed_ = false;
  SideThread side_;  // last, so it ends before what its tasks use
};

// Reads pieces on a thread of its own ahead of the stages, up to kDepth
// beyond the one they work on: a stage that does little with most pieces
// would otherwise wait for each read. Each is placed as PieceStart places it
// against where its result is foreseen to begin.
class ReadAhead {
 public:
  static constexpr std::size_t kDepth = 4;
  ReadAhead(files::PieceReader& reader, std::size_t pieceSize) : reader_(reader), pieceSize_(pieceSize) {}
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;
  ~ReadAhead() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  // Asks for the piece after those asked; no more than kDepth may be asked
  // beyond the one taken last.
  void Ask(std::uintptr_t out) {
    Slot& slot = slots_[asked_ % kSlots];
    if (slot.buffer == nullptr) slot.buffer = std::make_unique_for_overwrite<char[]>(pieceSize_ + kPageBytes);
    slot.place = PieceStart(slot.buffer.get(), out);
    {
      const std::lock_guard lock(mutex_);
      ++asked_;
      if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    changed_.notify_all();
  }
  // Waits for the first piece asked and not taken; it stays as it is until
  // kDepth more are asked.
  files::FileFailure Take(std::string_view& piece) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return read_ > taken_; });
    const Slot& slot = slots_[taken_++ % kSlots];
    piece = std::string_view(slot.place, slot.got);
    return slot.failure;
  }

 private:
  static constexpr std::size_t kSlots = kDepth + 1;
  struct Slot {
    std::unique_ptr<char[]> buffer;
    char* place = nullptr;
    std::size_t got = 0;
    files::FileFailure failure;
  };
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return stopping_ || asked_ > read_; });
      if (stopping_) return;
      Slot& slot = slots_[read_ % kSlots];
      lock.unlock();
      // Past the end or a failure nothing more is read: the stages stop there.
      slot.got = 0;
      slot.failure = {};
      if (!ended_) {
        slot.failure = reader_.Read(slot.place, pieceSize_, slot.got);
        ended_ = slot.failure || slot.got == 0;
      }
      lock.lock();
      ++read_;
      changed_.notify_all();
    }
  }

  files::PieceReader& reader_;
  const std::size_t pieceSize_;
  Slot slots_[kSlots];
  bool ended_ = false;  // the reading thread's own
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t asked_ = 0, read_ = 0, taken_ = 0;
  bool stopping_ = false;
  std::thread thread_;  // last, so it ends before what it uses
};

// The input read again from offset start, with a reader of its own.
files::FileFailure ReadFromAgain(int fd, off_t start, files::PieceReader& reader) {
  if (::lseek(fd, start, SEEK_SET) < 0) return files::MakeFailure(files::FailureNumberOf(errno));
  reader = files::PieceReader(fd);
  return reader.Start();
}

// Learns the program's first mode on a thread of its own, from a second
// descriptor of the input, while the conversion starts as if the program had
// none: the results are held until the answer says whether that was so.
class ModeLookAhead {
 public:
  ModeLookAhead() = default;
  ModeLookAhead(const ModeLookAhead&) = delete;
  ModeLookAhead& operator=(const ModeLookAhead&) = delete;
  ~ModeLookAhead() {
    stopping_ = true;
    side_.Wait();
    if (fd_ >= 0) ::close(fd_);
  }
  // Begins reading the input open as fd from offset start; false when it
  // cannot be opened again.
  bool Start(const cli::Invocation& invocation, int fd, const files::PieceReader& reader, off_t start) {
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0 || !reader.IsSameFile(fd_) || ::lseek(fd_, start, SEEK_SET) != start) return false;
    auto probe = std::make_shared<cli::ModeProbe>(cli::ModeProbeStages(invocation.chain, invocation.args));
    target_ = probe->target;
    if (!invocation.raw) probe->stages.insert(probe->stages.begin(), core::ProgramReaderStage());
    side_.Start([this, probe] { Learn(*probe); });
    return true;
  }
  // Whether the answer is in, without waiting for it.
  bool Answered() const { return answered_.load(std::memory_order_acquire); }
  // Waits for the answer: whether the program converts as one without a mode word.
  files::FileFailure Wait(bool& asGuessed) {
    side_.Wait();
    asGuessed = mode_ != target_;
    return failure_;
  }
  core::LineMode Mode() const { return mode_; }

 private:
  void Learn(cli::ModeProbe& probe) {
    files::PieceReader reader(fd_);
    failure_ = reader.Start();
    core::StageChain chain(std::move(probe.stages));
    // A test may make its pieces tiny, so that the stream holds results before the answer.
    const char* given = std::getenv("STANKOPIS_CLI_LOOK_AHEAD_BYTES");
    const long value = given != nullptr ? std::atol(given) : 0;
    const std::size_t pieceSize =
        value > 0 ? std::min(static_cast<std::size_t>(value), PieceSize()) : PieceSize();
    const auto piece = std::make_unique_for_overwrite<char[]>(pieceSize);
    std::string out;
    while (!failure_ && !probe.finder->Mode() && !stopping_) {
      std::size_t got = 0;
      failure_ = reader.Read(piece.get(), pieceSize, got);
      if (failure_) break;
      out.clear();
      if (got == 0)
        chain.Finish(out);
      else
        chain.Feed(std::string_view(piece.get(), got), out);
    }
    if (probe.finder->Mode()) mode_ = *probe.finder->Mode();
    answered_.store(true, std::memory_order_release);
  }

  int fd_ = -1;
  core::LineMode target_ = core::LineMode::None, mode_ = core::LineMode::None;
  files::FileFailure failure_;
  std::atomic<bool> answered_{false}, stopping_{false};
  SideThread side_;  // last, so it ends before what its tasks use
};

// The most results held while the look-ahead reads; a test may make it tiny.
std::size_t HeldLimit() {
  const char* given = std::getenv("STANKOPIS_CLI_HELD_BYTES");
  const long value = given != nullptr ? std::atol(given) : 0;
  return value > 0 ? static_cast<std::size_t>(value) : std::size_t{64} << 20;
}

// What Stream gives when the look-ahead found the program's first mode to
// be the target's: nothing was written, and the input is to be streamed again.
constexpr int kStreamAgain = -2;

// One input through stages, a piece at a time: the run holds a piece of the
// program, not the whole of it, and its bytes are those of Transform.
int Stream(const cli::Invocation& invocation, std::vector<std::unique_ptr<core::TextStage>> stages,
           files::PieceReader& reader, const std::vector<std::string>& notices, Destination& destination,
           ModeLookAhead* guess) {
  if (!invocation.raw) stages.insert(stages.begin(), core::ProgramReaderStage());
  core::StageChain chain(std::move(stages));
  const std::size_t pieceSize = PieceSize();
  // Results are handed to the writing thread some pieces' worth at a time,
  // in whole blocks of a pipe's usual room: a write a little over it would
  // wait for the reader halfway and leave the pipe a page short for the next.
  const std::size_t handBytes = kThreadPieces * pieceSize, block = std::min(kWriteBytes, pieceSize);
  // Room for what most pieces give after what is held, made before a piece
  // is placed.
  std::string out;
  out.reserve(handBytes + 2 * pieceSize + kPageBytes);
  const auto buffer = std::make_unique_for_overwrite<char[]>(pieceSize + kPageBytes);
  BackgroundWrites writes(destination);
  // A pipe of a megabyte, the most a user may usually ask, lets the writing
  // thread run ahead of the pipe's reader rather than wait on every 64 KiB.
  // Anything else refuses, which is no matter; a larger pipe is left so.
  constexpr int kPipeBytes = 1 << 20;
  if (invocation.output.empty() && ::fcntl(STDOUT_FILENO, F_GETPIPE_SZ) < kPipeBytes)
    ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, kPipeBytes);
  // The results held until the look-ahead answers; 1 when they may go out,
  // 0 while it is still reading, else (below 0) what Stream is to give.
  std::string held;
  const std::size_t heldLimit = HeldLimit();
  const auto released = [&](bool wait) {
    if (guess == nullptr) return 1;
    if (!wait && !guess->Answered()) return 0;
    bool asGuessed = false;
    if (const files::FileFailure failure = guess->Wait(asGuessed)) {
      Complain(InputName(invocation.files.front()), FailureText(failure));
      return -1;
    }
    if (!asGuessed) return kStreamAgain;
    guess = nullptr;
    return held.empty() || writes.HandAll(held) ? 1 : -1;
  };
  ReadAhead ahead(reader, pieceSize);
  std::size_t pieces = 0, asked = 0, lastGrowth = 0;
  for (;;) {
    std::string_view piece;
    files::FileFailure failure;
    if (pieces < kThreadPieces) {
      char* const place = PieceStart(buffer.get(), Address(out.data()) + out.size());
      std::size_t got = 0;
      failure = reader.Read(place, pieceSize, got);
      piece = std::string_view(place, got);
    } else {
      failure = ahead.Take(piece);
    }
    if (failure) {
      writes.Wait();
      Complain(InputName(invocation.files.front()), FailureText(failure));
      return 1;
    }
    if (piece.empty()) {
      if (!writes.Wait()) return 1;
      // Held results go out first, once the look-ahead says they may.
      if (const int go = released(/*wait=*/true); go < 0) return go == kStreamAgain ? go : 1;
      if (!writes.Wait()) return 1;
      // The sum check settles its whole result at the end, in parts written as they stand.
      if (!chain.FinishGiving(out, [&](std::string_view part) { return destination.Write(part); })) return 1;
      for (const std::string& notice : notices) Complain(InputName(invocation.files.front()), notice);
      return destination.Write(Tail(invocation)) && destination.Commit() ? 0 : 1;
    }
    // Past the first pieces the next ones are read while this one is
    // worked. Each result is foreseen to begin where this one's grew as the
    // last did, which lines of one kind do within some bytes.
    if (++pieces >= kThreadPieces) {
      const char* const handedTo = guess != nullptr ? out.data() : writes.Next();
      for (asked = std::max(asked, pieces); asked < pieces + ReadAhead::kDepth; ++asked) {
        const std::size_t foreseen = out.size() + (asked + 1 - pieces) * lastGrowth;
        ahead.Ask(foreseen >= handBytes ? Address(handedTo) + foreseen % block
                                        : Address(out.data()) + foreseen);
      }
    }
    // A wrong guess is given up as soon as it is known.
    if (const int go = released(/*wait=*/false); go < 0) return go == kStreamAgain ? go : 1;
    const std::size_t before = out.size();
    chain.Feed(piece, out);
    lastGrowth = out.size() - before;
    if (out.size() < handBytes) continue;
    // Held as the writing thread would take it, whole blocks out of out;
    // rather than hold more than the limit, the stream waits for the answer.
    const std::size_t whole = out.size() - out.size() % block;
    if (guess != nullptr && held.size() + whole > heldLimit) {
      if (const int go = released(/*wait=*/true); go < 0) return go == kStreamAgain ? go : 1;
    }
    if (guess != nullptr) {
      core::ReserveLarge(held, held.size() + whole);
      held.append(out, 0, whole);
      out.erase(0, whole);
    } else if (!writes.Hand(out, block)) {
      return 1;
    }
  }
}

int Deliver(const cli::Invocation& invocation, const std::vector<std::string>& results);

// A mode conversion holds the lines before the program's first mode word
// until it comes; a regular input is rather read ahead as far as that word,
// and the stages are told the mode. A large one is read ahead on a thread
// of its own (guess started) while the stream begins as if it had none;
// a small one first, and then again from where it started.
files::FileFailure LearnFirstMode(const cli::Invocation& invocation, int fd, files::PieceReader& reader,
                                  std::vector<std::unique_ptr<core::TextStage>>& stages,
                                  std::vector<std::string>& notices, ModeLookAhead& guess, bool& guessed) {
  guessed = false;
  cli::ModeProbe probe = cli::ModeProbeStages(invocation.chain, invocation.args);
  const off_t start = probe.finder != nullptr ? ::lseek(fd, 0, SEEK_CUR) : -1;
  if (start < 0) return {};
  const std::size_t pieceSize = PieceSize();
  struct stat info {};
  if (::fstat(fd, &info) == 0 && info.st_size - start > static_cast<off_t>(kThreadPieces * pieceSize) &&
      guess.Start(invocation, fd, reader, start)) {
    stages = cli::PieceStages(invocation.chain, invocation.args, &notices, core::LineMode::None);
    guessed = true;
    return {};
  }
  if (!invocation.raw) probe.stages.insert(probe.stages.begin(), core::ProgramReaderStage());
  core::StageChain chain(std::move(probe.stages));
  const auto piece = std::make_unique_for_overwrite<char[]>(pieceSize);
  std::string out;
  while (!probe.finder->Mode()) {
    std::size_t got = 0;
    if (auto failure = reader.Read(piece.get(), pieceSize, got)) return failure;
    out.clear();
    if (got == 0)
      chain.Finish(out);
    else
      chain.Feed(std::string_view(piece.get(), got), out);
  }
  if (auto failure = ReadFromAgain(fd, start, reader)) return failure;
  stages = cli::PieceStages(invocation.chain, invocation.args, &notices, *probe.finder->Mode());
  return {};
}

// A single regular input whose every operation is line-local is streamed;
// anything else (a pipe, whose reading is limited, or an input that is also
// standard output) is read whole first. -1 when an operation needs the whole
// text and the caller is to read it.
int RunSingle(const cli::Invocation& invocation) {
  std::vector<std::string> notices;
  std::vector<std::unique_ptr<core::TextStage>> stages =
      cli::PieceStages(invocation.chain, invocation.args, &notices);
  if (stages.empty()) return -1;
  const std::string& file = invocation.files.front();
  int fd = STDIN_FILENO;
  if (file != "-") {
    if (const auto failure = files::OpenForReading(file, fd)) {
      Complain(file, FailureText(failure));
      return 1;
    }
  }
  struct Closer {
    int fd;
    ~Closer() {
      if (fd != STDIN_FILENO) ::close(fd);
    }
  } closer{fd};
  files::PieceReader reader(fd);
  files::FileFailure failure = reader.Start();
  if (!failure) {
    if (reader.IsRegular() && (!invocation.output.empty() || !reader.IsSameFile(STDOUT_FILENO))) {
      const off_t start = ::lseek(fd, 0, SEEK_CUR);
      ModeLookAhead guess;
      bool guessed = false;
      failure = LearnFirstMode(invocation, fd, reader, stages, notices, guess, guessed);
      if (!failure) {
        Destination destination(invocation);
        if (!destination.Open()) return 1;
        const int status =
            Stream(invocation, std::move(stages), reader, notices, destination, guessed ? &guess : nullptr);
        if (status != kStreamAgain) return status;
        // The first mode word is the target's: the lines before it stand as they are.
        failure = ReadFromAgain(fd, start, reader);
        if (!failure) {
          notices.clear();
          stages = cli::PieceStages(invocation.chain, invocation.args, &notices, guess.Mode());
          return Stream(invocation, std::move(stages), reader, notices, destination, nullptr);
        }
      }
      Complain(InputName(file), FailureText(failure));
      return 1;
    }
    std::string bytes;
    failure = files::ReadDescriptor(fd, bytes);
    if (!failure) {
      std::vector<std::string> results;
      results.push_back(Transform(invocation, std::move(bytes), file));
      return Deliver(invocation, results);
    }
  }
  Complain(InputName(file), FailureText(failure));
  return 1;
}

// Every file is worked out before any is written, so a bad input leaves all
// of them as they were. A failed write does not stop the others; each failure
// is named, and then which files were rewritten.
int WriteInPlace(const cli::Invocation& invocation, const std::vector<std::string>& results) {
  std::vector<std::string_view> written;
  bool failed = false;
  for (std::size_t i = 0; i < results.size(); ++i) {
    if (const auto failure = WriteResults(invocation.files[i], std::span(results).subspan(i, 1),
                                          Tail(invocation), files::SpecialTarget::Refuse)) {
      Complain(invocation.files[i], FailureText(failure) + ", файл оставлен как был");
      failed = true;
    } else {
      written.push_back(invocation.files[i]);
    }
  }
  if (!failed) return 0;
  if (results.size() == 1) return 1;
  std::string summary = written.empty() ? "не записан ни один файл" : "записаны:";
  for (const std::string_view name : written) summary.append(" ").append(name);
  Complain({}, summary);
  return 1;
}

int Run(const cli::Invocation& invocation) {
  // Checked before reading: reading a FIFO that is then refused could wait forever.
  if (invocation.inPlace) {
    for (const std::string& file : invocation.files) {
      if (const auto failure = files::ReplaceFailure(file)) {
        Complain(file, FailureText(failure));
        return 1;
      }
    }
  }
  if (!invocation.inPlace && invocation.files.size() == 1) {
    if (const int status = RunSingle(invocation); status >= 0) return status;
  }
  std::vector<std::string> results(invocation.files.size());
  for (std::size_t i = 0; i < results.size(); ++i) {
    if (!ReadAndTransform(invocation, invocation.files[i], results[i])) return 1;
  }
  return Deliver(invocation, results);
}

int Deliver(const cli::Invocation& invocation, const std::vector<std::string>& results) {
  if (invocation.inPlace) return WriteInPlace(invocation, results);
  if (!invocation.output.empty()) {
    if (const auto failure =
            WriteResults(invocation.output, results, Tail(invocation), files::SpecialTarget::WriteInto)) {
      Complain(invocation.output, FailureText(failure));
      return 1;
    }
    return 0;
  }
  for (const auto& result : results) {
    int error = cli::WriteAll(STDOUT_FILENO, result);
    if (error == 0) error = cli::WriteAll(STDOUT_FILENO, Tail(invocation));
    if (error != 0) {
      Complain(kStandardOutput, cli::StandardOutputError(error));
      return 1;
    }
  }
  return 0;
}

int Main(int argc, char** argv) {
  cli::GuardStandardStreams();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (!arguments.empty() && cli::IsLinkCommand(arguments[0]))
    return cli::RunLinkCommand(argc, argv, arguments);
  if (!arguments.empty() && arguments.front() == cli::kCompareCommand)
    return cli::RunCompare({arguments.begin() + 1, arguments.end()});
  const cli::ParseResult parsed = cli::ParseCommandLine(arguments);
  if (!parsed.error.empty()) {
    Complain({}, parsed.error + " (справка: stankopis-cli --help)");
    return 2;
  }
  if (parsed.invocation.help) {
    if (const int error = cli::WriteAll(STDOUT_FILENO, cli::HelpText())) {
      Complain(kStandardOutput, cli::StandardOutputError(error) + ", справка не выведена");
      return 1;
    }
    return 0;
  }
  if (parsed.invocation.version) {
    if (const int error =
            cli::WriteAll(STDOUT_FILENO, "stankopis-cli (Станкопис), версия " STANKOPIS_VERSION "\n")) {
      Complain(kStandardOutput, cli::StandardOutputError(error) + ", версия не выведена");
      return 1;
    }
    return 0;
  }
  return Run(parsed.invocation);
}

}  // namespace

int main(int argc, char** argv) {
  // Every failure ends in a Russian message and exit 1, never in an uncaught exception.
  try {
    return Main(argc, argv);
  } catch (const std::bad_alloc&) {
    cli::WriteAll(STDERR_FILENO, "stankopis-cli: недостаточно памяти\n");
  } catch (...) {
    cli::WriteAll(STDERR_FILENO, "stankopis-cli: внутренняя ошибка\n");
  }
  return 1;
}
