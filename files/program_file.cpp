#include "files/program_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>

#include "core/number_text.h"

namespace stankopis::files {

namespace {

int injectedWriteFailure = 0;

// Paths are the file system's bytes, as the command line and encodeName give them.
QString PathOf(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

int ReadFailureNumber(const QFileInfo& info) {
  if (!info.exists()) return 53;
  if (info.isDir()) return 75;
  return 70;
}

int WriteFailureNumber(const QString& path, const QFileDevice& file, int savedErrno) {
  const QFileInfo info(path);
  if (!info.absoluteDir().exists()) return 76;
  if (savedErrno == ENOSPC) return 61;
  if (info.isDir()) return 75;
  if (file.error() == QFileDevice::PermissionsError || savedErrno == EACCES || savedErrno == EPERM ||
      savedErrno == EROFS)
    return 70;
  if (file.error() == QFileDevice::ResourceError) return 61;
  return 75;
}

}  // namespace

FileFailure MakeFailure(int number) {
  const char* description = "Ошибка, определяемая приложением или объектом";
  switch (number) {
    case 0:
      return {};
    case 6:
      description = "Переполнение";
      break;
    case 11:
      description = "Деление на ноль";
      break;
    case 52:
      description = "Неверное имя или номер файла";
      break;
    case 53:
      description = "Файл не найден";
      break;
    case 57:
      description = "Ошибка устройства ввода/вывода";
      break;
    case 61:
      description = "Диск заполнен";
      break;
    case 70:
      description = "Отказано в доступе";
      break;
    case 75:
      description = "Ошибка доступа к пути/файлу";
      break;
    case 76:
      description = "Путь не найден";
      break;
    case 32755:
      description = "Отменено пользователем";
      break;
    default:
      break;
  }
  return {number, description};
}

FileFailure ReadFileBytes(const std::string& path, std::string& bytes) {
  bytes.clear();
  const QString name = PathOf(path);
  const QFileInfo info(name);
  if (!info.exists()) return MakeFailure(53);
  if (info.isDir()) return MakeFailure(75);
  QFile file(name);
  if (!file.open(QIODevice::ReadOnly)) return MakeFailure(ReadFailureNumber(info));
  // Sequential files (pipes, devices) report no size: read to their end.
  const qint64 size = file.size();
  if (size > 0 && !file.isSequential()) {
    bytes.resize(static_cast<std::size_t>(size));
    qint64 done = 0;
    while (done < size) {
      const qint64 got = file.read(bytes.data() + done, size - done);
      if (got < 0) return MakeFailure(57);
      if (got == 0) break;
      done += got;
    }
    bytes.resize(static_cast<std::size_t>(done));
  }
  char chunk[65536];
  for (;;) {
    const qint64 got = file.read(chunk, sizeof chunk);
    if (got < 0) return MakeFailure(57);
    if (got == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  return {};
}

ReadResult ReadProgramFile(const std::string& path) {
  ReadResult result;
  std::string bytes;
  result.failure = ReadFileBytes(path, bytes);
  if (!result.failure) result.program = core::ParseProgram(bytes);
  return result;
}

FileFailure WriteFileBytes(const std::string& path, std::string_view bytes) {
  const QString name = PathOf(path);
  if (QFileInfo(name).isDir()) return MakeFailure(75);
  QSaveFile file(name);
  errno = 0;
  if (!file.open(QIODevice::WriteOnly)) return MakeFailure(WriteFailureNumber(name, file, errno));
  qint64 done = 0;
  const auto size = static_cast<qint64>(bytes.size());
  while (done < size) {
    errno = 0;
    const qint64 wrote = file.write(bytes.data() + done, size - done);
    if (wrote <= 0) {
      const int saved = errno;
      file.cancelWriting();
      return MakeFailure(WriteFailureNumber(name, file, saved));
    }
    done += wrote;
  }
  if (injectedWriteFailure != 0) {
    const int number = injectedWriteFailure;
    injectedWriteFailure = 0;
    file.cancelWriting();
    file.commit();
    return MakeFailure(number);
  }
  errno = 0;
  if (!file.commit()) return MakeFailure(WriteFailureNumber(name, file, errno));
  return {};
}

FileFailure WriteProgramFile(const std::string& path, std::string_view text) {
  return WriteFileBytes(path, core::ProgramFileBytes(text));
}

bool IsFileFound(const std::string& path) {
  const std::string_view trimmed = core::Trimmed(path);
  if (trimmed.empty()) return false;
  const QFileInfo info(PathOf(std::string(trimmed)));
  return info.exists() && info.isFile() && info.size() != 0;
}

namespace testing {
void InjectWriteFailure(int number) { injectedWriteFailure = number; }
}  // namespace testing

}  // namespace stankopis::files
