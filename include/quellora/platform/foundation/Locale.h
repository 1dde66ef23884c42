#pragma once

#include <string>

#include "quellora/Export.h"

namespace Quellora::platform {

// The language of the current locale: from LC_ALL, LC_MESSAGES or LANG (the first
// one set), the code before '_', '.' or '@', lower-cased. None, "C" and "POSIX"
// (or a code that is not plain letters) give the development language "en".
QUELLORA_API std::string currentLanguageCode();

// A locale by identifier ("en_US", "de", "pt_BR"): language code, then region.
struct QUELLORA_API Locale {
  std::string identifier;

  // The current locale from the same variables, without codeset and modifier
  // ("de_DE.UTF-8" is "de_DE"); "en" when they name none or hold odd text.
  static Locale current();
  // The lower-cased letters before '_', '-', '.' or '@'; "en" when that is not
  // 2 to 8 plain letters, or is "c" or "posix".
  std::string languageCode() const;

  bool operator==(const Locale&) const = default;
};

}  // namespace Quellora::platform
