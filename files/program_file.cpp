#include "files/program_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "core/text/number_text.h"
#include "files/signal_cleanup.h"
#include "files/system_calls.h"

// Plain POSIX calls rather than QFile and QSaveFile: they take the path's
// bytes as they are, and every step can be checked (QSaveFile's commit renames
// even after its buffered flush failed).

namespace stankopis::files {

namespace {

int OpenFile(SystemCalls& calls, const char* path, int flags) {
  int fd;
  do fd = calls.Open(path, flags | O_CLOEXEC | O_NOCTTY, 0666);
  while (fd < 0 && errno == EINTR);
  return fd;
}

ssize_t ReadSome(SystemCalls& calls, int fd, char* buffer, std::size_t size) {
  ssize_t got;
  do got = calls.Read(fd, buffer, size);
  while (got < 0 && errno == EINTR);
  return got;
}

ssize_t WriteSome(SystemCalls& calls, int fd, const char* bytes, std::size_t size) {
  ssize_t wrote;
  do wrote = calls.Write(fd, bytes, size);
  while (wrote < 0 && errno == EINTR);
  return wrote;
}

int Sync(SystemCalls& calls, int fd) { return calls.Sync(fd); }
// close reports what a network file system could not write back.
int Close(SystemCalls& calls, int fd) { return calls.Close(fd); }

FileFailure Failure(FailureNumber number, std::string reason = {}) {
  FileFailure failure = MakeFailure(number);
  failure.reason = std::move(reason);
  return failure;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The path a chain of symbolic links ends at, whether or not that exists.
std::string FollowLinks(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length <= 0) return path;
    target.resize(static_cast<std::size_t>(length));
    path = target.front() == '/' ? target : FolderOf(path) + "/" + target;
  }
  return path;
}

// A missing file in an existing folder is "not found"; a missing folder on
// the way (also behind a dangling link) is "path not found".
FileFailure MissingFailure(const std::string& path) {
  if (!IsFolder(FolderOf(FollowLinks(path)))) return Failure(FailureNumber::PathNotFound, "нет такой папки");
  return Failure(FailureNumber::FileNotFound);
}

FileFailure ReadFailure(int error) {
  if (error == EBADF) return Failure(FailureNumber::DeviceIo, "закрыт, читать нечего");
  return SystemFailure(error == EISDIR ? EISDIR : EIO);
}

FileFailure LimitFailure(bool regular) {
  return Failure(FailureNumber::Overflow, regular ? "файл вырос во время чтения больше чем на 2 ГиБ"
                                                  : "вход не обычный файл и длиннее 2 ГиБ");
}

FileFailure FolderFailure() { return Failure(FailureNumber::PathFileAccess, "это папка, а не файл"); }

// Reads into bytes as sized, then into blocks of its own joined at the end:
// no block is ever copied twice, and past the limit nothing more is kept.
FileFailure ReadOpen(SystemCalls& calls, int fd, bool regular, std::uint64_t limit, std::string& bytes) {
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  std::vector<std::unique_ptr<char[]>> blocks;
  std::size_t used = 0, lastBlockUsed = kBlock;
  std::uint64_t total = 0;
  for (;;) {
    char* into = nullptr;
    std::size_t room = 0;
    if (used < bytes.size()) {
      into = bytes.data() + used;
      room = bytes.size() - used;
    } else {
      if (lastBlockUsed == kBlock) {
        blocks.push_back(std::make_unique_for_overwrite<char[]>(kBlock));
        lastBlockUsed = 0;
      }
      into = blocks.back().get() + lastBlockUsed;
      room = kBlock - lastBlockUsed;
    }
    const ssize_t got = ReadSome(calls, fd, into, room);
    if (got < 0) {
      bytes.clear();
      return ReadFailure(errno);
    }
    if (got == 0) break;
    (used < bytes.size() ? used : lastBlockUsed) += static_cast<std::size_t>(got);
    total += static_cast<std::uint64_t>(got);
    if (total > limit) {
      bytes.clear();
      return LimitFailure(regular);
    }
  }
  bytes.resize(static_cast<std::size_t>(total));
  char* joined = bytes.data() + used;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const std::size_t length = i + 1 == blocks.size() ? lastBlockUsed : kBlock;
    std::memcpy(joined, blocks[i].get(), length);
    joined += length;
  }
  return {};
}

