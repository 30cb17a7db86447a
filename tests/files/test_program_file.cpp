/*
 * Checks reading and saving program files against a real file system: the number and text a
 * failure carries, what a failed or interrupted save leaves behind, special files, file names, and
 * bytes held in memory or in a temporary file. Most tests work in a directory of their own, where
 * Slurp, Put and Listing look at files without the code under test. Faults are armed through
 * files::testing before a call that is given Faulty(); they are shared by the whole process, so
 * they have to be cleared between cases. Tests that need a process killed or a private mount use a
 * forked child.
 */
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QStringDecoder>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/file_faults.h"
#include "core/text/code_page.h"
#include "files/program_file.h"

using namespace stankopis;
using files::FailureNumber;
using files::testing::Step;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps CR and LF as they are on disk. A file that cannot be opened reads as an empty
// string, so an empty result does not prove that the file exists.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Creates the file or replaces its content, and reports no error. It goes through the standard
// stream, so armed faults do not touch it.
void Put(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class ProgramFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so the pattern has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/stankopis-files-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // A fault that was armed but never reached would otherwise hit the next test.
    files::testing::ClearFaults();
    std::error_code error;
    fs::remove_all(dir_, error);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void KeepsOwnerGroupAndMode();
  // Lists each entry of the directory, so a temporary file left behind shows up beside the
  // expected names. Directory order is unspecified, hence the sort before any comparison.
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string dir_;
};

// The bytes in the comment are not valid UTF-8, so a save or read that converted text on the way
// would show as a difference.
const std::string kOld = "%\r\nN1 G01 X10,R2. (\xcf\xd0\xce\xc1\xc0)\r\n";

}  // namespace

TEST_F(ProgramFileTest, WritesTextAndCrLfAndReadsItBack) {
  const std::string path = Path("prog.nc");
  const std::string text = "%\r\nN1 G01 X10,R2. (\xcf\xd0\xce\xc1\xc0)\r\n\r\nN2 M30";
  ASSERT_FALSE(files::WriteProgramFile(path, text, files::testing::Faulty()));
  // The writer ends the last line and the reader takes that ending off again: the text has four
  // lines with three line ends between them, and the file has four line ends.
  EXPECT_EQ(Slurp(path), text + "\r\n");
  const files::ReadResult read = files::ReadProgramFile(path, files::testing::Faulty());
  ASSERT_FALSE(read.failure);
  EXPECT_EQ(read.program.text, text);
  EXPECT_EQ(read.program.lineCount, 4);
}

TEST(FailureNumbers, EachNumberHasItsDescription) {
  const struct {
    FailureNumber number;
    int code;
    const char* description;
  } cases[] = {
      {FailureNumber::Overflow, 6, "Переполнение"},
      {FailureNumber::OutOfMemory, 7, "Недостаточно памяти"},
      {FailureNumber::DivisionByZero, 11, "Деление на ноль"},
      {FailureNumber::BadFileName, 52, "Неверное имя или номер файла"},
      {FailureNumber::FileNotFound, 53, "Файл не найден"},
      {FailureNumber::DeviceIo, 57, "Ошибка устройства ввода/вывода"},
      {FailureNumber::DiskFull, 61, "Диск заполнен"},
      {FailureNumber::PermissionDenied, 70, "Отказано в доступе"},
      {FailureNumber::PathFileAccess, 75, "Ошибка доступа к пути/файлу"},
      {FailureNumber::PathNotFound, 76, "Путь не найден"},
      {FailureNumber::Cancelled, 32755, "Отменено пользователем"},
      {static_cast<FailureNumber>(1234), 1234, "Ошибка, определяемая приложением или объектом"},
  };
  // A number without a description of its own, 1234 here, keeps its code and gets the general
  // description. None is the value that makes a failure test as false.
  for (const auto& c : cases) {
    const files::FileFailure failure = files::MakeFailure(c.number);
    EXPECT_TRUE(failure) << c.code;
    EXPECT_EQ(failure.Code(), c.code);
    EXPECT_EQ(failure.description, c.description) << c.code;
  }
  EXPECT_FALSE(files::MakeFailure(FailureNumber::None));
}

