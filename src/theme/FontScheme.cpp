/*
 * Maps the kit's custom face names to fonts. Each builder passes its FontConstant name and the
 * caller's size to Font::custom, and fontFromConstant chooses a builder by its member name.
 */
#include "theme/FontScheme.h"

#include <array>
#include <utility>

namespace Quellora {

using platform::ui::Font;

Font FontScheme::kLatoRegular(double size) { return Font::custom(std::string(FontConstant::kLatoRegular), size); }
Font FontScheme::kLatoBold(double size) { return Font::custom(std::string(FontConstant::kLatoBold), size); }
Font FontScheme::kLatoMedium(double size) { return Font::custom(std::string(FontConstant::kLatoMedium), size); }
Font FontScheme::kLatoSemiBold(double size) { return Font::custom(std::string(FontConstant::kLatoSemiBold), size); }
Font FontScheme::kPlusJakartaSansMedium(double size) {
  return Font::custom(std::string(FontConstant::kPlusJakartaSansMedium), size);
}
Font FontScheme::kGothamBold(double size) { return Font::custom(std::string(FontConstant::kGothamBold), size); }
Font FontScheme::kGothamMedium(double size) { return Font::custom(std::string(FontConstant::kGothamMedium), size); }

Font FontScheme::fontFromConstant(const std::string& fontName, double size) {
  // A linear scan over seven pairs. Matching is exact, so "kgothambold", and even the face name
  // "Gotham-Bold" itself, do not match and fall through to Lato regular.
  static constexpr std::array<std::pair<std::string_view, Font (*)(double)>, 7> builders{{
      {"kLatoRegular", &kLatoRegular},
      {"kLatoBold", &kLatoBold},
      {"kLatoMedium", &kLatoMedium},
      {"kLatoSemiBold", &kLatoSemiBold},
      {"kPlusJakartaSansMedium", &kPlusJakartaSansMedium},
      {"kGothamBold", &kGothamBold},
      {"kGothamMedium", &kGothamMedium},
  }};
  for (const auto& [name, builder] : builders) {
    if (fontName == name) return builder(size);
  }
  // Any name not in the list, including the empty string, gives Lato regular at the requested
  // size.
  return kLatoRegular(size);
}

}  // namespace Quellora
