#include "cli/cli_compare.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string_view>

#include "cli/cli_io.h"
#include "cli/command_line.h"
#include "core/compare/line_compare.h"
#include "core/operations/text_stages.h"
#include "core/text/code_page.h"
#include "files/program_file.h"

namespace stankopis::cli {

namespace {

constexpr int kEqual = 0, kDifferent = 1, kTrouble = 2;

std::string ParseIgnoreItems(std::string_view names, core::CompareIgnore& ignore) {
  for (std::size_t begin = 0;;) {
    const std::size_t comma = std::min(names.find(',', begin), names.size());
    const std::string_view name = names.substr(begin, comma - begin);
    bool known = false;
    for (const core::CompareItem& item : core::kCompareItems)
      if (item.toolName == name) ignore.*item.ignores = known = true;
    if (!known) return "неизвестный пункт сравнения «" + std::string(name) + "» в --ignore";
    if (comma == names.size()) return {};
    begin = comma + 1;
  }
}

struct CompareRequest {
  core::CompareIgnore ignore;
  std::vector<std::string> files;
};

constexpr OptionSyntax kIgnoreOption = {"--ignore", "ПУНКТЫ", ""};

std::string ParseCompare(const std::vector<std::string>& arguments, CompareRequest& request) {
  const OptionSyntax* const known[] = {&kIgnoreOption};
  const CommandLine line = ReadCommandLine(arguments, known, kCompareCommand);
  if (!line.error.empty()) return line.error;
  if (const GivenOption* ignore = line.Find(kIgnoreOption.name)) {
    if (std::string error = ParseIgnoreItems(ignore->value, request.ignore); !error.empty()) return error;
  }
  request.files = line.words;
  if (request.files.size() != 2) return "команде compare нужны два файла";
  if (request.files[0] == "-" && request.files[1] == "-")
    return "стандартный ввод можно сравнить только с файлом";
  return {};
}

// A program's lines as the editor opens it, read from its descriptor a piece
// at a time, so that neither the program nor its text is held whole: the
// reader's stage gives the pane's text, whose lines end in CR LF.
class ProgramLines {
 public:
  explicit ProgramLines(int fd) : reader_(fd) {}
  // Once, before reading.
  files::FileFailure Start() { return reader_.Start(); }
  // The next line, valid until the next call; false at the end or on a
  // failure (then Failure() says which).
  bool Next(std::string_view& line) {
    for (;;) {
      const std::size_t end = text_.find("\r\n", searchFrom_);
      if (end != std::string::npos) {
        line = std::string_view(text_).substr(start_, end - start_);
        start_ = searchFrom_ = end + 2;
        return true;
      }
      if (ended_) {
        // After a last line end the pane shows an empty line; an empty text has none.
        if (lastGiven_ || !anyText_) return false;
        lastGiven_ = true;
        line = std::string_view(text_).substr(start_);
        return true;
      }
      text_.erase(0, start_);
      searchFrom_ = text_.empty() ? 0 : text_.size() - 1;
      start_ = 0;
      if (!ReadPiece()) return false;
    }
  }
  const files::FileFailure& Failure() const { return failure_; }

 private:
  bool ReadPiece() {
    std::size_t got = 0;
    if ((failure_ = reader_.Read(piece_.get(), kPieceBytes, got))) return false;
    if (got == 0) {
      stage_->Finish(text_);
      ended_ = true;
    } else {
      stage_->Feed(std::string_view(piece_.get(), got), text_);
    }
    anyText_ = anyText_ || !text_.empty();
    return true;
  }

  static constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
  files::PieceReader reader_;
  std::unique_ptr<core::TextStage> stage_ = core::ProgramReaderStage();
  std::unique_ptr<char[]> piece_ = std::make_unique_for_overwrite<char[]>(kPieceBytes);
  std::string text_;
  std::size_t start_ = 0, searchFrom_ = 0;
  bool ended_ = false, lastGiven_ = false, anyText_ = false;
  files::FileFailure failure_;
};

// One side of the comparison: its file open, read once for the numbering
// and once more for the listing. Standard input, and anything else that
// cannot be read twice, is first copied to an unnamed temporary file.
class CompareSide {
 public:
  explicit CompareSide(const std::string& file) : file_(file) {}
  CompareSide(const CompareSide&) = delete;
  CompareSide& operator=(const CompareSide&) = delete;
  ~CompareSide() {
    if (fd_ >= 0) ::close(fd_);
  }
  std::string_view Name() const { return file_ == "-" ? "стандартный ввод" : std::string_view(file_); }

