/*
 * Checks UTF-8 well-formedness by requiring the platform's valid prefix to cover the whole text,
 * and converts bytes to text only then.
 */
#include "sdk/Utf8.h"

#include "platform/foundation/Utf8Coding.h"

namespace Quellora::Utf8 {

bool isValid(std::string_view text) { return platform::validUtf8Prefix(text) == text.size(); }

std::optional<std::string> text(const Bytes& bytes) {
  std::string decoded(bytes.begin(), bytes.end());
  if (!isValid(decoded)) return std::nullopt;
  return decoded;
}

}  // namespace Quellora::Utf8
