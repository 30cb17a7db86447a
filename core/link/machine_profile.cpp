#include "core/link/machine_profile.h"

namespace stankopis::core {

std::optional<std::string> ScaledLettersFrom(std::string_view typed) {
  std::string letters;
  for (const char c : typed) {
    if (c == ' ' || c == ',') continue;
    const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    if (upper < 'A' || upper > 'Z') return std::nullopt;
    if (std::string_view("GMNOT").find(upper) != std::string_view::npos) return std::nullopt;
    if (letters.find(upper) != std::string::npos) return std::nullopt;
    letters.push_back(upper);
  }
  if (letters.empty()) return std::nullopt;
  return letters;
}

}  // namespace stankopis::core