// A cause the number would hide or misname is given as the reason.
TEST(FailureNumbers, ResourceFailuresNameTheirCause) {
  const struct {
    int error;
    FailureNumber number;
    const char* reason;
  } cases[] = {
      {EMFILE, FailureNumber::PathFileAccess, "слишком много открытых файлов"},
      {ENFILE, FailureNumber::PathFileAccess, "слишком много открытых файлов"},
      {EDQUOT, FailureNumber::DiskFull, "превышена дисковая квота"},
      {EFBIG, FailureNumber::DiskFull, "файл превысил допустимый размер"},
      {ENOSPC, FailureNumber::DiskFull, ""},
      {ENOMEM, FailureNumber::OutOfMemory, ""},
      {EACCES, FailureNumber::PermissionDenied, ""},
  };
  for (const auto& c : cases) {
    const files::FileFailure failure = files::SystemFailure(c.error);
    EXPECT_EQ(failure.number, c.number) << std::strerror(c.error);
    // The reason is given beside the description and does not alter it: EDQUOT and ENOSPC share
    // the text for a full disk, and the quota is named in the reason alone.
    EXPECT_EQ(failure.description, files::MakeFailure(c.number).description) << std::strerror(c.error);
    EXPECT_EQ(failure.reason, c.reason) << std::strerror(c.error);
  }
}

TEST(FailureNumbers, EachSystemErrorMapsToItsNumber) {
  const struct {
    int error;
    FailureNumber number;
  } cases[] = {
      {0, FailureNumber::None},
      {ENOENT, FailureNumber::FileNotFound},
      {ENOTDIR, FailureNumber::PathNotFound},
      {ENOSPC, FailureNumber::DiskFull},
      {EDQUOT, FailureNumber::DiskFull},
      {EFBIG, FailureNumber::DiskFull},
      {EACCES, FailureNumber::PermissionDenied},
      {EPERM, FailureNumber::PermissionDenied},
      {EROFS, FailureNumber::PermissionDenied},
      {ETXTBSY, FailureNumber::PermissionDenied},
      {EIO, FailureNumber::DeviceIo},
      {ENAMETOOLONG, FailureNumber::BadFileName},
      {ENOMEM, FailureNumber::OutOfMemory},
      {EISDIR, FailureNumber::PathFileAccess},
      {ELOOP, FailureNumber::PathFileAccess},
      {EXDEV, FailureNumber::PathFileAccess},
  };
  // 0 has to give None, because callers take a failure that tests as false for success.
  for (const auto& c : cases) EXPECT_EQ(files::FailureNumberOf(c.error), c.number) << std::strerror(c.error);
}

