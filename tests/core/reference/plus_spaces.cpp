#include "reference.h"

namespace stankopis::reference {

std::string RemovePlusSigns(std::string_view text) {
  std::string result(text.size(), '\0');
  char* out = result.data();
  std::size_t j = 0;
  // Branch-free: every byte is stored, the index moves only past non-plus ones.
  for (const char c : text) {
    out[j] = c;
    j += static_cast<std::size_t>(c != '+');
  }
  result.resize(j);
  return result;
}

std::string InsertSpaces(std::string_view text) {
  std::string result;
  // The first character of the text never gets a blank: it "follows" one.
  char previous = ' ';
  for (const char c : text) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (letter && c != 'N' && c != 'n' && previous != ' ') result += ' ';
    result += c;
    previous = c;
  }
  return result;
}

}  // namespace stankopis::reference
