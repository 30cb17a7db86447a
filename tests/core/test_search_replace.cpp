#include "core/operations/operation_catalogue.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/text/code_page.h"

namespace stankopis::core {
namespace {

// Window side: the replacement goes in upper-cased. A search the run refuses
// (an empty one) replaces nothing.
std::string Replace(std::string_view text, std::string_view search, std::string_view replacement) {
  OperationInputs inputs;
  inputs.searchText = search;
  inputs.replacementText = replacement;
  const OperationResult result = RunOperation(OperationId::SearchReplace, text, inputs);
  return result.effect == OperationResult::Effect::NoResult ? std::string(text) : result.text;
}

// The stage itself, the replacement put as given, over the text as one piece.
std::string ReplaceAll(std::string_view text, std::string_view search, std::string_view replacement) {
  return RunInPieces(*ReplacementStage(search, replacement), text, text.size());
}

TEST(SearchAndReplace, Table) {
  struct Case {
    std::string text, search, replacement, result;
  };
  const Case cases[] = {
      {"G1 X10\r\ng1 Y5", "g1", "g01", "G01 X10\r\nG01 Y5"},
      {"G10", "g1", "g01", "G010"},
      {"G1 X5", "X", "x", "G1 X5"},
      {"AAA", "A", "AA", "AAAAAA"},
      {"AAA", "a", "aa", "AAAAAA"},
      {"G1 X5 G1", "G1", "", " X5 "},
      {"AAAA", "AA", "B", "BB"},
      {"AAA", "AA", "B", "BA"},
      {"ABABA", "ABA", "X", "XBA"},
      {"G1 X5", "Z", "Q", "G1 X5"},
      {"X", "XY", "Q", "X"},
      {"a b  c", "  ", "_", "a b_c"},
      {"(*.*) [x]", "*.*", "?", "(?) [x]"},
      {"G1", "", "X", "G1"},
      {"", "G1", "X", ""},
      // Cyrillic: search ignores case, replacement is upper-cased, Ё/ё pair.
      {"\xEF\xF0\xE8\xE2\xE5\xF2 \xCF\xD0\xC8", "\xEF\xF0\xE8", "\xEC\xE8\xF0",
       "\xCC\xC8\xD0\xE2\xE5\xF2 \xCC\xC8\xD0"},
      {"\xB8\xEB\xEA\xE0 \xA8", "\xB8", "\xB8\xF9", "\xA8\xD9\xEB\xEA\xE0 \xA8\xD9"},
      // Bytes a letter's case pair must not reach.
      {"\x98\xA0\xFF\xDF", "\xDF", "z", "\x98\xA0ZZ"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Replace(c.text, c.search, c.replacement), c.result)
        << "text " << c.text << " search " << c.search;
}

TEST(SearchAndReplace, AnyBytesIncludingNul) {
  const std::string text("a\0b\0\0c", 6);
  EXPECT_EQ(ReplaceAll(text, std::string("\0", 1), "-"), "a-b--c");
  EXPECT_EQ(ReplaceAll(text, std::string("b\0", 2), ""), std::string("a\0\0c", 4));
}

// Find from a position, replace, go on behind the inserted text.
std::string NaiveReplace(std::string text, std::string_view search, std::string_view replacement) {
  auto same = [](char a, char b) {
    return Lower1251(static_cast<unsigned char>(a)) == Lower1251(static_cast<unsigned char>(b));
  };
  for (std::size_t i = 0; i + search.size() <= text.size();) {
    bool match = true;
    for (std::size_t k = 0; k < search.size() && match; ++k) match = same(text[i + k], search[k]);
    if (match) {
      text.replace(i, search.size(), replacement);
      i += replacement.size();
    } else {
      ++i;
    }
  }
  return text;
}

TEST(SearchAndReplace, MatchesNaiveSearchOnRandomTexts) {
  std::mt19937 random(5);
  // Few distinct bytes, both cases of each, make overlaps and restarts common.
  const std::string alphabet = "aAbB\xE0\xC0\r\n";
  auto make = [&](std::size_t length) {
    std::string s;
    for (std::size_t k = 0; k < length; ++k) s += alphabet[random() % alphabet.size()];
    return s;
  };
  for (int round = 0; round < 20000; ++round) {
    const std::string text = make(random() % 40);
    const std::string search = make(1 + random() % 5);
    const std::string replacement = make(random() % 4);
    ASSERT_EQ(ReplaceAll(text, search, replacement), NaiveReplace(text, search, replacement))
        << "text " << text << " search " << search << " replacement " << replacement;
  }
}

}  // namespace
}  // namespace stankopis::core
