/*
 * Works out the link program's path from the running executable's and puts that program in this
 * process's place, so any return from execv means failure.
 */
#include "cli/link_program.h"

#include <unistd.h>

#include <cerrno>
#include <climits>

#include "files/program_file.h"

namespace stankopis::cli {

bool IsLinkCommand(std::string_view word) { return word == "send" || word == "receive" || word == "ports"; }

std::string LinkProgramPath() {
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self);
  // readlink cuts a long path without an error, so a full buffer counts as failure.
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof self) return {};
  std::string path(self, static_cast<std::size_t>(length));
  path.erase(path.rfind('/') + 1);
  return path.append(STANKOPIS_LINK_PROGRAM);
}

std::string RunLinkProgram(char** argv) {
  const std::string path = LinkProgramPath();
  if (path.empty()) return "не найден путь к самой программе (/proc/self/exe)";
  execv(path.c_str(), argv);
  // Saved at once, before a later call can change errno.
  const int error = errno;
  const files::FileFailure failure = files::SystemFailure(error);
  return "не запускается программа связи со станком " + path + ": " +
         (failure.reason.empty() ? failure.description : failure.reason);
}

}  // namespace stankopis::cli
