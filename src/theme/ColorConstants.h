/*
 * Names the kit's fixed colours as static accessors with no stored state. Most accessors fetch the
 * colour set of the same name through Color::kitAsset. Two accessors alias other accessors, and
 * two build the screen gradient ends from hex numbers through colorFromHex. Callers use these
 * directly rather than through a theme.
 */
#pragma once

#include "quellora/platform/ui/Color.h"
#include "theme/HexColor.h"

namespace Quellora {

// The kit's fixed palette: colour sets of the kit's own bundle (never the
// host's), and two fixed background colours. No theme changes them.
struct ColorConstants {
  // Each accessor asks Color::kitAsset on every call and caches nothing. The string passed must
  // match the accessor's name and the colour set's name exactly; renaming one without the others
  // silently changes which set is found.
  static platform::ui::Color WhiteA7007f() { return platform::ui::Color::kitAsset("WhiteA7007f"); }
  static platform::ui::Color Gray500() { return platform::ui::Color::kitAsset("Gray500"); }
  static platform::ui::Color LightBlueA20063() { return platform::ui::Color::kitAsset("LightBlueA20063"); }
  static platform::ui::Color Gray900() { return platform::ui::Color::kitAsset("Gray900"); }
  static platform::ui::Color Bluegray100() { return platform::ui::Color::kitAsset("Bluegray100"); }
  static platform::ui::Color Bluegray900() { return platform::ui::Color::kitAsset("Bluegray900"); }
  static platform::ui::Color Gray3007f() { return platform::ui::Color::kitAsset("Gray3007f"); }
  static platform::ui::Color Yellow900() { return platform::ui::Color::kitAsset("Yellow900"); }
  static platform::ui::Color Gray917() { return platform::ui::Color::kitAsset("Gray917"); }
  static platform::ui::Color WhiteA70019() { return platform::ui::Color::kitAsset("WhiteA70019"); }
  static platform::ui::Color WhiteA70028() { return platform::ui::Color::kitAsset("WhiteA70028"); }
  static platform::ui::Color WhiteA700() { return platform::ui::Color::kitAsset("WhiteA700"); }
  static platform::ui::Color Indigo80063() { return platform::ui::Color::kitAsset("Indigo80063"); }
  static platform::ui::Color Bluegray902() { return platform::ui::Color::kitAsset("Bluegray902"); }
  static platform::ui::Color Bluegray901() { return platform::ui::Color::kitAsset("Bluegray901"); }
  static platform::ui::Color LightGreen900() { return platform::ui::Color::kitAsset("LightGreen900"); }
  // An alias, so the primary icon colour follows Yellow900 if that colour set changes.
  static platform::ui::Color PrimaryIconColor() { return Yellow900(); }
  // An alias of Bluegray900, kept in step with that set in the same way.
  static platform::ui::Color SecondaryIconColor() { return Bluegray900(); }
  // 0x22354D and 0x18202A, opaque.
  static platform::ui::Color ScreenBackgroundColorTop() { return colorFromHex(0x22354D); }
  static platform::ui::Color ScreenBackgroundColorBottom() { return colorFromHex(0x18202A); }
};

}  // namespace Quellora
