#pragma once

#include <string>
#include <string_view>

#include "quellora/platform/ui/Font.h"

namespace Quellora {

// The kit's custom faces by name, at the caller's size. None is registered by
// the kit: a face the font library lacks draws in the system face.
class FontScheme {
 public:
  struct FontConstant {
    static constexpr std::string_view kLatoRegular = "Lato-Regular";
    static constexpr std::string_view kLatoBold = "Lato-Bold";
    static constexpr std::string_view kLatoMedium = "Lato-Medium";
    static constexpr std::string_view kLatoSemiBold = "Lato-SemiBold";
    static constexpr std::string_view kPlusJakartaSansMedium = "PlusJakartaSansMedium";
    static constexpr std::string_view kGothamBold = "Gotham-Bold";
    static constexpr std::string_view kGothamMedium = "Gotham-Medium";
  };

  static platform::ui::Font kLatoRegular(double size);
  static platform::ui::Font kLatoBold(double size);
  static platform::ui::Font kLatoMedium(double size);
  static platform::ui::Font kLatoSemiBold(double size);
  static platform::ui::Font kPlusJakartaSansMedium(double size);
  static platform::ui::Font kGothamBold(double size);
  static platform::ui::Font kGothamMedium(double size);
  // The builder whose member name is `fontName` ("kGothamBold"), exactly; any
  // other text gives kLatoRegular.
  static platform::ui::Font fontFromConstant(const std::string& fontName, double size);
};

}  // namespace Quellora
