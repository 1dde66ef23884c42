/*
 * Splits and classifies text for the MRZ tools. Each function first asks isAscii: pure ASCII text,
 * and bytes that are not valid UTF-8, are handled byte by byte with <cctype> tests. Other UTF-8
 * text goes to UnicodeText for character boundaries, classes, case and trimming. So a character
 * view is one byte on the plain path and may be several bytes otherwise.
 */
#include "documents/MRZText.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/AsciiCase.h"
#include "sdk/UnicodeText.h"
#include "sdk/Utf8.h"

namespace Quellora::MRZText {

namespace {

// ASCII text, or bytes that are not UTF-8 text: one character per byte.
bool isAscii(std::string_view text) {
  // Invalid UTF-8 takes the byte path, so UnicodeText is only given valid text.
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }) ||
         !Utf8::isValid(text);
}

bool asciiTest(std::string_view character, int (*test)(int)) {
  // A multi-byte view sent down the byte path fails every test.
  return character.size() == 1 && test(static_cast<unsigned char>(character[0])) != 0;
}

// The White_Space code points.
bool isWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::vector<std::string_view> characters(std::string_view text) {
  std::vector<std::string_view> result;
  result.reserve(text.size());
  if (isAscii(text)) {
    for (size_t i = 0; i < text.size(); ++i) result.push_back(text.substr(i, 1));
    return result;
  }
  size_t taken = 0;
  // Asks UnicodeText::prefix for ever longer prefixes, and each new prefix end marks the next
  // character boundary. The loop stops once the prefix stops growing.
  for (size_t count = 1; taken < text.size(); ++count) {
    const size_t end = UnicodeText::prefix(text, count).size();
    if (end <= taken) break;
    result.push_back(text.substr(taken, end - taken));
    taken = end;
  }
  return result;
}

size_t characterCount(std::string_view text) {
  return isAscii(text) ? text.size() : UnicodeText::characterCount(text);
}

std::string characterSlice(std::string_view text, size_t from, size_t count) {
  // Both from and the length are clamped, so a start past the end gives an empty string.
  if (isAscii(text)) return std::string(text.substr(std::min(from, text.size()), count));
  const size_t start = UnicodeText::prefix(text, from).size();
  return std::string(text.substr(start, UnicodeText::prefix(text, from + count).size() - start));
}

bool isUpperCase(std::string_view character) {
  return isAscii(character) ? asciiTest(character, std::isupper) : UnicodeText::isUppercase(character);
}

bool isLowerCase(std::string_view character) {
  return isAscii(character) ? asciiTest(character, std::islower)
                            : UnicodeText::containsMatch(character, "^\\p{Lowercase}");
}

bool isLetter(std::string_view character) {
  return isAscii(character) ? asciiTest(character, std::isalpha) : UnicodeText::isLetter(character);
}

bool isNumeric(std::string_view character) {
  return isAscii(character) ? asciiTest(character, std::isdigit) : UnicodeText::isNumber(character);
}

bool hasSixDecimalDigits(std::string_view text) {
  if (!isAscii(text)) return UnicodeText::containsMatch(text, "\\d{6}");
  size_t run = 0;
  for (char c : text) {
    // Any non-digit resets the run: "12345A678901" reaches six only in its second run.
    run = std::isdigit(static_cast<unsigned char>(c)) ? run + 1 : 0;
    if (run == 6) return true;
  }
  return false;
}

std::string upperCased(std::string_view text) {
  if (!isAscii(text)) return UnicodeText::uppercased(text);
  return platform::asciiUppercased(text);
}

std::string trimmed(std::string_view text) {
  if (!isAscii(text)) return UnicodeText::trimming(text, isWhiteSpace);
  const auto first = std::find_if_not(text.begin(), text.end(), [](char c) { return isWhiteSpace(static_cast<unsigned char>(c)); });
  const auto last = std::find_if_not(text.rbegin(), text.rend(), [](char c) { return isWhiteSpace(static_cast<unsigned char>(c)); });
  // For all-blank or empty text, first meets last.base() and the result is empty.
  return first < last.base() ? std::string(first, last.base()) : std::string();
}

bool isMRZCharacter(std::string_view character) {
  if (character.size() != 1) return false;
  const char c = character[0];
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '<';
}

bool isMRZText(std::string_view text) {
  // Checks byte by byte, so any multi-byte character fails, and empty text passes.
  return std::all_of(text.begin(), text.end(), [](char c) { return isMRZCharacter(std::string_view(&c, 1)); });
}

}  // namespace Quellora::MRZText
