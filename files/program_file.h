#pragma once
// Reading and writing program files on disk. Paths are the file system's
// bytes end to end (QFile::encodeName of a QString, or argv as given), so a
// name that is not valid UTF-8 is found and written under its own name.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/program_reader.h"
#include "files/system_calls.h"

namespace stankopis::files {

// The failure numbers the editor shows, each with its Russian description.
enum class FailureNumber : int {
  None = 0,
  Overflow = 6,
  OutOfMemory = 7,
  DivisionByZero = 11,
  BadFileName = 52,
  FileNotFound = 53,
  DeviceIo = 57,
  DiskFull = 61,
  PermissionDenied = 70,
  PathFileAccess = 75,
  PathNotFound = 76,
  Cancelled = 32755,
};

// A failure of a file operation: its number and description, and for the
// batch tool's messages a Russian reason where the number alone says too little.
struct FileFailure {
  FailureNumber number = FailureNumber::None;
  std::string description;  // UTF-8
  std::string reason;       // UTF-8, may be empty
  explicit operator bool() const { return number != FailureNumber::None; }
  int Code() const { return static_cast<int>(number); }
};

FileFailure MakeFailure(FailureNumber number);
// The failure number of a system error (errno) of reading or writing a file.
FailureNumber FailureNumberOf(int systemError);
// That number's failure, with a reason where the number says too little or
// names another cause (too many open files reads as a path fault).
FileFailure SystemFailure(int systemError);

struct ReadResult {
  core::ProgramText program;
  FileFailure failure;  // FileNotFound when the file does not exist
};

// What is read from anything that is not a regular file (a pipe, a device),
// or beyond a regular file's size: more than this is refused, so /dev/zero
// cannot eat all memory.
inline constexpr std::uint64_t kStreamLimit = std::uint64_t{2} << 30;

ReadResult ReadProgramFile(const std::string& path, SystemCalls& calls = RealSystemCalls());
// Reads a file's raw bytes to its end, whatever size it reports.
FileFailure ReadFileBytes(const std::string& path, std::string& bytes, std::uint64_t limit = kStreamLimit,
                          SystemCalls& calls = RealSystemCalls());
// Reads an open descriptor (standard input) to its end, from where it stands.
FileFailure ReadDescriptor(int fd, std::string& bytes, std::uint64_t limit = kStreamLimit,
                           SystemCalls& calls = RealSystemCalls());

// What is left of fd (a pipe, say), with ReadDescriptor's checks and limit,
// copied into an unnamed temporary file in the system's folder for them,
// which copy is given open for reading from its start; so that a stream can
// read it again, and beside itself.
FileFailure SpillToTemporary(int fd, int& copy, std::uint64_t limit = kStreamLimit,
                             SystemCalls& calls = RealSystemCalls());

// An unnamed temporary file in the system's folder for them, open for
// reading and writing; no end of the process leaves it behind.
FileFailure OpenUnnamedTemporary(int& fd, SystemCalls& calls = RealSystemCalls());

// Bytes kept back until it is known whether they are to be written at all:
// in memory up to a bound, and beyond it in an unnamed temporary file.
class HeldBytes {
 public:
  // What a run's result may take of memory before it goes to a file.
  static constexpr std::size_t kMemoryBound = std::size_t{64} << 20;
  explicit HeldBytes(std::size_t memoryBound = kMemoryBound, SystemCalls& calls = RealSystemCalls());
  HeldBytes(const HeldBytes&) = delete;
  HeldBytes& operator=(const HeldBytes&) = delete;
  ~HeldBytes();
  FileFailure Add(std::string_view bytes);
  // Everything held, in order and in pieces, to write, which says false when
  // it could not take a piece; false then, or with failure when the held
  // bytes could not be read back. What is held is let go either way.
  bool HandTo(const std::function<bool(std::string_view)>& write, FileFailure& failure);

 private:
  FileFailure Spill();
  bool HandFileTo(int fd, const std::function<bool(std::string_view)>& write, FileFailure& failure);

  std::size_t memoryBound_;
  SystemCalls& calls_;
  struct Piece;
  std::vector<Piece> pieces_;
  std::size_t inMemory_ = 0;
  int fd_ = -1;
};

// Opens a file for reading, with ReadFileBytes' failures for a missing one.
FileFailure OpenForReading(const std::string& path, int& fd, SystemCalls& calls = RealSystemCalls());

// An open descriptor read piece by piece with ReadDescriptor's checks and
// limits: a folder is refused, and past the limit reading fails.
class PieceReader {
 public:
  explicit PieceReader(int fd, std::uint64_t limit = kStreamLimit, SystemCalls& calls = RealSystemCalls())
      : fd_(fd), streamLimit_(limit), calls_(&calls) {}
  // Looks at what the descriptor is; call once before reading.
  FileFailure Start();
  bool IsRegular() const { return regular_; }
  // Whether the other descriptor is open on this same file.
  bool IsSameFile(int otherFd) const;
  // Up to size bytes into buffer, whatever size the file reports; got is 0 at the end.
  FileFailure Read(char* buffer, std::size_t size, std::size_t& got);

 private:
  int fd_;
  std::uint64_t streamLimit_;
  SystemCalls* calls_;
  bool regular_ = false;
  std::uint64_t limit_ = 0, total_ = 0;
  std::uint64_t device_ = 0, inode_ = 0;
};

// What a write does when the path names something that is not a regular
// file (a device, a FIFO, a socket).
enum class SpecialTarget {
  Refuse,  // replacing it would put a regular file in its place
  // As cp does: the bytes go to the device or FIFO itself; a name of one of
  // the process's own descriptors (/dev/stdout, /dev/fd/N, /proc/self/fd/N)
  // is written into that descriptor where it stands, as standard output is.
  WriteInto,
};

// Writes bytes to path through a temporary file beside it that replaces the
// old file only when everything is written, synced and closed: any failure
// leaves the old file byte for byte. A replaced file keeps its owner, group
// and mode; a symbolic link keeps pointing at the file it named. The
// temporary file has no name until it replaces the target where the file
// system allows (O_TMPFILE), so even a killed process leaves none; a named
// one is removed if SIGINT, SIGTERM or SIGHUP ends the process.
FileFailure WriteFileBytes(const std::string& path, std::string_view bytes,
                           SpecialTarget special = SpecialTarget::Refuse,
                           SystemCalls& calls = RealSystemCalls());
// WriteFileBytes in pieces: Open, any number of Write, then Commit. Until the
// commit the old file stays as it was; a writer let go without a commit, or
// after any failure, leaves it so and removes its temporary file.
class FileWriter {
 public:
  explicit FileWriter(SystemCalls& calls = RealSystemCalls());
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;
  ~FileWriter();
  FileFailure Open(const std::string& path, SpecialTarget special = SpecialTarget::Refuse);
  FileFailure Write(std::string_view bytes);
  FileFailure Commit();
  // Whether, once open, the bytes go to a temporary file that takes the
  // target's place only at the commit, rather than to the target itself.
  bool ReplacesOnCommit() const;

 private:
  SystemCalls& calls_;
  struct State;
  std::unique_ptr<State> state_;
};
// The failure WriteFileBytes would give before writing anything because of
// what path names (a folder, a special file, a missing folder), or none.
FileFailure ReplaceFailure(const std::string& path);
// The text followed by CR LF.
FileFailure WriteProgramFile(const std::string& path, std::string_view text,
                             SystemCalls& calls = RealSystemCalls());

// True when the trimmed path names an existing file whose length is not zero.
bool IsFileFound(const std::string& path);

}  // namespace stankopis::files
