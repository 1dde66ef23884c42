#include "platform/foundation/Locale.h"

#include <cstdlib>

namespace Quellora::platform {

std::string currentLanguageCode() {
  std::string value;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (const char* v = std::getenv(name); v && *v) {
      value = v;
      break;
    }
  }
  std::string code = value.substr(0, value.find_first_of("_.@"));
  for (char& c : code) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c < 'a' || c > 'z') return "en";
  }
  if (code.empty() || code == "c" || code == "posix") return "en";
  return code;
}

}  // namespace Quellora::platform
