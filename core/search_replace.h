#pragma once
// Search and replace: every occurrence of a text, found without regard to
// case by the Windows-1251 case pairs, replaced by another text.

#include <string>
#include <string_view>

namespace stankopis::core {

// Occurrences are taken from the start to the end without overlapping, and the
// inserted text is never searched again. The replacement is inserted as given
// (the window upper-cases it first). An empty search text returns the text.
// Linear in the text's length whatever the search text.
std::string ReplaceAll(std::string_view text, std::string_view search, std::string_view replacement);

}  // namespace stankopis::core
