#include "sdk/Utf8.h"

#include <cstdint>

namespace Quellora::Utf8 {

bool isValid(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t extra;
    uint32_t codePoint;
    if (lead < 0x80) {
      extra = 0, codePoint = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, codePoint = lead & 0x07;
    } else {
      return false;
    }
    if (i + extra >= text.size() && extra > 0) return false;  // truncated sequence
    for (size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      codePoint = (codePoint << 6) | (next & 0x3F);
    }
    static constexpr uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    if (codePoint < kMinimum[extra] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
      return false;
    }
    i += extra + 1;
  }
  return true;
}

std::optional<std::string> text(const Bytes& bytes) {
  std::string decoded(bytes.begin(), bytes.end());
  if (!isValid(decoded)) return std::nullopt;
  return decoded;
}

}  // namespace Quellora::Utf8
