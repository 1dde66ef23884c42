#pragma once

#include <string>

namespace Quellora::platform {

// The language of the current locale: from LC_ALL, LC_MESSAGES or LANG (the first
// one set), the code before '_', '.' or '@', lower-cased. None, "C" and "POSIX"
// (or a code that is not plain letters) give the development language "en".
std::string currentLanguageCode();

}  // namespace Quellora::platform
