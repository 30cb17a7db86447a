#include "cli/batch_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_io.h"
#include "cli/cli_operations.h"
#include "core/operations/scaling.h"
#include "core/operations/text_stages.h"
#include "core/stream/stream_engine.h"
#include "core/text/code_page.h"
#include "files/program_file.h"

namespace stankopis::cli {

namespace {

constexpr std::string_view kStandardInput = "стандартный ввод";
constexpr std::string_view kStandardOutput = "стандартный вывод";

std::string_view InputName(const std::string& file);

void SayRefused(const std::string& file, const std::string& refusal) {
  Complain(InputName(file), refusal + "\nпрограмма не переписана (переписать всё равно: --force)");
}

// The result of one input's bytes, but for Tail; the operations' notices are
// said on stderr under the input's name. Nothing when an operation refused
// the text, which is said too.
std::optional<std::string> Transform(const Invocation& invocation, std::string bytes,
                                     const std::string& file) {
  std::vector<std::string> notices;
  std::string refusal;
  std::string result;
  if (invocation.raw) {
    result = RunOperations(invocation.chain, bytes, invocation.args, &notices, &refusal);
  } else {
    // The reader's stage gives ParseProgram's text, in one copy where lines are as the text holds them.
    const std::string text = core::RunInPieces(*core::ProgramReaderStage(), bytes, bytes.size());
    std::string().swap(bytes);
    result = RunOperations(invocation.chain, text, invocation.args, &notices, &refusal);
  }
  for (const std::string& notice : notices) Complain(InputName(file), notice);
  if (!refusal.empty()) {
    SayRefused(file, refusal);
    return std::nullopt;
  }
  return result;
}

// What follows each result: the CR LF a saved program ends with, written
// apart rather than copying the whole result to add it.
std::string_view Tail(const Invocation& invocation) { return invocation.raw ? "" : "\r\n"; }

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
bool ReadAndTransform(const Invocation& invocation, const std::string& file, std::string& result) {
  std::string bytes;
  const files::FileFailure failure =
      file == "-" ? files::ReadDescriptor(STDIN_FILENO, bytes) : files::ReadFileBytes(file, bytes);
  if (failure) {
    Complain(InputName(file), FailureText(failure));
    return false;
  }
  std::optional<std::string> transformed = Transform(invocation, std::move(bytes), file);
  if (!transformed) return false;
  result = std::move(*transformed);
  return true;
}

// Where a streamed result goes: standard output as it comes, or a file
// through its temporary (-o, or the input itself for --in-place); failures
// are said under its name, followed by suffix.
class Destination final : public core::StreamOutput {
 public:
  Destination(const std::string& path, files::SpecialTarget special, std::string_view suffix = {})
      : path_(path), special_(special), suffix_(suffix) {}
  bool Open() { return path_.empty() || Check(writer_.Open(path_, special_)); }
  // From now until Release, what would reach the target at once (standard
  // output, a device, a FIFO) is held instead, for the result may yet be
  // refused; a file's temporary takes the bytes as before.
  void HoldUntilRelease() {
    if (path_.empty() || !writer_.ReplacesOnCommit()) held_ = std::make_unique<files::HeldBytes>();
  }
  bool Write(std::string_view bytes) override {
    return held_ != nullptr ? Check(held_->Add(bytes)) : Pass(bytes);
  }
  // What was held goes on to the target.
  bool Release() {
    if (held_ == nullptr) return true;
    const std::unique_ptr<files::HeldBytes> held = std::move(held_);
    files::FileFailure failure;
    if (held->HandTo([this](std::string_view bytes) { return Pass(bytes); }, failure)) return true;
    Check(failure);
    return false;
  }
  bool Commit() { return path_.empty() || Check(writer_.Commit()); }
  // Whether writing failed (and was said), rather than reading.
  bool Failed() const { return failed_; }

 private:
  bool Pass(std::string_view bytes) {
    if (path_.empty()) {
      if (const int error = WriteAll(STDOUT_FILENO, bytes)) {
        Complain(kStandardOutput, StandardOutputError(error));
        failed_ = true;
        return false;
      }
      return true;
    }
    return Check(writer_.Write(bytes));
  }
  bool Check(const files::FileFailure& failure) {
    if (failure) Complain(path_.empty() ? kStandardOutput : path_, FailureText(failure).append(suffix_));
    failed_ = failed_ || failure;
    return !failure;
  }
  bool failed_ = false;
  const std::string& path_;
  const files::SpecialTarget special_;
  const std::string_view suffix_;
  files::FileWriter writer_;
  std::unique_ptr<files::HeldBytes> held_;
};

int Deliver(const Invocation& invocation, const std::vector<std::string>& results);

// A file read in pieces for the engine, from where it stands; failures are
// said under its name as they happen.
class FileInput final : public core::StreamInput {
 public:
  // fd stays the caller's unless owned.
  FileInput(int fd, const std::string& file, bool owned = false)
      : fd_(fd), file_(file), owned_(owned), reader_(fd) {}
  FileInput(const FileInput&) = delete;
  FileInput& operator=(const FileInput&) = delete;
  ~FileInput() override {
    if (owned_) ::close(fd_);
  }
  // Once, before reading.
  files::FileFailure Start() { return reader_.Start(); }
  files::PieceReader& Reader() { return reader_; }

