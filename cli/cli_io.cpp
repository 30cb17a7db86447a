/*
 * Output ends in WriteAll, which returns 0 or an errno value that StandardOutputError turns into
 * words. Complain builds its whole line before writing and drops the result, as a failing standard
 * error leaves nowhere to say so. GuardStandardStreams has to run before the tool opens any file.
 */
#include "cli/cli_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/text/code_page.h"

namespace stankopis::cli {

void GuardStandardStreams() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open gives the lowest free number, which is fd itself.
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    // Another number means a lower one is still free, say because its own open failed.
    if (opened != fd && opened >= 0) ::close(opened);
  }
}

void Complain(std::string_view subject, std::string_view message) {
  std::string line = "stankopis-cli: ";
  if (!subject.empty()) line.append(core::EscapedUtf8(subject)).append(": ");
  line.append(core::EscapedUtf8(message)).append("\n");
  WriteAll(STDERR_FILENO, line);
}

std::string FailureText(const files::FileFailure& failure) {
  std::string text;
  // Reason R, description D and code 5 give "R (D, ошибка 5)"; without a reason, "D (ошибка 5)".
  if (!failure.reason.empty()) text.append(failure.reason).append(" (");
  text.append(failure.description).append(failure.reason.empty() ? " (ошибка " : ", ошибка ");
  return text.append(std::to_string(failure.Code())).append(")");
}

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write of nothing sets no errno, and trying again could loop forever.
    if (written == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

std::string StandardOutputError(int systemError) {
  switch (systemError) {
    case ENOSPC:
    case EDQUOT:
      return "диск заполнен, результат записан не полностью";
    case EFBIG:
      return "файл вывода превысил допустимый размер";
    case EBADF:
      return "закрыт, вывести некуда";
    case EPIPE:
      return "канал закрыт читающей стороной";
    case EIO:
      return "ошибка устройства ввода/вывода";
    case EACCES:
    case EPERM:
      return "отказано в доступе";
    default:
      return "ошибка записи (системная ошибка " + std::to_string(systemError) + ")";
  }
}

}  // namespace stankopis::cli