FileFailure ReadAll(SystemCalls& calls, int fd, std::uint64_t limit, std::string& bytes) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return SystemFailure(errno);
  if (S_ISDIR(info.st_mode)) return FolderFailure();
  const bool regular = S_ISREG(info.st_mode);
  // The size is only a hint: /proc files say 0, and a file may change while read.
  if (regular && info.st_size > 0) {
    // One byte more than the size, to see the end without another block.
    bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
    limit += static_cast<std::uint64_t>(info.st_size);
  }
  return ReadOpen(calls, fd, regular, limit, bytes);
}

// Gives the replacement the old file's owner, group and mode. Ownership that
// cannot be kept (not root, another user's file) is not a failure: the file
// becomes the writer's, as with sed -i, but loses set-user/group-ID bits as
// with cp -p.
FileFailure CopyOwnership(SystemCalls& calls, int fd, const struct stat& old) {
  mode_t mode = old.st_mode & 07777;
  if (calls.Chown(fd, old.st_uid, old.st_gid) != 0) {
    const int error = errno;
    if (error != EPERM && error != EINVAL && error != ENOTSUP) return SystemFailure(error);
    if (old.st_uid != ::geteuid()) mode &= ~static_cast<mode_t>(S_ISUID);
    if (calls.Chown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) mode &= ~static_cast<mode_t>(S_ISGID);
  }
  if (calls.Chmod(fd, mode) != 0) return SystemFailure(errno);
  return {};
}

// Where the file system makes one, an unnamed file in the target's folder,
// named only just before it replaces the target: whatever ends the process,
// even SIGKILL, then leaves nothing. Elsewhere a named file, removed if
// SIGINT, SIGTERM or SIGHUP ends the process.
class TemporaryFile {
 public:
  // A name of its own, not the target's with a suffix: that could pass the
  // longest name a folder allows.
  TemporaryFile(const std::string& target, SystemCalls& calls)
      : calls_(calls),
        folder_(FolderOf(target)),
        prefix_(target.substr(0, target.rfind('/') + 1) + ".stankopis-") {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (named_) ::unlink(path_.c_str());
  }

  int Create() {
    fd_ = OpenFile(calls_, folder_.c_str(), O_WRONLY | O_TMPFILE);
    if (fd_ >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd_;
    fd_ = NextName([this] { return OpenFile(calls_, path_.c_str(), O_WRONLY | O_CREAT | O_EXCL); });
    return fd_;
  }
  // Gives the file its name if it has none yet, then closes it.
  int NameAndClose() {
    if (!named_ && NextName([this] { return calls_.Link(fd_, path_.c_str()); }) < 0) return -1;
    const int result = Close(calls_, fd_);
    fd_ = -1;
    return result;
  }
  void Kept() {
    named_ = false;
    removal_.reset();
  }
  const std::string& Path() const { return path_; }

 private:
  // Tries names until make (creating a file of that name) takes one.
  template <typename Make>
  int NextName(Make make) {
    static std::atomic<unsigned> counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
      path_ = prefix_ + std::to_string(::getpid()) + "-" + std::to_string(++counter);
      // Armed before the name exists, so that no moment leaves it behind.
      removal_.emplace(path_);
      const int result = make();
      if (result >= 0) {
        named_ = true;
        return result;
      }
      const int error = errno;
      removal_.reset();
      errno = error;
      if (error != EEXIST) return -1;
    }
    return -1;
  }

  SystemCalls& calls_;
  std::string folder_, prefix_, path_;
  int fd_ = -1;
  bool named_ = false;
  std::optional<RemovedOnSignal> removal_;
};

}  // namespace

