/*
 * Describes the text styles of the screens: a font family, a point size for each of eleven roles,
 * a weight name per role group, and three spacing values. Each role getter pairs a size with its
 * group's weight name and hands both to getFont. getFont turns the name into a FontWeight through
 * fontWeightFromString and picks a system or a custom font. decode requires every field from JSON,
 * encode writes them all back under the same keys, and operator== compares sizes and spacings
 * numerically and names as text.
 */
#include "quellora/SDKTypography.h"

#include <array>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/ui/FontLibrary.h"
#include "sdk/JSONFields.h"
#include "sdk/UnicodeText.h"
#include "theme/TextEquality.h"

namespace Quellora {

using platform::ui::Font;
using platform::ui::FontWeight;

// The three sizes of a group share one weight name: all headline sizes use headlineWeight, all
// title sizes titleWeight and all body sizes bodyWeight, while label and caption each have their
// own.
Font SDKTypography::getHeadlineLargeFont() const { return getFont(headlineLarge, headlineWeight); }
Font SDKTypography::getHeadlineMediumFont() const { return getFont(headlineMedium, headlineWeight); }
Font SDKTypography::getHeadlineSmallFont() const { return getFont(headlineSmall, headlineWeight); }
Font SDKTypography::getTitleLargeFont() const { return getFont(titleLarge, titleWeight); }
Font SDKTypography::getTitleMediumFont() const { return getFont(titleMedium, titleWeight); }
Font SDKTypography::getTitleSmallFont() const { return getFont(titleSmall, titleWeight); }
Font SDKTypography::getBodyLargeFont() const { return getFont(bodyLarge, bodyWeight); }
Font SDKTypography::getBodyMediumFont() const { return getFont(bodyMedium, bodyWeight); }
Font SDKTypography::getBodySmallFont() const { return getFont(bodySmall, bodyWeight); }
Font SDKTypography::getLabelFont() const { return getFont(label, labelWeight); }
Font SDKTypography::getCaptionFont() const { return getFont(caption, captionWeight); }

// Maps a weight name to a FontWeight after lowercasing it, so "SemiBold" and "SEMIBOLD" both give
// semibold. Only whole-name matches count: spelling variants such as "semi-bold" or "extrabold"
// fall through to regular.
FontWeight SDKTypography::fontWeightFromString(const std::string& name) {
  static constexpr std::array<std::pair<const char*, FontWeight>, 9> weights{{
      {"ultralight", FontWeight::ultraLight},
      {"thin", FontWeight::thin},
      {"light", FontWeight::light},
      {"regular", FontWeight::regular},
      {"medium", FontWeight::medium},
      {"semibold", FontWeight::semibold},
      {"bold", FontWeight::bold},
      {"heavy", FontWeight::heavy},
      {"black", FontWeight::black},
  }};
  // The table keys are all lowercase, so the name is lowered once before the scan and then
  // compared exactly.
  const std::string lowered = UnicodeText::lowercased(name);
  for (const auto& [text, weight] : weights) {
    if (lowered == text) return weight;
  }
  return FontWeight::regular;
}

// A family the font library does not hold gives the system font, as "default" does;
// a held family keeps its own weight.
Font SDKTypography::getFont(double size, const std::string& weight) const {
  const FontWeight resolved = fontWeightFromString(weight);
  // The check for "default" is case-sensitive: "Default" skips this branch and is looked up in the
  // font library like any other family name.
  if (fontFamily == "default" || fontFamily.empty()) return Font::system(size, resolved);
  // FontLibrary::current() is asked on every call, so whether a family counts as held is decided
  // when the font is built, not when the typography is decoded.
  if (platform::ui::FontLibrary::current().hasFace(fontFamily)) return Font::custom(fontFamily, size);
  return Font::system(size, resolved);
}

// Every field goes through requireString or requireDouble, so unlike the text overrides there is
// no optional member here. Sizes and weight names are stored as read; weight names are only
// checked when getFont resolves them, where an unknown one becomes regular.
SDKTypography SDKTypography::decode(const nlohmann::json& json, const std::string& path) {
  const JSONFields fields(json, path);
  SDKTypography typography;
  typography.fontFamily = fields.requireString("fontFamily");
  typography.headlineLarge = fields.requireDouble("headlineLarge");
  typography.headlineMedium = fields.requireDouble("headlineMedium");
  typography.headlineSmall = fields.requireDouble("headlineSmall");
  typography.titleLarge = fields.requireDouble("titleLarge");
  typography.titleMedium = fields.requireDouble("titleMedium");
  typography.titleSmall = fields.requireDouble("titleSmall");
  typography.bodyLarge = fields.requireDouble("bodyLarge");
  typography.bodyMedium = fields.requireDouble("bodyMedium");
  typography.bodySmall = fields.requireDouble("bodySmall");
  typography.label = fields.requireDouble("label");
  typography.caption = fields.requireDouble("caption");
  typography.headlineWeight = fields.requireString("headlineWeight");
  typography.titleWeight = fields.requireString("titleWeight");
  typography.bodyWeight = fields.requireString("bodyWeight");
  typography.labelWeight = fields.requireString("labelWeight");
  typography.captionWeight = fields.requireString("captionWeight");
  typography.letterSpacing = fields.requireDouble("letterSpacing");
  typography.lineHeight = fields.requireDouble("lineHeight");
  typography.paragraphSpacing = fields.requireDouble("paragraphSpacing");
  return typography;
}

nlohmann::json SDKTypography::encode() const {
  nlohmann::json json = nlohmann::json::object();
  json["fontFamily"] = fontFamily;
  putNumber(json, "headlineLarge", headlineLarge);
  putNumber(json, "headlineMedium", headlineMedium);
  putNumber(json, "headlineSmall", headlineSmall);
  putNumber(json, "titleLarge", titleLarge);
  putNumber(json, "titleMedium", titleMedium);
  putNumber(json, "titleSmall", titleSmall);
  putNumber(json, "bodyLarge", bodyLarge);
  putNumber(json, "bodyMedium", bodyMedium);
  putNumber(json, "bodySmall", bodySmall);
  putNumber(json, "label", label);
  putNumber(json, "caption", caption);
  json["headlineWeight"] = headlineWeight;
  json["titleWeight"] = titleWeight;
  json["bodyWeight"] = bodyWeight;
  json["labelWeight"] = labelWeight;
  json["captionWeight"] = captionWeight;
  putNumber(json, "letterSpacing", letterSpacing);
  putNumber(json, "lineHeight", lineHeight);
  putNumber(json, "paragraphSpacing", paragraphSpacing);
  return json;
}

// Sizes and spacings use exact double equality, so a NaN value makes an object unequal to itself
// and values that differ only by rounding do not match. Weight names are compared as stored text
// through sameText, not as the FontWeight they resolve to.
bool SDKTypography::operator==(const SDKTypography& other) const {
  return sameText(fontFamily, other.fontFamily) &&
         headlineLarge == other.headlineLarge &&
         headlineMedium == other.headlineMedium &&
         headlineSmall == other.headlineSmall &&
         titleLarge == other.titleLarge &&
         titleMedium == other.titleMedium &&
         titleSmall == other.titleSmall &&
         bodyLarge == other.bodyLarge &&
         bodyMedium == other.bodyMedium &&
         bodySmall == other.bodySmall &&
         label == other.label &&
         caption == other.caption &&
         sameText(headlineWeight, other.headlineWeight) &&
         sameText(titleWeight, other.titleWeight) &&
         sameText(bodyWeight, other.bodyWeight) &&
         sameText(labelWeight, other.labelWeight) &&
         sameText(captionWeight, other.captionWeight) &&
         letterSpacing == other.letterSpacing &&
         lineHeight == other.lineHeight &&
         paragraphSpacing == other.paragraphSpacing;
}
}  // namespace Quellora