  // Reading from the start, or false after complaining.
  bool Open() {
    files::FileFailure failure;
    if (fd_ < 0) {
      failure = file_ == "-" ? files::SpillToTemporary(STDIN_FILENO, fd_) : files::OpenForReading(file_, fd_);
      struct stat info {};
      if (!failure && file_ != "-" && ::fstat(fd_, &info) == 0 && !S_ISREG(info.st_mode) &&
          !S_ISDIR(info.st_mode)) {
        int copy = -1;
        failure = files::SpillToTemporary(fd_, copy);
        ::close(fd_);
        fd_ = copy;
      }
    } else if (::lseek(fd_, 0, SEEK_SET) != 0) {
      failure = files::MakeFailure(files::FailureNumberOf(errno));
    }
    if (!failure) {
      lines_ = std::make_unique<ProgramLines>(fd_);
      failure = lines_->Start();
    }
    at_ = -1;
    return Check(failure);
  }
  // Every line in turn to take; false after complaining.
  bool ForEachLine(const std::function<void(std::string_view)>& take) {
    std::string_view line;
    while (lines_->Next(line)) take(line);
    return Check(lines_->Failure());
  }
  // Line i, asked in ascending order; empty past a failure, which Check says.
  std::string_view Line(std::int64_t i) {
    while (at_ < i && lines_->Next(line_)) ++at_;
    return at_ == i ? line_ : std::string_view();
  }
  bool Check() { return Check(lines_->Failure()); }

 private:
  bool Check(const files::FileFailure& failure) {
    if (failure) Complain(Name(), FailureText(failure));
    return !failure;
  }
  const std::string& file_;
  int fd_ = -1;
  std::unique_ptr<ProgramLines> lines_;
  std::int64_t at_ = -1;
  std::string_view line_;
};

}  // namespace

int RunCompare(const std::vector<std::string>& arguments) {
  CompareRequest request;
  if (const std::string error = ParseCompare(arguments, request); !error.empty()) {
    Complain({}, error + " (справка: stankopis-cli --help)");
    return kTrouble;
  }
  CompareSide left(request.files[0]), right(request.files[1]);
  core::LineComparison comparison;
  {
    core::LineNumbering numbering(request.ignore);
    if (!left.Open() || !left.ForEachLine([&](std::string_view line) { numbering.AddLeft(line); }) ||
        !right.Open() || !right.ForEachLine([&](std::string_view line) { numbering.AddRight(line); }))
      return kTrouble;
    comparison = numbering.Compare();
  }
  if (comparison.limited) Complain({}, core::kCompareLimitMessage);
  if (comparison.Equal()) return kEqual;
  if (!left.Open() || !right.Open()) return kTrouble;
  int error = 0;
  const bool written = core::WriteUnifiedDifferences(
      comparison, [&](std::int64_t i) { return left.Line(i); }, [&](std::int64_t i) { return right.Line(i); },
      request.files[0], request.files[1],
      [&](std::string_view part) { return (error = WriteAll(STDOUT_FILENO, part)) == 0; });
  if (!written) {
    Complain("стандартный вывод", StandardOutputError(error));
    return kTrouble;
  }
  return left.Check() && right.Check() ? kDifferent : kTrouble;
}

std::string CompareHelpText() {
  return "  compare — сравнить две программы, ФАЙЛ1 и ФАЙЛ2, и вывести различия в едином\n"
         "        формате (---/+++, @@ -l,n +l,n @@, по 3 строки вокруг); не соединяется с\n"
         "        другими операциями; код завершения 0: равны, 1: различаются, 2: ошибка\n"
         "      --ignore ПУНКТЫ — не считать различием (через запятую): numbers: номера\n"
         "        кадров, format: запись чисел, blanks: пробелы, case: регистр,\n"
         "        comments: комментарии\n";
}

}  // namespace stankopis::cli