FileFailure MakeFailure(FailureNumber number) {
  const char* description = "Ошибка, определяемая приложением или объектом";
  switch (number) {
    case FailureNumber::None:
      return {};
    case FailureNumber::Overflow:
      description = "Переполнение";
      break;
    case FailureNumber::OutOfMemory:
      description = "Недостаточно памяти";
      break;
    case FailureNumber::DivisionByZero:
      description = "Деление на ноль";
      break;
    case FailureNumber::BadFileName:
      description = "Неверное имя или номер файла";
      break;
    case FailureNumber::FileNotFound:
      description = "Файл не найден";
      break;
    case FailureNumber::DeviceIo:
      description = "Ошибка устройства ввода/вывода";
      break;
    case FailureNumber::DiskFull:
      description = "Диск заполнен";
      break;
    case FailureNumber::PermissionDenied:
      description = "Отказано в доступе";
      break;
    case FailureNumber::PathFileAccess:
      description = "Ошибка доступа к пути/файлу";
      break;
    case FailureNumber::PathNotFound:
      description = "Путь не найден";
      break;
    case FailureNumber::Cancelled:
      description = "Отменено пользователем";
      break;
  }
  return {number, description, {}};
}

FileFailure SystemFailure(int systemError) {
  FileFailure failure = MakeFailure(FailureNumberOf(systemError));
  switch (systemError) {
    case EMFILE:
    case ENFILE:
      failure.reason = "слишком много открытых файлов";
      break;
    case EDQUOT:
      failure.reason = "превышена дисковая квота";
      break;
    case EFBIG:
      failure.reason = "файл превысил допустимый размер";
      break;
    default:
      break;
  }
  return failure;
}

FailureNumber FailureNumberOf(int systemError) {
  switch (systemError) {
    case 0:
      return FailureNumber::None;
    case ENOENT:
      return FailureNumber::FileNotFound;
    case ENOTDIR:
      return FailureNumber::PathNotFound;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return FailureNumber::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return FailureNumber::PermissionDenied;
    case EIO:
      return FailureNumber::DeviceIo;
    case ENAMETOOLONG:
      return FailureNumber::BadFileName;
    case ENOMEM:
      return FailureNumber::OutOfMemory;
    default:
      return FailureNumber::PathFileAccess;  // EISDIR, ELOOP, EBUSY, ...
  }
}

FileFailure ReadDescriptor(int fd, std::string& bytes, std::uint64_t limit, SystemCalls& calls) {
  bytes.clear();
  try {
    return ReadAll(calls, fd, limit, bytes);
  } catch (const std::bad_alloc&) {
    std::string().swap(bytes);
    return Failure(FailureNumber::OutOfMemory, "не хватило памяти, чтобы прочитать вход целиком");
  }
}

FileFailure OpenUnnamedTemporary(int& fd, SystemCalls& calls) {
  fd = OpenFile(calls, P_tmpdir, O_RDWR | O_TMPFILE);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // A file system without unnamed files: a named one, unnamed at once.
    std::string pattern = std::string(P_tmpdir) + "/.stankopis-XXXXXX";
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(pattern.c_str());
  }
  return fd < 0 ? SystemFailure(errno) : FileFailure{};
}

FileFailure SpillToTemporary(int fd, int& copy, std::uint64_t limit, SystemCalls& calls) {
  if (FileFailure failure = OpenUnnamedTemporary(copy, calls)) return failure;
  PieceReader reader(fd, limit, calls);
  FileFailure failure = reader.Start();
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  const auto piece = std::make_unique_for_overwrite<char[]>(kPiece);
  for (std::size_t got = 1; !failure && got > 0;) {
    failure = reader.Read(piece.get(), kPiece, got);
    for (std::size_t done = 0; !failure && done < got;) {
      const ssize_t wrote = WriteSome(calls, copy, piece.get() + done, got - done);
      if (wrote <= 0) failure = SystemFailure(wrote < 0 ? errno : ENOSPC);
      done += wrote > 0 ? static_cast<std::size_t>(wrote) : 0;
    }
  }
  if (!failure && ::lseek(copy, 0, SEEK_SET) != 0) failure = SystemFailure(errno);
  if (failure) {
    Close(calls, copy);
    copy = -1;
  }
  return failure;
}

