#include "documents/MRZText.h"

namespace Quellora::MRZText {

std::vector<std::string> characters(std::string_view text) {
  std::vector<std::string> result;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t n = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 1;
    if (i + n > text.size()) n = text.size() - i;
    result.emplace_back(text.substr(i, n));
    i += n;
  }
  return result;
}

size_t characterCount(std::string_view text) { return characters(text).size(); }

std::string characterSlice(std::string_view text, size_t from, size_t count) {
  const auto all = characters(text);
  std::string slice;
  for (size_t i = from; i < all.size() && i < from + count; ++i) slice += all[i];
  return slice;
}

bool isMRZCharacter(std::string_view character) {
  if (character.size() != 1) return false;
  const char c = character[0];
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '<';
}

bool isMRZText(std::string_view text) {
  for (const auto& character : characters(text)) {
    if (!isMRZCharacter(character)) return false;
  }
  return true;
}

}  // namespace Quellora::MRZText
