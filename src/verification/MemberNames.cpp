/*
 * Normalises member names. capitalized walks the UTF-8 bytes, marking a word start after
 * whitespace and changing case only on ASCII bytes. from capitalises both parts, then rebuilds the
 * full name by splitting the joined text at blanks and tabs and gluing the non-empty pieces with
 * single blanks.
 */
#include "verification/MemberNames.h"

#include <cctype>

namespace Quellora {

namespace {
bool separatesWords(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool splitsFullName(char c) { return c == ' ' || c == '\t'; }

std::optional<std::string> capitalizedOptional(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return MemberNames::capitalized(*text);
}
}  // namespace

std::string MemberNames::capitalized(const std::string& text) {
  std::string out = text;
  bool wordStart = true;
  for (char& c : out) {
    if (separatesWords(c)) {
      wordStart = true;
      continue;
    }
    const auto byte = static_cast<unsigned char>(c);
    // Bytes of 0x80 and above are never passed to toupper or tolower, so the lead and continuation
    // bytes of multi-byte characters stay as they were.
    if (byte < 0x80) c = static_cast<char>(wordStart ? std::toupper(byte) : std::tolower(byte));
    // A continuation byte belongs to the character that started the word.
    if ((byte & 0xC0) != 0x80) wordStart = false;
  }
  return out;
}

MemberNames MemberNames::from(const std::optional<std::string>& first, const std::optional<std::string>& last) {
  MemberNames names{capitalizedOptional(first), capitalizedOptional(last), ""};
  // The blank joins the parts even when one is absent: first "anna" with no last name gives "Anna
  // ", which the split trims to "Anna". Both absent give " " and an empty full name.
  const std::string joined = names.firstName.value_or("") + " " + names.lastName.value_or("");
  std::string piece;
  const auto flush = [&] {
    if (piece.empty()) return;
    if (!names.fullName.empty()) names.fullName += ' ';
    names.fullName += piece;
    piece.clear();
  };
  for (char c : joined) {
    // Line breaks are not split points, so "mary\njo" stays one piece, "Mary\nJo".
    if (splitsFullName(c)) {
      flush();
    } else {
      piece += c;
    }
  }
  flush();
  return names;
}

}  // namespace Quellora