// Each step of a save made to fail, through an unnamed temporary file and
// through a named one: the old file stays byte for byte, no temporary file is
// left, and the failure has the error's number.
TEST_F(ProgramFileTest, EveryFailedStepKeepsTheOldFile) {
  const struct {
    Step step;
    int error;
    FailureNumber number;
  } cases[] = {
      {Step::Link, ENOSPC, FailureNumber::DiskFull},
      {Step::Link, EMLINK, FailureNumber::PathFileAccess},
      {Step::Open, ENOSPC, FailureNumber::DiskFull},
      {Step::Open, EACCES, FailureNumber::PermissionDenied},
      {Step::Open, EROFS, FailureNumber::PermissionDenied},
      {Step::Write, ENOSPC, FailureNumber::DiskFull},
      {Step::Write, EDQUOT, FailureNumber::DiskFull},
      {Step::Write, EIO, FailureNumber::DeviceIo},
      {Step::Sync, EIO, FailureNumber::DeviceIo},
      {Step::Sync, ENOSPC, FailureNumber::DiskFull},
      {Step::Close, EIO, FailureNumber::DeviceIo},
      {Step::Close, EDQUOT, FailureNumber::DiskFull},
      {Step::Chown, EIO, FailureNumber::DeviceIo},
      {Step::Chmod, EPERM, FailureNumber::PermissionDenied},
      {Step::Rename, EACCES, FailureNumber::PermissionDenied},
      {Step::Rename, EXDEV, FailureNumber::PathFileAccess},
      {Step::Rename, EIO, FailureNumber::DeviceIo},
  };
  const std::string path = Path("keep.nc");
  for (const bool named : {false, true})
    for (const auto& c : cases) {
      // A named temporary file is never linked.
      if (named && c.step == Step::Link) continue;
      SCOPED_TRACE(std::to_string(static_cast<int>(c.step)) + " " + std::strerror(c.error) +
                   (named ? " named" : " unnamed"));
      Put(path, kOld);
      // Clearing has to come before the two calls that arm faults, or it would disarm them. It
      // also drops what the previous case left armed.
      files::testing::ClearFaults();
      if (named) files::testing::RefuseUnnamedFiles();
      files::testing::FailNext(c.step, c.error);
      const files::FileFailure failure =
          files::WriteProgramFile(path, std::string(100000, 'N'), files::testing::Faulty());
      EXPECT_EQ(failure.number, c.number);
      EXPECT_EQ(failure.description, files::MakeFailure(c.number).description);
      EXPECT_EQ(Slurp(path), kOld);
      EXPECT_EQ(Listing(), std::vector<std::string>{"keep.nc"});
      // Tells a step that was never called from one that ran and had its error handled wrongly.
      EXPECT_GT(files::testing::CallsOf(c.step), 0) << "the step was never reached";
    }
}

TEST_F(ProgramFileTest, ShortWritesAndUnkeptOwnershipStillSave) {
  const std::string path = Path("short.nc");
  Put(path, kOld);
  const std::string bytes(70000, 'X');
  files::testing::ShortenNextWrite(3);
  ASSERT_FALSE(files::WriteFileBytes(path, bytes, files::SpecialTarget::Refuse, files::testing::Faulty()));
  EXPECT_EQ(Slurp(path), bytes);
  // The shortened write leaves bytes over, so at least one more call has to carry the rest.
  EXPECT_GE(files::testing::CallsOf(Step::Write), 2);

  // A user who may not give the file back to its owner still saves it.
  files::testing::FailNext(Step::Chown, EPERM);
  // EPERM from this step lets the save go on, while EIO from the same step ends it in
  // EveryFailedStepKeepsTheOldFile.
  ASSERT_FALSE(files::WriteFileBytes(path, "NEW", files::SpecialTarget::Refuse, files::testing::Faulty()));
  EXPECT_EQ(Slurp(path), "NEW");
  EXPECT_EQ(Listing(), std::vector<std::string>{"short.nc"});
}

TEST_F(ProgramFileTest, ReplacedFileKeepsOwnerGroupAndMode) {
  // The unnamed pass has to go first: once unnamed files are refused, they stay refused until the
  // faults are cleared.
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named" : "unnamed");
    if (named) files::testing::RefuseUnnamedFiles();
    KeepsOwnerGroupAndMode();
  }
}

