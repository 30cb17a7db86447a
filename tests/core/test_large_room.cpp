// Room made for large texts keeps what they hold and grows fast enough for
// appends to stay linear.

#include <gtest/gtest.h>

#include <string>

#include "core/large_room.h"

namespace stankopis::core {
namespace {

TEST(ReserveLarge, KeepsTheTextAndGrowsAtLeastTwofold) {
  std::string text = "N10 X1\r\n";
  std::string expected = text;
  std::size_t grown = 0;
  // From a few bytes past the size where large pages are asked for.
  for (std::size_t size = 16; size <= (std::size_t{24} << 20); size *= 3) {
    const std::size_t before = text.capacity();
    ReserveLarge(text, size);
    EXPECT_GE(text.capacity(), size);
    if (text.capacity() != before) {
      EXPECT_GE(text.capacity(), 2 * before);
      ++grown;
    }
    const std::string more(size - text.size(), static_cast<char>('a' + grown % 26));
    text.append(more);
    expected.append(more);
    ASSERT_TRUE(text == expected) << "at " << size;
  }
  EXPECT_GT(grown, 5u);
  const std::size_t capacity = text.capacity();
  ReserveLarge(text, text.size());
  EXPECT_EQ(text.capacity(), capacity);
}

}  // namespace
}  // namespace stankopis::core
