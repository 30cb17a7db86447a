#pragma once
// Shared pieces of the fuzz targets: a failed invariant aborts, which libFuzzer
// reports as a crash and keeps the input that caused it.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/operations/progress_observer.h"

#define FUZZ_REQUIRE(condition)                                                              \
  do {                                                                                       \
    if (!(condition)) {                                                                      \
      std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                          \
    }                                                                                        \
  } while (false)

namespace stankopis::fuzz {

// Holds a walk to the protocol of the progress interface: Begin, then At
// within the length, then Finish; walks may follow one another, and every
// walk begun is finished by the time Done is asked.
class ProgressChecker : public core::ProgressObserver {
 public:
  void Begin(std::int64_t length) override {
    FUZZ_REQUIRE(!walking_);
    FUZZ_REQUIRE(length >= 0);
    walking_ = true;
    length_ = length;
  }
  void At(std::int64_t position) override {
    FUZZ_REQUIRE(walking_);
    FUZZ_REQUIRE(position >= 0 && position <= length_);
  }
  void Finish(bool) override {
    FUZZ_REQUIRE(walking_);
    walking_ = false;
    ++walks_;
  }
  bool Done() const { return !walking_; }
  int Walks() const { return walks_; }
  std::int64_t Length() const { return length_; }

 private:
  bool walking_ = false;
  int walks_ = 0;
  std::int64_t length_ = -1;
};

inline std::string Without(std::string_view text, char removed) {
  std::string out;
  for (const char c : text)
    if (c != removed) out.push_back(c);
  return out;
}

// Splits at every CR LF; n line ends give n + 1 pieces.
inline std::vector<std::string_view> SplitAtCrLf(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find("\r\n", start)) != std::string_view::npos; start = at + 2)
    pieces.push_back(text.substr(start, at - start));
  pieces.push_back(text.substr(start));
  return pieces;
}

}  // namespace stankopis::fuzz