void ProgramFileTest::KeepsOwnerGroupAndMode() {
  std::error_code error;
  // The second pass must not meet the files of the first. new.nc has to be absent for its mode to
  // come from the umask, and without root Put could not open an owned.nc left at 0444.
  fs::remove(Path("owned.nc"), error);
  fs::remove(Path("new.nc"), error);
  const std::string path = Path("owned.nc");
  Put(path, kOld);
  // With no write permission even for the owner, an ordinary user can save only by putting a new
  // file in place of the old one, not by opening it.
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  // Giving a file to another user takes root, so an ordinary user's run checks the mode alone.
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(path.c_str(), 1234, 5678), 0);
  }
  ASSERT_FALSE(files::WriteFileBytes(path, "NEW", files::SpecialTarget::Refuse, files::testing::Faulty()));
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0444u);
  if (root) {
    EXPECT_EQ(info.st_uid, 1234u);
    EXPECT_EQ(info.st_gid, 5678u);
  }
  EXPECT_EQ(Slurp(path), "NEW");

  // A new file gets the mode any new file gets.
  const mode_t mask = ::umask(022);
  ASSERT_FALSE(
      files::WriteFileBytes(Path("new.nc"), "X", files::SpecialTarget::Refuse, files::testing::Faulty()));
  ::umask(mask);
  ASSERT_EQ(::stat(Path("new.nc").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST_F(ProgramFileTest, ReadAndWriteFailuresHaveNumbers) {
  fs::create_directory(Path("folder"));
  // The folder "gone" does not exist, so this link gives a path error. The next link names a
  // missing file in a folder that does exist, so it reads as a missing file but can be written
  // through.
  fs::create_symlink(Path("gone/x.nc"), Path("dangling-folder"));
  fs::create_symlink(Path("missing.nc"), Path("dangling-file"));
  const struct {
    std::string path;
    FailureNumber read, write;
  } cases[] = {
      {Path("missing.nc"), FailureNumber::FileNotFound, FailureNumber::None},
      {Path("no/such/x.nc"), FailureNumber::PathNotFound, FailureNumber::PathNotFound},
      {Path("dangling-folder"), FailureNumber::PathNotFound, FailureNumber::PathNotFound},
      {Path("folder"), FailureNumber::PathFileAccess, FailureNumber::PathFileAccess},
      {Path("folder/"), FailureNumber::PathFileAccess, FailureNumber::PathFileAccess},
      {"", FailureNumber::FileNotFound, FailureNumber::BadFileName},
  };
  // This has to run before the loop, which creates missing.nc, the file the link names.
  EXPECT_EQ(files::ReadProgramFile(Path("dangling-file"), files::testing::Faulty()).failure.number,
            FailureNumber::FileNotFound);
  for (const auto& c : cases) {
    // The read comes before the write, since writing missing.nc makes it exist.
    EXPECT_EQ(files::ReadProgramFile(c.path, files::testing::Faulty()).failure.number, c.read) << c.path;
    EXPECT_EQ(files::WriteProgramFile(c.path, "X", files::testing::Faulty()).number, c.write) << c.path;
  }
  EXPECT_EQ(files::ReadProgramFile(Path("folder"), files::testing::Faulty()).failure.reason,
            "это папка, а не файл");

  // Writing through a link writes the file it names and keeps the link.
  ASSERT_FALSE(files::WriteProgramFile(Path("dangling-file"), "Y", files::testing::Faulty()));
  EXPECT_TRUE(fs::is_symlink(Path("dangling-file")));
  EXPECT_EQ(Slurp(Path("missing.nc")), "Y\r\n");

  // missing.nc exists by now, so the errors below can come only from the armed faults.
  files::testing::FailNext(Step::Read, EIO);
  EXPECT_EQ(files::ReadProgramFile(Path("missing.nc"), files::testing::Faulty()).failure.number,
            FailureNumber::DeviceIo);
  files::testing::FailNext(Step::Open, EACCES);
  EXPECT_EQ(files::ReadProgramFile(Path("missing.nc"), files::testing::Faulty()).failure.number,
            FailureNumber::PermissionDenied);
}

TEST_F(ProgramFileTest, SpecialFilesAreRefusedOrWrittenInto) {
  const std::string fifo = Path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A blocking open of a pipe that has no reader would wait for one, so the refusal has to come
  // without such an open.
  const files::FileFailure refused = files::WriteProgramFile(fifo, "X", files::testing::Faulty());
  EXPECT_EQ(refused.number, FailureNumber::PathFileAccess);
  EXPECT_NE(refused.reason.find("не обычный файл"), std::string::npos);
  struct stat info {};
  ASSERT_EQ(::stat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ(Listing(), std::vector<std::string>{"fifo"});

  EXPECT_FALSE(
      files::WriteFileBytes("/dev/null", "X", files::SpecialTarget::WriteInto, files::testing::Faulty()));
  // A save that renamed a new file over the name would leave a regular file here, so the device
  // has to be still a character device.
  ASSERT_EQ(::stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));

  // A pipe's name under /proc or /dev/fd is a link to "pipe:[N]", which only
  // opening the name itself reaches.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string number = std::to_string(ends[1]);
  for (const std::string& name : {"/proc/self/fd/" + number, "/dev/fd/" + number}) {
    EXPECT_FALSE(
        files::WriteFileBytes(name, "N1\n", files::SpecialTarget::WriteInto, files::testing::Faulty()))
        << name;
    char got[8] = {};
    // The three bytes wait in the pipe's buffer, so one process can write and then read them. The
    // zeros left in the array end the string for the comparison below.
    EXPECT_EQ(::read(ends[0], got, sizeof got), 3) << name;
    EXPECT_STREQ(got, "N1\n");
    EXPECT_NE(files::WriteFileBytes(name, "X", files::SpecialTarget::Refuse, files::testing::Faulty())
                  .reason.find("не обычный файл"),
              std::string::npos)
        << name;
  }
  ::close(ends[0]);
  ::close(ends[1]);
  EXPECT_EQ(Listing(), std::vector<std::string>{"fifo"});
}

// A save whose process is ended by a signal in the middle of writing leaves
// the old file and nothing beside it: an unnamed temporary file even when
// killed, a named one (where the file system has no unnamed files) when the
// signal can be caught, the seventeenth of a process as the first. The
// process still ends by that signal.
TEST_F(ProgramFileTest, SaveEndedBySignalLeavesNothing) {
  const struct {
    int signal;
    bool named;
    int earlierSaves = 0;  // before the one ended, in the same process
  } cases[] = {
      {SIGKILL, false}, {SIGTERM, false}, {SIGINT, true},
      {SIGTERM, true},  {SIGHUP, true},   {SIGTERM, true, 16},
  };
  const std::string path = Path("keep.nc"), earlier = Path("earlier.nc");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(::strsignal(c.signal)) + (c.named ? " named" : " unnamed") + " after " +
                 std::to_string(c.earlierSaves));
    Put(path, kOld);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      // The fork copied the parent's fault state. What the child clears or arms from here on stays
      // in the child.
      files::testing::ClearFaults();
      if (c.named) files::testing::RefuseUnnamedFiles();
      // These saves go to another file, so keep.nc still has its old content when the last save is
      // cut short. Sixteen of them make that save the seventeenth.
      for (int save = 0; save < c.earlierSaves; ++save)
        files::WriteProgramFile(earlier, "N1", files::testing::Faulty());
      // Armed after the earlier saves so that it stops the last one. The child reports through the
      // pipe once it is at the write, and the parent sends the signal only after that.
      files::testing::StopAtNextWrite(ready[1]);
      files::WriteProgramFile(path, std::string(100000, 'N'), files::testing::Faulty());
      ::_exit(99);
    }
    ::close(ready[1]);
    char told = 0;
    // The parent has closed its copy of the write end, so a child that ends without reporting
    // gives 0 here and does not leave the parent waiting.
    const ssize_t got = ::read(ready[0], &told, 1);
    ::close(ready[0]);
    EXPECT_EQ(got, 1) << "the child never wrote";
    ::kill(child, c.signal);
    int status = 0;
    // The files are looked at only after the child has ended, when any clean-up on the signal is
    // over.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child that got through the save leaves with status 99, and one that cleaned up and exited
    // normally would not count as signalled. Both fail here.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "status " << status;
    EXPECT_EQ(Slurp(path), kOld);
    const std::vector<std::string> left = c.earlierSaves > 0
                                              ? std::vector<std::string>{"earlier.nc", "keep.nc"}
                                              : std::vector<std::string>{"keep.nc"};
    EXPECT_EQ(Listing(), left);
  }
}

