#pragma once
// A count and its noun in Russian agree by the count's last digits: "1 кадр",
// "21 кадр", "3 кадра", "5 кадров", "11 кадров", "282 кадра". Every message
// that puts a count before a noun goes through here.

#include <cstdint>
#include <string>
#include <string_view>

namespace stankopis::core {

// The noun after 1 (and 21, 101…), after 2 to 4 (and 22…), and after the
// rest (0, 5 to 20, 25…), in the case the phrase needs: {"кадр", "кадра",
// "кадров"} after a bare count, {"файла", "файлов", "файлов"} after "из".
struct NounForms {
  std::string_view one, few, many;
};

inline constexpr NounForms kBlocksCounted{"кадр", "кадра", "кадров"};
inline constexpr NounForms kFilesAfterOf{"файла", "файлов", "файлов"};

std::string_view NounAfter(std::int64_t count, const NounForms& forms);
// The count in plain decimal, a blank and its noun (UTF-8).
std::string CountedNoun(std::int64_t count, const NounForms& forms);

}  // namespace stankopis::core
