#pragma once
// Runs the batch tool as a program and gives back its exit status and both
// output streams.

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

extern char** environ;

namespace stankopis::cli_testing {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out, err;
};

inline std::string ReadAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline void WriteAll(const fs::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The streams go through files in a folder of their own, so a test's folder
// holds only what the tool wrote and a full pipe cannot stall the tool.
// whileRunning, when given, is called until the tool has ended (told
// whether it has), and must not spin: it waits a little each time; child,
// when given, is told the tool's process id first.
inline Outcome RunCli(const std::vector<std::string>& arguments, std::string_view input = {},
                      const std::function<void(bool exited)>& whileRunning = {}, pid_t* child = nullptr) {
  Outcome outcome;
  char pattern[] = "/tmp/stankopis-run-XXXXXX";
  if (!::mkdtemp(pattern)) return outcome;
  const fs::path streams = pattern, in = streams / "stdin", out = streams / "stdout",
                 err = streams / "stderr";
  WriteAll(in, input);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> all = {STANKOPIS_CLI};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, STANKOPIS_CLI, &actions, nullptr, argv.data(), environ) == 0) {
    if (child) *child = pid;
    int status = 0;
    if (!whileRunning) {
      ::waitpid(pid, &status, 0);
    } else {
      for (bool exited = false; !exited;) {
        exited = ::waitpid(pid, &status, WNOHANG) == pid;
        whileRunning(exited);
      }
    }
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  outcome.out = ReadAll(out);
  outcome.err = ReadAll(err);
  std::error_code error;
  fs::remove_all(streams, error);
  return outcome;
}

// A fresh folder for each test's files, removed afterwards even when a test
// took the owner's rights away.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/stankopis-cli-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    ::unsetenv("XDG_CONFIG_HOME");
    std::error_code error;
    fs::permissions(dir_, fs::perms::owner_all, error);
    fs::remove_all(dir_, error);
  }

  // The editor's settings file with these profiles' lines, read by the tool
  // through Qt's rule for the user's configuration folder.
  void EditorProfiles(std::string_view machines) {
    const fs::path config = dir_ / "config";
    fs::create_directories(config / "stankopis");
    WriteAll(config / "stankopis" / "stankopis.conf", std::string("[machines]\n").append(machines));
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  }

  fs::path File(const std::string& name, std::string_view bytes) {
    const fs::path path = dir_ / name;
    WriteAll(path, bytes);
    return path;
  }

  // A member, since testing::Test::Run would hide a free function.
  Outcome Run(const std::vector<std::string>& arguments, std::string_view input = {}) {
    return RunCli(arguments, input);
  }

  fs::path dir_;
};

}  // namespace stankopis::cli_testing
