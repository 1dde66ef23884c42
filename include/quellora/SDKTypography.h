#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "quellora/Export.h"
#include "quellora/platform/ui/Font.h"

namespace Quellora {

// The typography of a theme: a font family ("default" or empty: the system
// font), eleven sizes, a weight name per role group and three spacings (carried
// only). Weight names are lower-cased and matched exactly; others are regular.
struct QUELLORA_API SDKTypography {
  std::string fontFamily = "default";
  double headlineLarge = 32;
  double headlineMedium = 28;
  double headlineSmall = 24;
  double titleLarge = 22;
  double titleMedium = 18;
  double titleSmall = 16;
  double bodyLarge = 16;
  double bodyMedium = 14;
  double bodySmall = 12;
  double label = 14;
  double caption = 12;
  std::string headlineWeight = "bold";
  std::string titleWeight = "medium";
  std::string bodyWeight = "regular";
  std::string labelWeight = "medium";
  std::string captionWeight = "regular";
  double letterSpacing = 0;
  double lineHeight = 1.2;
  double paragraphSpacing = 8;

  platform::ui::Font getHeadlineLargeFont() const;
  platform::ui::Font getHeadlineMediumFont() const;
  platform::ui::Font getHeadlineSmallFont() const;
  platform::ui::Font getTitleLargeFont() const;
  platform::ui::Font getTitleMediumFont() const;
  platform::ui::Font getTitleSmallFont() const;
  platform::ui::Font getBodyLargeFont() const;
  platform::ui::Font getBodyMediumFont() const;
  platform::ui::Font getBodySmallFont() const;
  platform::ui::Font getLabelFont() const;
  platform::ui::Font getCaptionFont() const;

  // The weight a name selects ("SemiBold" semibold; "semi-bold", "" regular).
  static platform::ui::FontWeight fontWeightFromString(const std::string& name);

  // Strict: every required member present and of its type, in field order
  // (the first failure is thrown as DecodingError); unknown keys are ignored.
  static SDKTypography decode(const nlohmann::json& json, const std::string& path = "");
  nlohmann::json encode() const;
  bool operator==(const SDKTypography& other) const;

 private:
  platform::ui::Font getFont(double size, const std::string& weight) const;
};

}  // namespace Quellora
