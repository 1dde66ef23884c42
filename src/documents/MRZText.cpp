#include "documents/MRZText.h"

#include <cctype>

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

namespace {
bool isAscii(std::string_view character, int (*test)(int)) {
  return character.size() == 1 && test(static_cast<unsigned char>(character[0])) != 0;
}
}  // namespace

bool isUpperCase(std::string_view character) { return isAscii(character, std::isupper); }
bool isLowerCase(std::string_view character) { return isAscii(character, std::islower); }
bool isLetter(std::string_view character) { return isAscii(character, std::isalpha); }
bool isNumeric(std::string_view character) { return isAscii(character, std::isdigit); }
bool isDecimalDigit(std::string_view character) { return isAscii(character, std::isdigit); }

std::string upperCased(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

std::string trimmed(std::string_view text) {
  const char* space = " \t\n\r\v\f";
  const size_t first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return "";
  return std::string(text.substr(first, text.find_last_not_of(space) - first + 1));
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
