/*
 * Encodes code points as UTF-8, and measures how much of a byte string is well-formed UTF-8 by
 * stopping at the first bad sequence.
 */
#include "platform/foundation/Utf8Coding.h"

namespace Quellora::platform {

void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

size_t validUtf8Prefix(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the sequence length; a stray continuation byte, or 0xF8 and
    // above, gives 0 and ends the scan.
    size_t n = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + n > text.size()) return i;
    // For example, "é" is C3 A9: the lead keeps 0xC3 & 0x1F = 3, and adding the next byte's six
    // bits gives 3 << 6 | 0x29 = 0xE9.
    uint32_t cp = n == 1 ? lead : lead & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
      const auto ch = static_cast<unsigned char>(text[i + k]);
      if ((ch & 0xC0) != 0x80) return i;
      cp = cp << 6 | (ch & 0x3F);
    }
    static constexpr uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 80 decodes to 0, which is below the two-byte minimum of 0x80, so overlong forms stop
    // here.
    if (cp < kMinimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
    i += n;
  }
  return i;
}

}  // namespace Quellora::platform