TEST_F(ProgramFileTest, ReadsToTheEndWhateverTheSizeSays) {
  // /proc files report a size of 0.
  std::string bytes;
  // A reader that trusted the reported size would give nothing, so reading has to go on until the
  // file has no more.
  ASSERT_FALSE(
      files::ReadFileBytes("/proc/self/status", bytes, files::kStreamLimit, files::testing::Faulty()));
  EXPECT_NE(bytes.find("Name:"), std::string::npos);

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_EQ(::write(ends[1], "X+1\n", 4), 4);
  ::close(ends[1]);
  // The write end is already closed, which is what lets the reader see an end. The new bytes
  // replace the ones read from /proc.
  ASSERT_FALSE(files::ReadDescriptor(ends[0], bytes, files::kStreamLimit, files::testing::Faulty()));
  ::close(ends[0]);
  EXPECT_EQ(bytes, "X+1\n");

  // Longer than the first block, so the blocks are joined in order.
  std::string large;
  // Numbered lines make each stretch of the text different, so blocks lost or joined in the wrong
  // order cannot compare equal.
  for (int i = 0; large.size() < 3'000'000; ++i) large += "N" + std::to_string(i) + "\n";
  Put(Path("large.nc"), large);
  const int fd = ::open(Path("large.nc").c_str(), O_RDONLY);
  ASSERT_FALSE(files::ReadDescriptor(fd, bytes, files::kStreamLimit, files::testing::Faulty()));
  EXPECT_EQ(bytes, large);
  ::lseek(fd, 5, SEEK_SET);
  // Reading starts at the descriptor's current position, here five bytes in, and does not go back
  // to the start.
  ASSERT_FALSE(files::ReadDescriptor(fd, bytes, files::kStreamLimit, files::testing::Faulty()));
  EXPECT_EQ(bytes, large.substr(5));
  ::close(fd);
}

