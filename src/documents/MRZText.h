#pragma once

#include <string>
#include <string_view>
#include <vector>

// Text rules of the MRZ tools: the kit's Unicode rules (UnicodeText), with a
// plain path for ASCII text, which is what MRZ lines nearly always are. Bytes
// that are not UTF-8 count one character each.
namespace Quellora::MRZText {

// The user-perceived characters of a line, in order, as views into it.
std::vector<std::string_view> characters(std::string_view text);
size_t characterCount(std::string_view text);
// Characters [from, from + count) of the text, as many as there are.
std::string characterSlice(std::string_view text, size_t from, size_t count);

// Character classes of one character (Unicode properties).
bool isUpperCase(std::string_view character);
bool isLowerCase(std::string_view character);
bool isLetter(std::string_view character);
bool isNumeric(std::string_view character);
// Six decimal digits of any script in a row somewhere in the text.
bool hasSixDecimalDigits(std::string_view text);
std::string upperCased(std::string_view text);
// Without white space and line breaks at both ends.
std::string trimmed(std::string_view text);

// One character of the MRZ alphabet: "0"-"9", "A"-"Z" or "<".
bool isMRZCharacter(std::string_view character);
// Every character of the text is of the MRZ alphabet.
bool isMRZText(std::string_view text);

}  // namespace Quellora::MRZText
