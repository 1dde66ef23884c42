#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "quellora/platform/ui/Color.h"

namespace Quellora {

using platform::ui::Color;

// Color(hex:opacity:): the low 24 bits as 0xRRGGBB in sRGB; opacity as given.
Color colorFromHex(int64_t hex, double opacity = 1.0);

// Color(hex:): a hex colour text of 3 (RGB), 6 (RRGGBB) or 8 (AARRGGBB, alpha
// first) characters after trimming everything but letters, marks and digits from
// both ends; the value is the leading hexadecimal run (after an optional "0x"),
// and any other length gives an almost clear colour (1, 1, 0, 1)/255. Never fails.
Color colorFromHex(std::string_view hex);

// Color(named:fallback:): the host's colour set of that name, else the fallback.
Color colorNamed(const std::string& named, const Color& fallback);

// "#RRGGBB" of the colour's components (alpha left out; extended-range
// components clamped to 0-255); absent when the colour has no components.
std::optional<std::string> toHex(const Color& color);

}  // namespace Quellora