FileFailure OpenForReading(const std::string& path, int& fd, SystemCalls& calls) {
  fd = OpenFile(calls, path.c_str(), O_RDONLY);
  if (fd >= 0) return {};
  const int error = errno;
  if (error == ENOENT || error == ENOTDIR) return MissingFailure(path);
  return SystemFailure(error);
}

FileFailure ReadFileBytes(const std::string& path, std::string& bytes, std::uint64_t limit,
                          SystemCalls& calls) {
  bytes.clear();
  int fd = -1;
  if (FileFailure failure = OpenForReading(path, fd, calls)) return failure;
  FileFailure failure = ReadDescriptor(fd, bytes, limit, calls);
  ::close(fd);
  return failure;
}

FileFailure PieceReader::Start() {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return SystemFailure(errno);
  if (S_ISDIR(info.st_mode)) return FolderFailure();
  regular_ = S_ISREG(info.st_mode);
  device_ = info.st_dev;
  inode_ = info.st_ino;
  limit_ = streamLimit_;
  if (regular_ && info.st_size > 0) limit_ += static_cast<std::uint64_t>(info.st_size);
  return {};
}

bool PieceReader::IsSameFile(int otherFd) const {
  struct stat info {};
  return ::fstat(otherFd, &info) == 0 && info.st_dev == device_ && info.st_ino == inode_;
}

FileFailure PieceReader::Read(char* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  const ssize_t read = ReadSome(*calls_, fd_, buffer, size);
  if (read < 0) return ReadFailure(errno);
  got = static_cast<std::size_t>(read);
  total_ += got;
  if (total_ > limit_) return LimitFailure(regular_);
  return {};
}

ReadResult ReadProgramFile(const std::string& path, SystemCalls& calls) {
  ReadResult result;
  std::string bytes;
  result.failure = ReadFileBytes(path, bytes, kStreamLimit, calls);
  if (!result.failure) result.program = core::ParseProgram(bytes);
  return result;
}

FileFailure ReplaceFailure(const std::string& path) {
  if (path.empty()) return Failure(FailureNumber::BadFileName);
  // The name as open follows it: /dev/stdout into a pipe is a link to
  // "pipe:[N]", which no path made of the link's text reaches.
  struct stat old {};
  if (::stat(path.c_str(), &old) != 0) {
    if (errno != ENOENT) return SystemFailure(errno);
    if (!IsFolder(FolderOf(FollowLinks(path))))
      return Failure(FailureNumber::PathNotFound, "нет такой папки");
    return {};
  }
  if (S_ISDIR(old.st_mode)) return Failure(FailureNumber::PathFileAccess, "это папка, а не файл");
  if (!S_ISREG(old.st_mode))
    return Failure(FailureNumber::PathFileAccess,
                   "не обычный файл (устройство, канал или сокет), заменить его нельзя");
  return {};
}

namespace {

// The process's own descriptor that path names (/dev/stdout, /dev/fd/N,
// /proc/self/fd/N, or a link to one of them), or -1.
int OwnDescriptorNamed(const std::string& path) {
  const std::string ownFolder = "/proc/" + std::to_string(::getpid()) + "/fd";
  std::string at = path;
  // As many links as the system follows in one path.
  for (int links = 0; links <= 40 && !at.empty(); ++links) {
    const std::size_t slash = at.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : at.substr(0, slash);
    const std::string name = slash == std::string::npos ? at : at.substr(slash + 1);
    char resolved[PATH_MAX];
    if (::realpath(folder.c_str(), resolved) != nullptr && ownFolder == resolved && !name.empty() &&
        name.size() < 10 &&
        std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::stoi(name);
    char target[PATH_MAX];
    const ssize_t length = ::readlink(at.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) == sizeof target) return -1;
    std::string next(target, static_cast<std::size_t>(length));
    at = next.starts_with("/") || slash == std::string::npos ? next : at.substr(0, slash + 1) + next;
  }
  return -1;
}

}  // namespace

struct FileWriter::State {
  std::string target;
  struct stat old {};
  bool exists = false;
  int intoFd = -1;   // the device or FIFO written into; the temporary file otherwise
  bool own = false;  // fd is one of the process's own, written where it stands
  std::unique_ptr<TemporaryFile> temporary;
  int fd = -1;
};

