/*
 * Declares the icon part of a theme: the stored style name, sizes, hex texts per role and custom
 * icon names, with Color getters per role and per IconCategory, and a JSON decode and encode pair
 * with equality.
 */
#pragma once

#include <map>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "quellora/Export.h"
#include "quellora/IconCategory.h"
#include "quellora/platform/ui/Color.h"

namespace Quellora {

// The icon theme: a style name, four sizes, a hex colour per icon role and
// custom icons (built-in identifier -> host image name). No field is optional.
struct QUELLORA_API SDKIconThemeConfig {
  std::string iconStyle = "default";
  // Defaults climb 16, 24, 32, 48; the declarations put no bound or order on these sizes.
  double smallIconSize = 16;
  double mediumIconSize = 24;
  double largeIconSize = 32;
  double extraLargeIconSize = 48;
  // Defaults reuse the colour scheme's texts: "#003DA5" as its primary button default, "#00B4D8"
  // as its secondary, and warning, error and success as its own.
  std::string primaryIconColorHex = "#003DA5";
  std::string secondaryIconColorHex = "#00B4D8";
  std::string accentIconColorHex = "#FF6B6B";
  std::string disabledIconColorHex = "#BDBDBD";
  std::string navigationIconColorHex = "#003DA5";
  std::string actionIconColorHex = "#00B4D8";
  std::string instructionIconColorHex = "#00B4D8";
  std::string warningIconColorHex = "#FF9800";
  std::string errorIconColorHex = "#D32F2F";
  std::string successIconColorHex = "#4CAF50";
  std::string documentIconColorHex = "#00B4D8";
  std::string cameraIconColorHex = "#003DA5";
  std::string scanIconColorHex = "#00B4D8";
  std::string biometricIconColorHex = "#4CAF50";
  std::string securityIconColorHex = "#4CAF50";
  std::string nfcIconColorHex = "#00B4D8";
  std::string statusActiveIconColorHex = "#4CAF50";
  std::string statusInactiveIconColorHex = "#BDBDBD";
  std::string statusProcessingIconColorHex = "#FF9800";
  // Keys are SDKIcon identifiers such as "check"; since no field is optional, decoded JSON must
  // still carry this map, even as an empty object.
  std::map<std::string, std::string> customIcons{};

  platform::ui::Color primaryIconColor() const;
  platform::ui::Color secondaryIconColor() const;
  platform::ui::Color accentIconColor() const;
  platform::ui::Color disabledIconColor() const;
  platform::ui::Color navigationIconColor() const;
  platform::ui::Color actionIconColor() const;
  platform::ui::Color instructionIconColor() const;
  platform::ui::Color warningIconColor() const;
  platform::ui::Color errorIconColor() const;
  platform::ui::Color successIconColor() const;
  platform::ui::Color documentIconColor() const;
  platform::ui::Color cameraIconColor() const;
  platform::ui::Color scanIconColor() const;
  platform::ui::Color biometricIconColor() const;
  platform::ui::Color securityIconColor() const;
  platform::ui::Color nfcIconColor() const;
  platform::ui::Color statusActiveIconColor() const;
  platform::ui::Color statusInactiveIconColor() const;
  platform::ui::Color statusProcessingIconColor() const;
  // Picks one of the role colours above by category, so a caller needs no switch of its own.
  platform::ui::Color colorForCategory(IconCategory category) const;

  // Strict: every required member present and of its type, in field order
  // (the first failure is thrown as DecodingError); unknown keys are ignored.
  static SDKIconThemeConfig decode(const nlohmann::json& json, const std::string& path = "");
  nlohmann::json encode() const;
  bool operator==(const SDKIconThemeConfig& other) const;
};

}  // namespace Quellora
