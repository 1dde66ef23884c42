/*
 * Derives a language code of two to eight letters from the locale variables, falling back to "en"
 * for anything unusable.
 */
#include "quellora/platform/foundation/Locale.h"

#include <cstdlib>

namespace Quellora::platform {

namespace {
std::string localeVariable() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (const char* v = std::getenv(name); v && *v) return v;
  }
  return {};
}

bool isIdentifierChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}
}  // namespace

std::string Locale::languageCode() const {
  // For example, LANG=de_DE.UTF-8 leaves the identifier "de_DE", whose code up to '_' is "de". A
  // code of one letter, of more than eight, or containing a digit gives "en".
  std::string code = identifier.substr(0, identifier.find_first_of("_-.@"));
  if (code.size() < 2 || code.size() > 8) return "en";
  for (char& c : code) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c < 'a' || c > 'z') return "en";
  }
  if (code == "c" || code == "posix") return "en";
  return code;
}

Locale Locale::current() {
  const std::string value = localeVariable();
  std::string id = value.substr(0, value.find_first_of(".@"));
  for (char c : id) {
    if (!isIdentifierChar(c)) return {"en"};
  }
  const Locale locale{id};
  // Fallbacks are normalised to the identifier "en". LANG=C.UTF-8 gives id "C" and code "en";
  // since the id does not start with "en", the result is Locale{"en"}.
  if (locale.languageCode() == "en" && !(id.starts_with("en") || id.starts_with("EN"))) return {"en"};
  return locale;
}

std::string currentLanguageCode() { return Locale::current().languageCode(); }

}  // namespace Quellora::platform
