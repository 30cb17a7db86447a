#pragma once
// Shared by the tests of the clean-up operations.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/text/program_reader.h"

namespace stankopis::core::testing {

// Every program of the corpus as the source pane holds it after opening,
// with its file name; empty when the corpus is absent.
inline std::vector<std::pair<std::string, std::string>> CorpusTexts() {
  std::vector<std::pair<std::string, std::string>> texts;
  const std::filesystem::path folder = STANKOPIS_CORPUS_DIR;
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return texts;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
    if (!entry.is_regular_file() || entry.path().filename() == "README.md") continue;
    std::ifstream file(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    texts.emplace_back(entry.path().filename().string(), ParseProgram(bytes).text);
  }
  return texts;
}

// Readable stand-in for line ends in table sources: "|" becomes CR LF.
inline std::string Lines(std::string text) {
  std::string out;
  for (const char c : text) {
    if (c == '|') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace stankopis::core::testing
