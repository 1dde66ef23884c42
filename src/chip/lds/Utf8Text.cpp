/*
 * Copies the bytes into a string and returns it only when Utf8::isValid accepts it.
 */
#include "chip/lds/Utf8Text.h"

#include "sdk/Utf8.h"

namespace Quellora {

std::optional<std::string> utf8Text(const Bytes& bytes) {
  std::string text(bytes.begin(), bytes.end());
  if (!Utf8::isValid(text)) return std::nullopt;
  return text;
}

}  // namespace Quellora
