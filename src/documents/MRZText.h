#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Quellora::MRZText {

// The characters of a recognised line, in order.
std::vector<std::string> characters(std::string_view text);
size_t characterCount(std::string_view text);
// Characters [from, from + count) of the text, as many as there are.
std::string characterSlice(std::string_view text, size_t from, size_t count);

// Character classes of one character.
bool isUpperCase(std::string_view character);
bool isLowerCase(std::string_view character);
bool isLetter(std::string_view character);
bool isNumeric(std::string_view character);
bool isDecimalDigit(std::string_view character);
// Upper-cased, and trimmed of white space and line breaks at both ends.
std::string upperCased(std::string_view text);
std::string trimmed(std::string_view text);

// One character of the MRZ alphabet: "0"-"9", "A"-"Z" or "<".
bool isMRZCharacter(std::string_view character);
// Every character of the text is of the MRZ alphabet.
bool isMRZText(std::string_view text);

}  // namespace Quellora::MRZText
