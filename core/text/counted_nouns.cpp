#include "core/text/counted_nouns.h"

#include "core/text/number_text.h"

namespace stankopis::core {

std::string_view NounAfter(std::int64_t count, const NounForms& forms) {
  // The sign changes nothing: "-1 кадр" as "1 кадр"; the magnitude is taken
  // without negating, which the lowest count could not survive.
  const std::int64_t lastTwo = count % 100 < 0 ? -(count % 100) : count % 100;
  const std::int64_t last = lastTwo % 10;
  if (lastTwo >= 11 && lastTwo <= 14) return forms.many;
  if (last == 1) return forms.one;
  if (last >= 2 && last <= 4) return forms.few;
  return forms.many;
}

std::string CountedNoun(std::int64_t count, const NounForms& forms) {
  return PlainDecimal(count).append(" ").append(NounAfter(count, forms));
}

}  // namespace stankopis::core
