// The NC program file type as a desktop sees it: the installed description
// compiled by update-mime-database next to the system's own, read back through
// QMimeDatabase.

#include <gtest/gtest.h>

#include <QMimeDatabase>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The shared database the test types are laid over; where it isn't installed, every test here
// skips.
const fs::path kSystemTypes = "/usr/share/mime/packages/freedesktop.org.xml";

class FileTypeTest : public testing::Test {
 protected:
  // Runs once for the suite, and both early returns leave ready_ false. The two descriptions must
  // be in packages before the command compiles them.
  static void SetUpTestSuite() {
    folder_ = new QTemporaryDir;
    const fs::path share = folder_->path().toStdString();
    const fs::path packages = share / "mime" / "packages";
    fs::create_directories(packages);
    if (!fs::exists(kSystemTypes)) return;
    fs::copy_file(kSystemTypes, packages / "freedesktop.org.xml");
    fs::copy_file(STANKOPIS_MIME_XML, packages / "stankopis.xml");
    // The quotes keep a path with spaces in one piece for the shell. A missing tool gives a
    // nonzero status as well, so it leads to a skip and not a failure.
    const std::string command = "XDG_DATA_DIRS='" + share.string() + "' update-mime-database '" +
                                (share / "mime").string() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) return;
    // Qt reads these once, at its first look-up.
    ::setenv("XDG_DATA_DIRS", share.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (share / "none").c_str(), 1);
    ready_ = true;
  }
  static void TearDownTestSuite() { delete folder_; }

  void SetUp() override {
    if (!ready_) GTEST_SKIP() << "needs update-mime-database and " << kSystemTypes;
  }

  // The temporary stream closes at the end of its statement, so the bytes are on disk before Qt
  // looks at both name and content.
  static QMimeType TypeOf(const std::string& name, const std::string& bytes) {
    const fs::path path = fs::path(folder_->path().toStdString()) / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return QMimeDatabase().mimeTypeForFile(QString::fromStdString(path.string()));
  }

  static inline QTemporaryDir* folder_ = nullptr;
  static inline bool ready_ = false;
};

// The last two names check that letter case in the extension makes no difference.
TEST_F(FileTypeTest, EveryProgramExtensionIsAnNcProgramAndPlainText) {
  const std::string program = "N10 G01 X10.5 Y-3\r\nN20 M30\r\n";
  for (const char* name : {"part.nc", "part.ngc", "part.tap", "part.cnc", "part.mpf", "part.eia", "part.iso",
                           "part.ptp", "PART.NC", "Part.Mpf"}) {
    const QMimeType type = TypeOf(name, program);
    EXPECT_EQ(type.name().toStdString(), "text/x-gcode") << name;
    EXPECT_TRUE(type.inherits(QStringLiteral("text/plain"))) << name;
  }
}

TEST_F(FileTypeTest, BinaryFilesSharingAnExtensionKeepTheirOwnType) {
  // An ISO 9660 image has its first volume descriptor at sector 16: 16 * 2048 = 32768, and "CD001"
  // follows one type byte, at 32769.
  std::string disc(40000, '\0');
  disc.replace(32769, 5, "CD001");
  EXPECT_EQ(TypeOf("disc.iso", disc).name().toStdString(), "application/x-cd-image");
  EXPECT_EQ(TypeOf("data.nc", std::string("CDF\x01", 4) + std::string(100, '\0')).name().toStdString(),
            "application/x-netcdf");
}

TEST_F(FileTypeTest, OtherTextFilesAreNotPrograms) {
  EXPECT_EQ(TypeOf("notes.txt", "N10 G01 X1\n").name().toStdString(), "text/plain");
}

}  // namespace