TEST_F(ProgramFileTest, EndlessInputIsRefusedPastTheLimit) {
  std::string bytes;
  const files::FileFailure failure =
      files::ReadFileBytes("/dev/zero", bytes, 3 << 20, files::testing::Faulty());
  EXPECT_EQ(failure.number, FailureNumber::Overflow);
  // The text names 2 GiB though this call passes a limit of 3 MiB, so the last check ties that
  // text to kStreamLimit.
  EXPECT_EQ(failure.reason, "вход не обычный файл и длиннее 2 ГиБ");
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(files::kStreamLimit, 2u << 30);
}

TEST_F(ProgramFileTest, NamesAreTheFileSystemsBytes) {
  const std::string name = "\xe4\xe5\xf2\xe0\xeb\xfc.nc";  // "деталь.nc" in Windows-1251
  // The name is not valid UTF-8, so any conversion on the way to the file system would create a
  // file with another name.
  ASSERT_FALSE(files::WriteProgramFile(Path(name), "N1", files::testing::Faulty()));
  EXPECT_EQ(Listing(), std::vector<std::string>{name});
  EXPECT_TRUE(files::IsFileFound(Path(name)));
  EXPECT_EQ(files::ReadProgramFile(Path(name), files::testing::Faulty()).program.text, "N1");
}

TEST_F(ProgramFileTest, IsFileFound) {
  Put(Path("empty.nc"), "");
  Put(Path("full.nc"), "N1");
  EXPECT_TRUE(files::IsFileFound("  " + Path("full.nc") + " "));
  // An empty file counts as not found, and so does a folder. "*.*" is taken as a plain name,
  // although both files made above would match it as a pattern.
  EXPECT_FALSE(files::IsFileFound(Path("empty.nc")));
  EXPECT_FALSE(files::IsFileFound(Path("missing.nc")));
  EXPECT_FALSE(files::IsFileFound(dir_));
  EXPECT_FALSE(files::IsFileFound(Path("*.*")));
  EXPECT_FALSE(files::IsFileFound("   "));
}