FileWriter::FileWriter(SystemCalls& calls) : calls_(calls), state_(std::make_unique<State>()) {}

FileWriter::~FileWriter() {
  if (state_->intoFd >= 0) ::close(state_->intoFd);
}

FileFailure FileWriter::Open(const std::string& path, SpecialTarget special) {
  State& state = *state_;
  if (special == SpecialTarget::WriteInto) {
    // As a plain standard output: opening it by name again would write from
    // the file's start, over what the shell wrote before, or replace it.
    if (const int own = OwnDescriptorNamed(path); own >= 0) {
      state.fd = own;
      state.own = true;
      return {};
    }
  }
  struct stat named {};
  if (special == SpecialTarget::WriteInto && !path.empty() && ::stat(path.c_str(), &named) == 0 &&
      !S_ISREG(named.st_mode) && !S_ISDIR(named.st_mode)) {
    // As cp and tee do: the device or FIFO is opened as it is named and the
    // bytes go to it; /dev/stdout into a pipe names a link no path can follow.
    state.intoFd = state.fd = OpenFile(calls_, path.c_str(), O_WRONLY);
    return state.fd < 0 ? SystemFailure(errno) : FileFailure{};
  }
  if (FileFailure failure = ReplaceFailure(path)) return failure;
  state.target = FollowLinks(path);
  state.exists = ::stat(state.target.c_str(), &state.old) == 0;
  state.temporary = std::make_unique<TemporaryFile>(state.target, calls_);
  state.fd = state.temporary->Create();
  if (state.fd < 0) return SystemFailure(errno == ENOENT ? ENOTDIR : errno);
  return {};
}

FileFailure FileWriter::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = WriteSome(calls_, state_->fd, bytes.data(), bytes.size());
    if (wrote <= 0) {
      const bool into = state_->intoFd >= 0;
      return SystemFailure(wrote < 0 ? errno : into ? EIO : ENOSPC);
    }
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return {};
}

