#pragma once
// Comparing whole programs: a failure names the first line that differs and
// its number, rather than printing both programs.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace stankopis::testing_common {

// Lines end at LF; a CR before it stays part of the line, so CR LF and lone
// line ends are told apart in the message.
inline ::testing::AssertionResult SameLines(std::string_view expected, std::string_view actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  std::size_t line = 1, e = 0, a = 0;
  for (;;) {
    const std::size_t eEnd = std::min(expected.find('\n', e), expected.size());
    const std::size_t aEnd = std::min(actual.find('\n', a), actual.size());
    const std::string_view eLine = expected.substr(e, eEnd - e), aLine = actual.substr(a, aEnd - a);
    const bool eLast = eEnd == expected.size(), aLast = aEnd == actual.size();
    if (eLine != aLine || eLast != aLast) {
      auto shown = [](std::string_view text, bool last, bool other) {
        return ::testing::PrintToString(std::string(text)) + (last && !other ? " (last line)" : "");
      };
      return ::testing::AssertionFailure()
             << "line " << line << " differs:\n  expected: " << shown(eLine, eLast, aLast)
             << "\n    actual: " << shown(aLine, aLast, eLast);
    }
    e = eEnd + 1;
    a = aEnd + 1;
    ++line;
  }
}

}  // namespace stankopis::testing_common
