#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The kit's Unicode text rules (ICU): user-perceived characters, character
// properties, case mapping, normalisation and regular expressions. Texts are
// UTF-8; ill-formed bytes read as U+FFFD.
namespace Quellora::UnicodeText {

// Extended grapheme clusters: a carriage return followed by a line feed is one.
size_t characterCount(std::string_view text);
// The first `count` characters (all of the text when it has fewer).
std::string prefix(std::string_view text, size_t count);
// The last character; empty for the empty text.
std::string lastCharacter(std::string_view text);

// Code-point properties: Alphabetic; a numeric type (digits, numerals,
// fractions); Uppercase; general category L, M or N.
bool isLetter(char32_t codePoint);
bool isNumber(char32_t codePoint);
bool isUppercase(char32_t codePoint);
bool isAlphanumeric(char32_t codePoint);
// The same tests on a character (grapheme cluster): its first code point.
// False for the empty text.
bool isLetter(std::string_view character);
bool isNumber(std::string_view character);
bool isUppercase(std::string_view character);

// Full, locale-independent case mapping ("ß" upper-cases to "SS").
std::string uppercased(std::string_view text);
std::string lowercased(std::string_view text);

// The text without the leading and trailing code points for which `trim` holds.
std::string trimming(std::string_view text, const std::function<bool(char32_t)>& trim);
// The White_Space code points (spaces, tabs, line and paragraph breaks).
bool isWhitespaceOrNewline(char32_t codePoint);
// The text without leading and trailing white space and line breaks.
std::string trimmingWhitespaceAndNewlines(std::string_view text);

// The text in Normalization Form C: canonically equivalent texts give the same bytes.
std::string nfcNormalized(std::string_view text);
// Canonical equivalence: equal after NFC normalisation ("é" and "e" + U+0301).
bool canonicallyEqual(std::string_view a, std::string_view b);

// Whether the ICU pattern matches anywhere in the text (case-sensitive,
// unanchored). An invalid pattern matches nothing.
bool containsMatch(std::string_view text, std::string_view pattern);
// The texts of the pattern's matches in the whole text, left to right, not
// overlapping. An invalid pattern matches nothing and prints "Invalid regex: "
// with ICU's error name on the console (not the log).
std::vector<std::string> matches(std::string_view text, std::string_view pattern);

}  // namespace Quellora::UnicodeText
