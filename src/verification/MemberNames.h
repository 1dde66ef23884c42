#pragma once

#include <optional>
#include <string>

namespace Quellora {

// The member's names as the verification result carries them.
struct MemberNames {
  std::optional<std::string> firstName;
  std::optional<std::string> lastName;
  std::string fullName;

  // Capitalised names and the full name: first and last joined by a blank, split
  // at blanks and tabs (not line breaks), empty pieces dropped, joined by single blanks.
  static MemberNames from(const std::optional<std::string>& first, const std::optional<std::string>& last);
  // Each word (run between blanks, tabs and line breaks) with its first letter
  // upper case and the others lower case. Only ASCII letters change case; other
  // UTF-8 characters are kept as they are.
  static std::string capitalized(const std::string& text);
};

}  // namespace Quellora