namespace {

// In a child with a mount namespace of its own: a 1 MiB tmpfs holding a
// program and a filler that takes the rest, then a save of a longer program.
// Gives "" when the old file survived and 61 was reported, else what went wrong.
std::string SaveOnAFullDisk(const std::string& mountPoint) {
  if (::unshare(CLONE_NEWNS) != 0) {
    // Both ids are read before entering the user namespace, where they show as the overflow id
    // until the maps are written.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
      return std::string("skip: unshare: ") + std::strerror(errno);
    // The kernel refuses an unprivileged process's gid_map until setgroups is denied, so this
    // write comes first.
    Put("/proc/self/setgroups", "deny");
    // For user 1000 the line is "0 1000 1": id 0 inside stands for id 1000 outside, for a range of
    // one id.
    Put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
    Put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
  }
  // Mounts under a shared root would spread to the parent's namespace, so propagation is cut off
  // before the tmpfs is mounted.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("skip: private mounts: ") + std::strerror(errno);
  if (::mount("stankopis", mountPoint.c_str(), "tmpfs", 0, "size=1m") != 0)
    return std::string("skip: mount tmpfs: ") + std::strerror(errno);
  const std::string program = mountPoint + "/p.nc", filler = mountPoint + "/filler";
  const std::string old = "N1 X+1\r\n";
  if (files::WriteFileBytes(program, old, files::SpecialTarget::Refuse, files::testing::Faulty()))
    return "could not write the program";
  const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT, 0600);
  const std::string block(4096, 'F');
  // Whole blocks are written until one fails, then single bytes take up whatever a partly written
  // block left free.
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  while (::write(fd, block.data(), 1) > 0) {
  }
  ::close(fd);
  const files::FileFailure failure = files::WriteFileBytes(
      program, std::string(200000, 'N'), files::SpecialTarget::Refuse, files::testing::Faulty());
  if (failure.number != FailureNumber::DiskFull) return "failure " + std::to_string(failure.Code());
  if (Slurp(program) != old) return "the old program was changed";
  int entries = 0;
  // The program and the filler make two entries, so a third would be a temporary file.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(mountPoint)) ++entries;
  if (entries != 2) return "a temporary file was left";
  return {};
}

}  // namespace

TEST_F(ProgramFileTest, FullFileSystemKeepsTheOldFile) {
  int channel[2];
  ASSERT_EQ(::pipe(channel), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(channel[0]);
    // An assertion that failed in the child would be recorded only in the child's copy of the
    // test, so the outcome travels back as text. The tmpfs covers dir_ in the child alone, and the
    // parent still sees a plain directory.
    const std::string verdict = SaveOnAFullDisk(dir_);
    [[maybe_unused]] const ssize_t wrote = ::write(channel[1], verdict.data(), verdict.size());
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string verdict;
  char buffer[256];
  // Reads until the child's end of the pipe closes. Success arrives as no bytes at all.
  for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
    verdict.append(buffer, static_cast<std::size_t>(got));
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child that crashed would also send nothing, so its exit status has to be checked before an
  // empty verdict is believed.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  if (verdict.starts_with("skip: ")) GTEST_SKIP() << "no private tmpfs here: " << verdict.substr(6);
  EXPECT_EQ(verdict, "");
}

TEST(CodePageAgainstQt, TableMatchesTheSystemCodec) {
  QStringDecoder decoder("windows-1251");
  if (!decoder.isValid()) GTEST_SKIP() << "no windows-1251 codec";
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    const QString fromQt = decoder.decode(QByteArrayView(&byte, 1));
    // One UTF-16 unit for each byte means that at(0) holds the whole code point.
    ASSERT_EQ(fromQt.size(), 1) << b;
    EXPECT_EQ(static_cast<char32_t>(fromQt.at(0).unicode()),
              core::CodePointOf1251(static_cast<unsigned char>(b)))
        << b;
  }
}

