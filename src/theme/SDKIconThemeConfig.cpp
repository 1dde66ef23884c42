/*
 * Holds an icon theme: a style string, four icon sizes, one hex colour per icon category, and a
 * map of custom icons, along with JSON decode and encode and an equality test. Each colour getter
 * converts its stored hex when called. colorForCategory routes an IconCategory to the matching
 * getter, so callers can pick a colour from the category alone. Unlike the colour scheme, no field
 * here is optional and no getter falls back to another field. Equality compares text fields as
 * text and sizes as exact numbers.
 */
#include "quellora/SDKIconThemeConfig.h"

#include <nlohmann/json.hpp>

#include "sdk/JSONFields.h"
#include "theme/HexColor.h"
#include "theme/TextEquality.h"

namespace Quellora {

using platform::ui::Color;

// Nothing is cached: each call converts primaryIconColorHex again, so the result always reflects
// the field's current text. The same holds for every getter below.
Color SDKIconThemeConfig::primaryIconColor() const { return colorFromHex(primaryIconColorHex); }
Color SDKIconThemeConfig::secondaryIconColor() const { return colorFromHex(secondaryIconColorHex); }
Color SDKIconThemeConfig::accentIconColor() const { return colorFromHex(accentIconColorHex); }
Color SDKIconThemeConfig::disabledIconColor() const { return colorFromHex(disabledIconColorHex); }
Color SDKIconThemeConfig::navigationIconColor() const { return colorFromHex(navigationIconColorHex); }
Color SDKIconThemeConfig::actionIconColor() const { return colorFromHex(actionIconColorHex); }
Color SDKIconThemeConfig::instructionIconColor() const { return colorFromHex(instructionIconColorHex); }
Color SDKIconThemeConfig::warningIconColor() const { return colorFromHex(warningIconColorHex); }
Color SDKIconThemeConfig::errorIconColor() const { return colorFromHex(errorIconColorHex); }
Color SDKIconThemeConfig::successIconColor() const { return colorFromHex(successIconColorHex); }
Color SDKIconThemeConfig::documentIconColor() const { return colorFromHex(documentIconColorHex); }
Color SDKIconThemeConfig::cameraIconColor() const { return colorFromHex(cameraIconColorHex); }
Color SDKIconThemeConfig::scanIconColor() const { return colorFromHex(scanIconColorHex); }
Color SDKIconThemeConfig::biometricIconColor() const { return colorFromHex(biometricIconColorHex); }
Color SDKIconThemeConfig::securityIconColor() const { return colorFromHex(securityIconColorHex); }
Color SDKIconThemeConfig::nfcIconColor() const { return colorFromHex(nfcIconColorHex); }
Color SDKIconThemeConfig::statusActiveIconColor() const { return colorFromHex(statusActiveIconColorHex); }
Color SDKIconThemeConfig::statusInactiveIconColor() const { return colorFromHex(statusInactiveIconColorHex); }
Color SDKIconThemeConfig::statusProcessingIconColor() const { return colorFromHex(statusProcessingIconColorHex); }

// Has one case per category, each mapping to the getter of the same name; for example,
// IconCategory::nfc yields nfcIconColor(). A category added to the enum needs a case here, or it
// falls through to the line after the switch.
Color SDKIconThemeConfig::colorForCategory(IconCategory category) const {
  switch (category) {
    case IconCategory::primary: return primaryIconColor();
    case IconCategory::secondary: return secondaryIconColor();
    case IconCategory::accent: return accentIconColor();
    case IconCategory::disabled: return disabledIconColor();
    case IconCategory::navigation: return navigationIconColor();
    case IconCategory::action: return actionIconColor();
    case IconCategory::instruction: return instructionIconColor();
    case IconCategory::warning: return warningIconColor();
    case IconCategory::error: return errorIconColor();
    case IconCategory::success: return successIconColor();
    case IconCategory::document: return documentIconColor();
    case IconCategory::camera: return cameraIconColor();
    case IconCategory::scan: return scanIconColor();
    case IconCategory::biometric: return biometricIconColor();
    case IconCategory::security: return securityIconColor();
    case IconCategory::nfc: return nfcIconColor();
    case IconCategory::statusActive: return statusActiveIconColor();
    case IconCategory::statusInactive: return statusInactiveIconColor();
    case IconCategory::statusProcessing: return statusProcessingIconColor();
  }
  // Reached for any value not matched by a case above, such as one cast from an integer. It then
  // returns the primary icon colour instead of leaving the function without a value.
  return primaryIconColor();
}

// All keys are required. iconStyle and the nineteen colours are read as strings, the four sizes as
// doubles, and customIcons as a string map. The style string is stored as read, with no check
// against a set of known styles.
SDKIconThemeConfig SDKIconThemeConfig::decode(const nlohmann::json& json, const std::string& path) {
  const JSONFields fields(json, path);
  SDKIconThemeConfig theme;
  theme.iconStyle = fields.requireString("iconStyle");
  theme.smallIconSize = fields.requireDouble("smallIconSize");
  theme.mediumIconSize = fields.requireDouble("mediumIconSize");
  theme.largeIconSize = fields.requireDouble("largeIconSize");
  theme.extraLargeIconSize = fields.requireDouble("extraLargeIconSize");
  theme.primaryIconColorHex = fields.requireString("primaryIconColorHex");
  theme.secondaryIconColorHex = fields.requireString("secondaryIconColorHex");
  theme.accentIconColorHex = fields.requireString("accentIconColorHex");
  theme.disabledIconColorHex = fields.requireString("disabledIconColorHex");
  theme.navigationIconColorHex = fields.requireString("navigationIconColorHex");
  theme.actionIconColorHex = fields.requireString("actionIconColorHex");
  theme.instructionIconColorHex = fields.requireString("instructionIconColorHex");
  theme.warningIconColorHex = fields.requireString("warningIconColorHex");
  theme.errorIconColorHex = fields.requireString("errorIconColorHex");
  theme.successIconColorHex = fields.requireString("successIconColorHex");
  theme.documentIconColorHex = fields.requireString("documentIconColorHex");
  theme.cameraIconColorHex = fields.requireString("cameraIconColorHex");
  theme.scanIconColorHex = fields.requireString("scanIconColorHex");
  theme.biometricIconColorHex = fields.requireString("biometricIconColorHex");
  theme.securityIconColorHex = fields.requireString("securityIconColorHex");
  theme.nfcIconColorHex = fields.requireString("nfcIconColorHex");
  theme.statusActiveIconColorHex = fields.requireString("statusActiveIconColorHex");
  theme.statusInactiveIconColorHex = fields.requireString("statusInactiveIconColorHex");
  theme.statusProcessingIconColorHex = fields.requireString("statusProcessingIconColorHex");
  // customIcons is kept as a plain string map. Nothing here relates its entries to the categories
  // or colours above.
  theme.customIcons = fields.requireStringMap("customIcons");
  return theme;
}

// Strings are assigned straight into the object, while the sizes go through putNumber, matching
// how decode reads each kind of value.
nlohmann::json SDKIconThemeConfig::encode() const {
  nlohmann::json json = nlohmann::json::object();
  json["iconStyle"] = iconStyle;
  putNumber(json, "smallIconSize", smallIconSize);
  putNumber(json, "mediumIconSize", mediumIconSize);
  putNumber(json, "largeIconSize", largeIconSize);
  putNumber(json, "extraLargeIconSize", extraLargeIconSize);
  json["primaryIconColorHex"] = primaryIconColorHex;
  json["secondaryIconColorHex"] = secondaryIconColorHex;
  json["accentIconColorHex"] = accentIconColorHex;
  json["disabledIconColorHex"] = disabledIconColorHex;
  json["navigationIconColorHex"] = navigationIconColorHex;
  json["actionIconColorHex"] = actionIconColorHex;
  json["instructionIconColorHex"] = instructionIconColorHex;
  json["warningIconColorHex"] = warningIconColorHex;
  json["errorIconColorHex"] = errorIconColorHex;
  json["successIconColorHex"] = successIconColorHex;
  json["documentIconColorHex"] = documentIconColorHex;
  json["cameraIconColorHex"] = cameraIconColorHex;
  json["scanIconColorHex"] = scanIconColorHex;
  json["biometricIconColorHex"] = biometricIconColorHex;
  json["securityIconColorHex"] = securityIconColorHex;
  json["nfcIconColorHex"] = nfcIconColorHex;
  json["statusActiveIconColorHex"] = statusActiveIconColorHex;
  json["statusInactiveIconColorHex"] = statusInactiveIconColorHex;
  json["statusProcessingIconColorHex"] = statusProcessingIconColorHex;
  // The whole map is assigned under a single key, mirroring the single requireStringMap read in
  // decode.
  json["customIcons"] = customIcons;
  return json;
}

// Text fields use sameText, sizes use exact ==, and the custom icon map uses sameTexts. The chain
// stops at the first field that differs, starting with the style.
bool SDKIconThemeConfig::operator==(const SDKIconThemeConfig& other) const {
  return sameText(iconStyle, other.iconStyle) &&
         smallIconSize == other.smallIconSize &&
         mediumIconSize == other.mediumIconSize &&
         largeIconSize == other.largeIconSize &&
         extraLargeIconSize == other.extraLargeIconSize &&
         sameText(primaryIconColorHex, other.primaryIconColorHex) &&
         sameText(secondaryIconColorHex, other.secondaryIconColorHex) &&
         sameText(accentIconColorHex, other.accentIconColorHex) &&
         sameText(disabledIconColorHex, other.disabledIconColorHex) &&
         sameText(navigationIconColorHex, other.navigationIconColorHex) &&
         sameText(actionIconColorHex, other.actionIconColorHex) &&
         sameText(instructionIconColorHex, other.instructionIconColorHex) &&
         sameText(warningIconColorHex, other.warningIconColorHex) &&
         sameText(errorIconColorHex, other.errorIconColorHex) &&
         sameText(successIconColorHex, other.successIconColorHex) &&
         sameText(documentIconColorHex, other.documentIconColorHex) &&
         sameText(cameraIconColorHex, other.cameraIconColorHex) &&
         sameText(scanIconColorHex, other.scanIconColorHex) &&
         sameText(biometricIconColorHex, other.biometricIconColorHex) &&
         sameText(securityIconColorHex, other.securityIconColorHex) &&
         sameText(nfcIconColorHex, other.nfcIconColorHex) &&
         sameText(statusActiveIconColorHex, other.statusActiveIconColorHex) &&
         sameText(statusInactiveIconColorHex, other.statusInactiveIconColorHex) &&
         sameText(statusProcessingIconColorHex, other.statusProcessingIconColorHex) &&
         sameTexts(customIcons, other.customIcons);
}

}  // namespace Quellora
