/*
 * Checks that a Russian noun agrees with its count, both behind the written number and alone.
 */
#include "core/text/counted_nouns.h"

#include <gtest/gtest.h>

namespace stankopis::core {
namespace {

TEST(CountedNoun, AgreesWithTheCountsLastDigits) {
  const struct {
    std::int64_t count;
    const char* blocks;
    const char* ofFiles;
  } cases[] = {
      {0, "0 кадров", "0 файлов"},
      {1, "1 кадр", "1 файла"},
      {2, "2 кадра", "2 файлов"},
      {4, "4 кадра", "4 файлов"},
      {5, "5 кадров", "5 файлов"},
      {11, "11 кадров", "11 файлов"},
      {12, "12 кадров", "12 файлов"},
      {14, "14 кадров", "14 файлов"},
      {21, "21 кадр", "21 файла"},
      {22, "22 кадра", "22 файлов"},
      {111, "111 кадров", "111 файлов"},
      {282, "282 кадра", "282 файлов"},
      {1000001, "1000001 кадр", "1000001 файла"},
      {-3, "-3 кадра", "-3 файлов"},
  };
  for (const auto& c : cases) {
    // Endings 11, 12 and 14 outrank the last digit: 111 takes "кадров" though 21 takes "кадр".
    EXPECT_EQ(CountedNoun(c.count, kBlocksCounted), c.blocks);
    // Here 2 and 5 share one form; 21 differs, 11 does not.
    EXPECT_EQ(CountedNoun(c.count, kFilesAfterOf), c.ofFiles);
  }
  // The magnitude exceeds INT64_MAX, so negating it as std::int64_t would overflow.
  EXPECT_EQ(NounAfter(INT64_MIN, kBlocksCounted), "кадров");  // ...808
}

}  // namespace
}  // namespace stankopis::core
