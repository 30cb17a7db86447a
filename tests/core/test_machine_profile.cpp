/*
 * Checks that typed axis letters are brought to a plain upper-case list or refused, and that
 * bounding a profile applies the same reading, with a default list in place of a refusal.
 */
#include "core/link/machine_profile.h"

#include <gtest/gtest.h>

namespace stankopis::core {
namespace {

// Blanks and commas are dropped before judging, so " , " is refused as empty. One bad character
// refuses the whole entry: "XG" does not become "X".
TEST(ScaledLetters, TypedLettersAreReadAsScalingReadsThem) {
  const struct {
    std::string_view typed;
    std::optional<std::string> letters;
  } cases[] = {
      {"XYZIJKR", "XYZIJKR"},  {"X Y Z I J", "XYZIJ"}, {"x,y, z", "XYZ"},     {"UVW", "UVW"},
      {"", std::nullopt},      {" , ", std::nullopt},  {"XYX", std::nullopt},  // a letter twice
      {"XYx", std::nullopt},                                                   // the same in another case
      {"XYN", std::nullopt},                                                   // the line number
      {"XG", std::nullopt},                                                    // a code, not a length
      {"XM", std::nullopt},    {"XT", std::nullopt},   {"XO", std::nullopt},  {"X1", std::nullopt},
      {"X\xD0", std::nullopt},  // a Cyrillic letter's first byte
  };
  for (const auto& c : cases) EXPECT_EQ(ScaledLettersFrom(c.typed), c.letters) << c.typed;
}

// The default replaces the whole list, not just the bad letter. A valid list keeps its typed
// order.
TEST(ScaledLetters, AProfileWithLettersThatCannotBeScaledScalesTheDefault) {
  MachineProfile profile;
  profile.dialect.scaledLetters = "XG";
  EXPECT_EQ(Bounded(profile).dialect.scaledLetters, "XYZIJKR");
  profile.dialect.scaledLetters = "z y x";
  EXPECT_EQ(Bounded(profile).dialect.scaledLetters, "ZYX");
}

}  // namespace
}  // namespace stankopis::core
