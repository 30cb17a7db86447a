#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "core/code_page.h"
#include "files/program_file.h"

using namespace stankopis;

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void Put(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class ProgramFileTest : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return (dir.path() + "/" + name).toStdString(); }
  QTemporaryDir dir;
};

}  // namespace

TEST_F(ProgramFileTest, WritesTextAndCrLfAndReadsItBack) {
  const std::string path = Path("prog.nc");
  const std::string text = "%\r\nN1 G01 X10,R2. (\xcf\xd0\xce\xc1\xc0)\r\n\r\nN2 M30";
  ASSERT_FALSE(files::WriteProgramFile(path, text));
  EXPECT_EQ(Slurp(path), text + "\r\n");
  const files::ReadResult read = files::ReadProgramFile(path);
  ASSERT_FALSE(read.failure);
  EXPECT_EQ(read.program.text, text);
  EXPECT_EQ(read.program.lineCount, 4);
}

TEST_F(ProgramFileTest, ReadFailuresHaveNumbers) {
  EXPECT_EQ(files::ReadProgramFile(Path("missing.nc")).failure.number, 53);
  EXPECT_EQ(files::ReadProgramFile(dir.path().toStdString()).failure.number, 75);
  EXPECT_EQ(files::MakeFailure(53).description, "Файл не найден");
  EXPECT_EQ(files::MakeFailure(11).description, "Деление на ноль");
}

TEST_F(ProgramFileTest, FailedWriteLeavesTheOldFile) {
  const std::string path = Path("keep.nc");
  Put(path, "OLD\r\n");
  files::testing::InjectWriteFailure(61);
  const files::FileFailure failure = files::WriteProgramFile(path, "NEW");
  EXPECT_EQ(failure.number, 61);
  EXPECT_EQ(failure.description, "Диск заполнен");
  EXPECT_EQ(Slurp(path), "OLD\r\n");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << "temporary file left behind";
}

TEST_F(ProgramFileTest, WriteFailuresAreReported) {
  EXPECT_EQ(files::WriteProgramFile(Path("no/such/folder/x.nc"), "X").number, 76);
  EXPECT_EQ(files::WriteProgramFile(dir.path().toStdString(), "X").number, 75);
}

TEST_F(ProgramFileTest, IsFileFound) {
  Put(Path("empty.nc"), "");
  Put(Path("full.nc"), "N1");
  EXPECT_TRUE(files::IsFileFound("  " + Path("full.nc") + " "));
  EXPECT_FALSE(files::IsFileFound(Path("empty.nc")));
  EXPECT_FALSE(files::IsFileFound(Path("missing.nc")));
  EXPECT_FALSE(files::IsFileFound(dir.path().toStdString()));
  EXPECT_FALSE(files::IsFileFound(Path("*.*")));
  EXPECT_FALSE(files::IsFileFound("   "));
}

TEST(CodePageAgainstQt, TableMatchesTheSystemCodec) {
  QStringDecoder decoder("windows-1251");
  if (!decoder.isValid()) GTEST_SKIP() << "no windows-1251 codec";
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    const QString fromQt = decoder.decode(QByteArrayView(&byte, 1));
    ASSERT_EQ(fromQt.size(), 1) << b;
    EXPECT_EQ(static_cast<char32_t>(fromQt.at(0).unicode()),
              core::CodePointOf1251(static_cast<unsigned char>(b)))
        << b;
  }
}

TEST(CorpusFiles, OpenAndSaveKeepEveryLine) {
  const std::filesystem::path corpus(STANKOPIS_CORPUS_DIR);
  if (!std::filesystem::exists(corpus)) GTEST_SKIP() << "corpus absent";
  QTemporaryDir dir;
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
    if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
    const files::ReadResult read = files::ReadProgramFile(entry.path().string());
    ASSERT_FALSE(read.failure) << entry.path();
    const std::string saved = (dir.path() + "/saved.nc").toStdString();
    ASSERT_FALSE(files::WriteProgramFile(saved, read.program.text));
    const files::ReadResult again = files::ReadProgramFile(saved);
    EXPECT_EQ(again.program.text, read.program.text) << entry.path();
    ++files;
  }
  EXPECT_GT(files, 0);
}