TEST(CorpusFiles, OpenAndSaveKeepEveryLine) {
  const std::filesystem::path corpus(STANKOPIS_CORPUS_DIR);
  if (!std::filesystem::exists(corpus)) GTEST_SKIP() << "corpus absent";
  char pattern[] = "/tmp/stankopis-corpus-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string saved = std::string(pattern) + "/saved.nc";
  int count = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
    if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
    const files::ReadResult read = files::ReadProgramFile(entry.path().string(), files::testing::Faulty());
    ASSERT_FALSE(read.failure) << entry.path();
    ASSERT_FALSE(files::WriteProgramFile(saved, read.program.text, files::testing::Faulty()));
    const files::ReadResult again = files::ReadProgramFile(saved, files::testing::Faulty());
    // The texts are compared and not the files' bytes, because saving adds an ending to the last
    // line.
    EXPECT_EQ(again.program.text, read.program.text) << entry.path();
    ++count;
  }
  std::filesystem::remove_all(pattern);
  // A corpus directory with no program in it would otherwise pass without checking anything.
  EXPECT_GT(count, 0);
}

// Held bytes come back whole and in order whether they stay in memory, go to
// the temporary file at once or part of the way in; a write that stops ends
// the handing, and what was handed is no longer held.
TEST(HeldBytes, GiveBackWhatWasHeldInOrder) {
  std::string bytes;
  for (int k = 0; bytes.size() < (std::size_t{3} << 20); ++k) bytes += "N" + std::to_string(k) + " X1\r\n";
  // 0 and 5 send the very first piece past the bound, the next two are crossed part of the way
  // through the 3 MiB, and the last is the bound the class itself names.
  for (const std::size_t bound : {std::size_t{0}, std::size_t{5}, std::size_t{1} << 20,
                                  (std::size_t{2} << 20) + 7, files::HeldBytes::kMemoryBound}) {
    SCOPED_TRACE(bound);
    for (const bool stops : {false, true}) {
      files::HeldBytes held(bound);
      // The piece length does not divide the bounds evenly: fourteen pieces make 980014 bytes, so
      // the fifteenth is the one that crosses 1 MiB.
      for (std::size_t at = 0; at < bytes.size(); at += 70001)
        ASSERT_FALSE(held.Add(std::string_view(bytes).substr(at, 70001)));
      std::string back;
      int pieces = 0;
      files::FileFailure failure;
      const bool handed = held.HandTo(
          [&](std::string_view piece) {
            back.append(piece);
            // When stopping, the first piece returns true and the second false. Otherwise the
            // count is never touched and each piece returns true.
            return !stops || ++pieces < 2;
          },
          failure);
      // A receiver that stops is not an error: HandTo returns false and the failure stays empty.
      EXPECT_FALSE(failure);
      EXPECT_EQ(handed, !stops);
      if (stops) {
        // Two calls are expected for every bound, so bytes held in memory must come in more than
        // one piece too.
        EXPECT_EQ(pieces, 2);
        EXPECT_TRUE(bytes.starts_with(back));
      } else {
        EXPECT_TRUE(back == bytes);
      }
      back.clear();
      EXPECT_TRUE(held.HandTo([&](std::string_view piece) { return back.append(piece), true; }, failure));
      EXPECT_EQ(back, "");
    }
  }
}

TEST_F(ProgramFileTest, HeldBytesThatCannotGoToTheirFileSayWhy) {
  for (const Step step : {Step::Open, Step::Write}) {
    SCOPED_TRACE(static_cast<int>(step));
    files::testing::ClearFaults();
    files::testing::FailNext(step, ENOSPC);
    files::HeldBytes held(10, files::testing::Faulty());
    // Seven bytes fit the bound of 10, so this call does not reach the armed step. The next seven
    // make 14, which sends the bytes to the temporary file and brings out the error.
    EXPECT_FALSE(held.Add("N1 X1\r\n"));
    EXPECT_EQ(held.Add("N2 X2\r\n").number, FailureNumber::DiskFull);
  }
}
