/*
 * Converts between colours and hex numbers or text. scanHex reads the leading hexadecimal digits
 * for the text form of colorFromHex. channel turns a colour component into a byte for toHex.
 * colorNamed uses the presence of components to tell whether a host colour set was found.
 */
#include "theme/HexColor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/foundation/HexDigit.h"
#include "sdk/UnicodeText.h"

namespace Quellora {

namespace {
// The leading run of hexadecimal digits, after an optional "0x"; 0 when there is
// none; saturated on overflow.
uint64_t scanHex(std::string_view text) {
  // The "0x" is dropped only when a hex digit follows. So "0x" on its own, or "0xg", scans just
  // the "0" and gives 0.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
      platform::hexDigitValue(text[2]) >= 0) {
    text.remove_prefix(2);
  }
  uint64_t value = 0;
  for (char c : text) {
    const int digit = platform::hexDigitValue(c);
    if (digit < 0) break;
    // Once another shift would overflow, value becomes all ones and stays all ones for the
    // remaining digits.
    value = value > (UINT64_MAX >> 4) ? UINT64_MAX : (value << 4) | static_cast<uint64_t>(digit);
  }
  return value;
}

int channel(double component) {
  // NaN is the only value not equal to itself, so it gives 0.
  if (!(component == component)) return 0;
  // Rounds through float. For example, 0.5 gives 127.5, which lround makes 128.
  const long rounded = std::lround(static_cast<float>(component) * 255.0f);
  return static_cast<int>(std::clamp(rounded, 0L, 255L));
}
}  // namespace

Color colorFromHex(int64_t hex, double opacity) {
  // A negative value keeps its two's-complement bits, and only the low 24 bits are read. For
  // example, 0x22354D gives red 0x22 = 34, or 34/255.
  const auto bits = static_cast<uint64_t>(hex);
  return Color::rgb(static_cast<double>((bits >> 16) & 0xFF) / 255.0, static_cast<double>((bits >> 8) & 0xFF) / 255.0,
                    static_cast<double>(bits & 0xFF) / 255.0, opacity);
}

Color colorFromHex(std::string_view hex) {
  const std::string trimmed =
      UnicodeText::trimming(hex, [](char32_t codePoint) { return !UnicodeText::isAlphanumeric(codePoint); });
  const uint64_t value = scanHex(trimmed);
  // These are the defaults for any length other than 3, 6 or 8, which no case below changes.
  uint64_t a = 1, r = 1, g = 1, b = 0;
  switch (UnicodeText::characterCount(trimmed)) {
    case 3:
      // Each nibble times 17 repeats the digit. For example, "F80" gives value 0xF80, so r = 15*17
      // = 255, g = 8*17 = 136 and b = 0.
      a = 255, r = (value >> 8) * 17, g = ((value >> 4) & 0xF) * 17, b = (value & 0xF) * 17;
      break;
    case 6:
      a = 255, r = value >> 16, g = (value >> 8) & 0xFF, b = value & 0xFF;
      break;
    case 8:
      // Alpha comes first. For example, "80FF0000" gives a = 0x80 = 128, red 255, green 0 and blue
      // 0.
      a = value >> 24, r = (value >> 16) & 0xFF, g = (value >> 8) & 0xFF, b = value & 0xFF;
      break;
    default:
      break;
  }
  return Color::rgb(static_cast<double>(r) / 255.0, static_cast<double>(g) / 255.0, static_cast<double>(b) / 255.0,
                    static_cast<double>(a) / 255.0);
}

Color colorNamed(const std::string& named, const Color& fallback) {
  const Color asset = Color::hostAsset(named);
  return asset.components() ? asset : fallback;
}

std::optional<std::string> toHex(const Color& color) {
  const auto components = color.components();
  if (!components) return std::nullopt;
  // Eight bytes hold "#", six digits and the terminator. channel's clamp keeps each part to two
  // digits.
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", channel(components->r), channel(components->g),
                channel(components->b));
  return std::string(text);
}

}  // namespace Quellora