  bool Read(char* buffer, std::size_t size, std::size_t& got) override {
    return Check(reader_.Read(buffer, size, got));
  }

 private:
  bool Check(const files::FileFailure& failure) {
    if (failure) Complain(InputName(file_), FailureText(failure));
    return !failure;
  }
  const int fd_;
  const std::string& file_;
  const bool owned_;
  files::PieceReader reader_;
};

// Whether a mode conversion of the chain may refuse its input, which may
// only be known at its end: a refused program writes nothing, so until then
// the result stays where it can be let go.
bool MayRefuse(const Invocation& invocation) {
  if (invocation.args.Has("--force")) return false;
  return std::any_of(invocation.chain.begin(), invocation.chain.end(),
                     [](const Operation* operation) { return core::ConvertsModes(*operation->entry); });
}

// The reader's stage first unless raw, then those given.
std::vector<std::unique_ptr<core::TextStage>> AfterReader(
    const Invocation& invocation, std::vector<std::unique_ptr<core::TextStage>> given) {
  std::vector<std::unique_ptr<core::TextStage>> stages;
  if (!invocation.raw) stages.push_back(core::ProgramReaderStage());
  for (auto& stage : given) stages.push_back(std::move(stage));
  return stages;
}

constexpr std::string_view kLeftAsItWas = ", файл оставлен как был";

bool Streams(const Invocation& invocation) { return !PieceStages(invocation.chain, invocation.args).empty(); }

// The input through the chain into destination, the tail after it; false
// after complaining. The operations' notices are said under the input's
// name. A refusal is said as a run of the whole text says it, after the
// notices of the operations before the refusing one, and nothing is written.
bool StreamInto(const Invocation& invocation, FileInput& input, const std::string& file,
                Destination& destination) {
  if (MayRefuse(invocation)) destination.HoldUntilRelease();
  const std::size_t count = invocation.chain.size();
  std::vector<std::vector<std::string>> notices(count);
  std::vector<std::string> refusals(count);
  if (core::StreamThrough(
          input, AfterReader(invocation, PieceStages(invocation.chain, invocation.args, notices, refusals)),
          destination) != core::StreamEnd::Written)
    return false;
  const auto refused = static_cast<std::size_t>(
      std::find_if(refusals.begin(), refusals.end(), [](const std::string& why) { return !why.empty(); }) -
      refusals.begin());
  for (std::size_t k = 0; k < refused; ++k)
    for (const std::string& notice : notices[k]) Complain(InputName(file), notice);
  if (refused < count) {
    SayRefused(file, refusals[refused]);
    return false;
  }
  return destination.Write(Tail(invocation)) && destination.Release();
}

// The result of a single input, streamed unless it is also standard output
// or a device named as a file. Nothing when the chain cannot stream and the
// caller is to read it.
std::optional<int> StreamSingle(const Invocation& invocation) {
  if (!Streams(invocation)) return std::nullopt;
  const std::string& file = invocation.files.front();
  int fd = STDIN_FILENO;
  if (file != "-") {
    if (const auto failure = files::OpenForReading(file, fd)) {
      Complain(file, FailureText(failure));
      return 1;
    }
  }
  FileInput input(fd, file, /*owned=*/fd != STDIN_FILENO);
  files::FileFailure failure = input.Start();
  if (failure) {
    Complain(InputName(file), FailureText(failure));
    return 1;
  }
  // A device or FIFO named as a file is read whole, so that an endless one
  // ends at the limit with nothing written; a pipe on standard input streams.
  const bool named = file != "-" && !input.Reader().IsRegular();
  if (named || (invocation.output.empty() && input.Reader().IsSameFile(STDOUT_FILENO))) {
    // Written while it is read, it would read its own result.
    std::string bytes;
    if ((failure = files::ReadDescriptor(fd, bytes))) {
      Complain(InputName(file), FailureText(failure));
      return 1;
    }
    std::optional<std::string> result = Transform(invocation, std::move(bytes), file);
    if (!result) return 1;
    std::vector<std::string> results;
    results.push_back(std::move(*result));
    return Deliver(invocation, results);
  }
  Destination destination(invocation.output, files::SpecialTarget::WriteInto);
  if (!destination.Open()) return 1;
  // A pipe of a megabyte, the most a user may usually ask, lets the writing
  // thread run ahead of the pipe's reader rather than wait on every 64 KiB.
  // Anything else refuses, which is no matter; a larger pipe is left so.
  constexpr int kPipeBytes = 1 << 20;
  if (invocation.output.empty() && ::fcntl(STDOUT_FILENO, F_GETPIPE_SZ) < kPipeBytes)
    ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, kPipeBytes);
  return StreamInto(invocation, input, file, destination) && destination.Commit() ? 0 : 1;
}

// Names the files rewritten when some could not be; the exit status.
int SayWhatWasWritten(const Invocation& invocation, const std::vector<std::string_view>& written) {
  if (written.size() == invocation.files.size()) return 0;
  if (invocation.files.size() == 1) return 1;
  std::string summary = written.empty() ? "не записан ни один файл" : "записаны:";
  for (const std::string_view name : written) summary.append(" ").append(name);
  Complain({}, summary);
  return 1;
}

// Each file streamed into its own temporary beside it; the temporaries
// replace the files only once every one is read, so a bad input still leaves
// all of them as they were. A file that cannot be written does not stop the
// others.
int StreamInPlace(const Invocation& invocation) {
  std::vector<std::unique_ptr<Destination>> destinations(invocation.files.size());
  for (std::size_t i = 0; i < invocation.files.size(); ++i) {
    const std::string& file = invocation.files[i];
    int fd = -1;
    if (const auto failure = files::OpenForReading(file, fd)) {
      Complain(file, FailureText(failure));
      return 1;
    }
    FileInput input(fd, file, /*owned=*/true);
    if (const auto failure = input.Start()) {
      Complain(file, FailureText(failure));
      return 1;
    }
    auto destination = std::make_unique<Destination>(file, files::SpecialTarget::Refuse, kLeftAsItWas);
    if (!destination->Open()) continue;
    if (StreamInto(invocation, input, file, *destination))
      destinations[i] = std::move(destination);
    else if (!destination->Failed())
      return 1;
  }
  std::vector<std::string_view> written;
  for (std::size_t i = 0; i < destinations.size(); ++i) {
    if (destinations[i] != nullptr && destinations[i]->Commit()) written.push_back(invocation.files[i]);
  }
  return SayWhatWasWritten(invocation, written);
}

// Every file is worked out before any is written, so a bad input leaves all
// of them as they were. A failed write does not stop the others; each failure
// is named, and then which files were rewritten.
int WriteInPlace(const Invocation& invocation, const std::vector<std::string>& results) {
  std::vector<std::string_view> written;
  for (std::size_t i = 0; i < results.size(); ++i) {
    if (const auto failure = WriteResults(invocation.files[i], std::span(results).subspan(i, 1),
                                          Tail(invocation), files::SpecialTarget::Refuse)) {
      Complain(invocation.files[i], FailureText(failure).append(kLeftAsItWas));
    } else {
      written.push_back(invocation.files[i]);
    }
  }
  return SayWhatWasWritten(invocation, written);
}

// Once a run, however many files: the divisor is the same for all.
void TellDroppedDivisorSign(const Invocation& invocation) {
  if (!invocation.args.Has("--divisor")) return;
  for (const Operation* operation : invocation.chain) {
    if ((operation->entry->inputs & core::kDivisorText) == 0) continue;
    const std::string notice =
        core::DivisorSignNotice(core::ReadDivisorText(invocation.args.Value("--divisor")));
    if (!notice.empty()) Complain({}, notice);
    return;
  }
}

int TransformAll(const Invocation& invocation) {
  TellDroppedDivisorSign(invocation);
  // Checked before reading: reading a FIFO that is then refused could wait forever.
  if (invocation.inPlace) {
    for (const std::string& file : invocation.files) {
      if (const auto failure = files::ReplaceFailure(file)) {
        Complain(file, FailureText(failure));
        return 1;
      }
    }
  }
  if (invocation.inPlace && Streams(invocation)) return StreamInPlace(invocation);
  if (!invocation.inPlace && invocation.files.size() == 1) {
    if (const std::optional<int> status = StreamSingle(invocation)) return *status;
  }
  std::vector<std::string> results(invocation.files.size());
  for (std::size_t i = 0; i < results.size(); ++i) {
    if (!ReadAndTransform(invocation, invocation.files[i], results[i])) return 1;
  }
  return Deliver(invocation, results);
}

int Deliver(const Invocation& invocation, const std::vector<std::string>& results) {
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
    int error = WriteAll(STDOUT_FILENO, result);
    if (error == 0) error = WriteAll(STDOUT_FILENO, Tail(invocation));
    if (error != 0) {
      Complain(kStandardOutput, StandardOutputError(error));
      return 1;
    }
  }
  return 0;
}

}  // namespace

int RunBatch(const Invocation& invocation) { return TransformAll(invocation); }

}  // namespace stankopis::cli