FileFailure FileWriter::Commit() {
  State& state = *state_;
  if (state.own) return {};
  if (state.intoFd >= 0) {
    state.intoFd = -1;
    return Close(calls_, state.fd) != 0 ? SystemFailure(errno) : FileFailure{};
  }
  if (FileFailure failure = state.exists ? CopyOwnership(calls_, state.fd, state.old) : FileFailure{})
    return failure;
  if (Sync(calls_, state.fd) != 0) return SystemFailure(errno);
  if (state.temporary->NameAndClose() != 0) return SystemFailure(errno);
  if (calls_.Rename(state.temporary->Path().c_str(), state.target.c_str()) != 0) return SystemFailure(errno);
  state.temporary->Kept();
  // The new name on disk too; a failure here cannot lose either file.
  if (const int folder = ::open(FolderOf(state.target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return {};
}

bool FileWriter::ReplacesOnCommit() const { return state_->temporary != nullptr; }

FileFailure WriteFileBytes(const std::string& path, std::string_view bytes, SpecialTarget special,
                           SystemCalls& calls) {
  FileWriter writer(calls);
  if (FileFailure failure = writer.Open(path, special)) return failure;
  if (FileFailure failure = writer.Write(bytes)) return failure;
  return writer.Commit();
}

FileFailure WriteProgramFile(const std::string& path, std::string_view text, SystemCalls& calls) {
  return WriteFileBytes(path, core::ProgramFileBytes(text), SpecialTarget::Refuse, calls);
}

namespace {

// Memory is taken a piece at a time, so that no one block of it is large,
// each mapped with its pages at once: one call rather than a fault a page.
// (Huge pages would be fewer still, but the system may stall to gather one.)
// The first is small, for a small program's sake, and each is twice the one
// before up to the largest.
constexpr std::size_t kFirstHeldPiece = std::size_t{64} << 10;
constexpr std::size_t kHeldPiece = std::size_t{2} << 20;

FileFailure WriteAllTo(SystemCalls& calls, int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = WriteSome(calls, fd, bytes.data(), bytes.size());
    if (wrote <= 0) return SystemFailure(wrote < 0 ? errno : ENOSPC);
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return {};
}

FileFailure HeldMemoryFailure() {
  return Failure(FailureNumber::OutOfMemory, "не хватило памяти, чтобы придержать результат");
}

}  // namespace

struct HeldBytes::Piece {
  explicit Piece(std::size_t room)
      : bytes(static_cast<char*>(::mmap(nullptr, room, PROT_READ | PROT_WRITE,
                                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0)),
              Unmap{room}),
        room(room) {
    if (bytes.get() == MAP_FAILED) {
      bytes.release();
      throw std::bad_alloc();
    }
  }
  std::string_view Bytes() const { return {bytes.get(), size}; }

  struct Unmap {
    std::size_t room;
    void operator()(char* p) const { ::munmap(p, room); }
  };
  std::unique_ptr<char, Unmap> bytes;
  std::size_t room;
  std::size_t size = 0;
};

HeldBytes::HeldBytes(std::size_t memoryBound, SystemCalls& calls)
    : memoryBound_(memoryBound), calls_(calls) {}

HeldBytes::~HeldBytes() {
  if (fd_ >= 0) Close(calls_, fd_);
}

FileFailure HeldBytes::Add(std::string_view bytes) {
  if (fd_ < 0 && bytes.size() > memoryBound_ - std::min(inMemory_, memoryBound_))
    if (FileFailure failure = Spill()) return failure;
  if (fd_ >= 0) return WriteAllTo(calls_, fd_, bytes);
  try {
    while (!bytes.empty()) {
      if (pieces_.empty() || pieces_.back().size == pieces_.back().room)
        pieces_.emplace_back(pieces_.empty() ? kFirstHeldPiece
                                             : std::min(2 * pieces_.back().room, kHeldPiece));
      Piece& last = pieces_.back();
      const std::size_t taken = std::min(bytes.size(), last.room - last.size);
      std::memcpy(last.bytes.get() + last.size, bytes.data(), taken);
      last.size += taken;
      bytes.remove_prefix(taken);
      inMemory_ += taken;
    }
  } catch (const std::bad_alloc&) {
    return HeldMemoryFailure();
  }
  return {};
}

FileFailure HeldBytes::Spill() {
  if (FileFailure failure = OpenUnnamedTemporary(fd_, calls_)) return failure;
  for (const Piece& piece : pieces_)
    if (FileFailure failure = WriteAllTo(calls_, fd_, piece.Bytes())) return failure;
  std::vector<Piece>().swap(pieces_);
  inMemory_ = 0;
  return {};
}

bool HeldBytes::HandTo(const std::function<bool(std::string_view)>& write, FileFailure& failure) {
  failure = {};
  const std::vector<Piece> pieces = std::move(pieces_);
  pieces_.clear();
  inMemory_ = 0;
  for (const Piece& piece : pieces)
    if (!write(piece.Bytes())) return false;
  if (fd_ < 0) return true;
  const int fd = std::exchange(fd_, -1);
  const bool written = HandFileTo(fd, write, failure);
  Close(calls_, fd);
  return written;
}

bool HeldBytes::HandFileTo(int fd, const std::function<bool(std::string_view)>& write, FileFailure& failure) {
  if (::lseek(fd, 0, SEEK_SET) != 0) {
    failure = SystemFailure(errno);
    return false;
  }
  std::unique_ptr<char[]> piece;
  try {
    piece = std::make_unique_for_overwrite<char[]>(kHeldPiece);
  } catch (const std::bad_alloc&) {
    failure = HeldMemoryFailure();
    return false;
  }
  for (;;) {
    const ssize_t got = ReadSome(calls_, fd, piece.get(), kHeldPiece);
    if (got < 0) {
      failure = SystemFailure(errno);
      return false;
    }
    if (got == 0) return true;
    if (!write(std::string_view(piece.get(), static_cast<std::size_t>(got)))) return false;
  }
}

bool IsFileFound(const std::string& path) {
  const std::string_view trimmed = core::Trimmed(path);
  if (trimmed.empty()) return false;
  struct stat info {};
  return ::stat(std::string(trimmed).c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size != 0;
}

}  // namespace stankopis::files
