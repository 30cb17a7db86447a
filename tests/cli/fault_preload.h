#pragma once
// Makes the batch tool's system calls fail or stop, from outside it: the
// runs started while a FaultsInTool lives load the test library that
// preload/fault_preload.cpp builds, told what to do by the environment.

#include <stdlib.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace stankopis::cli_testing {

// Each pair a variable preload/fault_preload.cpp reads and its value.
using FaultList = std::vector<std::pair<std::string, std::string>>;

class FaultsInTool {
 public:
  explicit FaultsInTool(const FaultList& faults) {
    Set("LD_PRELOAD", STANKOPIS_FAULT_PRELOAD);
    // The sanitizers' library would otherwise refuse to be loaded second.
    const char* asan = ::getenv("ASAN_OPTIONS");
    Set("ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0");
    for (const auto& [name, value] : faults) Set(name, value);
  }
  FaultsInTool(const FaultsInTool&) = delete;
  FaultsInTool& operator=(const FaultsInTool&) = delete;
  ~FaultsInTool() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        ::unsetenv(it->first.c_str());
    }
  }

 private:
  void Set(const std::string& name, const std::string& value) {
    const char* old = ::getenv(name.c_str());
    saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace stankopis::cli_testing
