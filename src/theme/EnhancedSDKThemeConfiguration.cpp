/*
 * Implements checking, copying, describing and the JSON round trip of a theme configuration.
 * validate collects advisory messages rather than failing, and isValid and debugDescription both
 * call it. decode reads every section through that section's own decode, passing the path from
 * fields.pathOf. encode writes the same keys. Equality compares the text fields with sameText and
 * each section with its own ==.
 */
#include "quellora/EnhancedSDKThemeConfiguration.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/Console.h"
#include "sdk/FloatText.h"
#include "sdk/JSONFields.h"
#include "theme/TextEquality.h"

namespace Quellora {

// Four independent checks each add at most one message. For example, an empty brandName with
// buttonHeight 40 gives two messages. The contrast check only catches primary and background texts
// that sameText finds equal, so two different but similar colours pass.
std::vector<std::string> EnhancedSDKThemeConfiguration::validate() const {
  std::vector<std::string> issues;
  if (brandName.empty()) issues.emplace_back("Brand name cannot be empty");
  if (sameText(colorScheme.primaryColorHex, colorScheme.backgroundColorHex)) {
    issues.emplace_back("Primary color should contrast with background color");
  }
  // Checks only bodyLarge; other text sizes are not checked.
  if (typography.bodyLarge < 12) issues.emplace_back("Body text size should be at least 12pt for readability");
  if (componentStyling.buttonHeight < 44) {
    issues.emplace_back("Button height should be at least 44pt for iOS touch targets");
  }
  return issues;
}

// Runs every check on each call; nothing is cached.
bool EnhancedSDKThemeConfiguration::isValid() const { return validate().empty(); }

// Each with* method returns a changed copy and leaves this configuration as it was.
EnhancedSDKThemeConfiguration EnhancedSDKThemeConfiguration::withBrandName(std::string name) const {
  EnhancedSDKThemeConfiguration copy = *this;
  copy.brandName = std::move(name);
  return copy;
}

EnhancedSDKThemeConfiguration EnhancedSDKThemeConfiguration::withColors(SDKColorScheme scheme) const {
  EnhancedSDKThemeConfiguration copy = *this;
  copy.colorScheme = std::move(scheme);
  return copy;
}

EnhancedSDKThemeConfiguration EnhancedSDKThemeConfiguration::withTypography(SDKTypography newTypography) const {
  EnhancedSDKThemeConfiguration copy = *this;
  copy.typography = std::move(newTypography);
  return copy;
}

std::string EnhancedSDKThemeConfiguration::debugDescription() const {
  // validate runs once here so the count and the verdict agree. For example, 2 issues prints "⚠️ 2
  // issues" and 0 prints "✅ valid".
  const size_t issues = validate().size();
  // A missing logo prints as "none".
  return "Enhanced SDK Theme Configuration:\n- Brand: " + brandName + "\n- Logo: " + brandLogo.value_or("none") +
         "\n- Primary Color: " + colorScheme.primaryColorHex + "\n- Secondary Color: " + colorScheme.secondaryColorHex +
         "\n- Background: " + colorScheme.backgroundColorHex + "\n- Font Family: " + typography.fontFamily +
         "\n- Icon Style: " + iconTheme.iconStyle + "\n- Button Height: " +
         FloatText::describe(componentStyling.buttonHeight) + "pt\n- Screen Padding: " +
         FloatText::describe(layoutConfig.screenPadding) + "pt\n- Animations: " +
         (animationConfig.enablePageTransitions ? "enabled" : "disabled") +
         "\n- Custom Text: " + (textContent.hasCustomText() ? "yes" : "no") + "\n- Validation: " +
         (issues == 0 ? std::string("✅ valid") : "⚠️ " + std::to_string(issues) + " issues");
}

void EnhancedSDKThemeConfiguration::printDebugInfo() const { platform::print(debugDescription()); }

EnhancedSDKThemeConfiguration EnhancedSDKThemeConfiguration::decode(const nlohmann::json& json,
                                                                    const std::string& path) {
  const JSONFields fields(json, path);
  EnhancedSDKThemeConfiguration configuration;
  // brandName and all seven sections are required; only brandLogo is optional.
  configuration.brandName = fields.requireString("brandName");
  configuration.brandLogo = fields.optionalString("brandLogo");
  // Each section gets its own object and its own path from fields.pathOf, so lookups inside it
  // report against that section.
  configuration.typography = SDKTypography::decode(fields.requireObject("typography"), fields.pathOf("typography"));
  configuration.colorScheme =
      SDKColorScheme::decode(fields.requireObject("colorScheme"), fields.pathOf("colorScheme"));
  configuration.iconTheme =
      SDKIconThemeConfig::decode(fields.requireObject("iconTheme"), fields.pathOf("iconTheme"));
  configuration.textContent =
      SDKTextContent::decode(fields.requireObject("textContent"), fields.pathOf("textContent"));
  configuration.componentStyling =
      SDKComponentStyling::decode(fields.requireObject("componentStyling"), fields.pathOf("componentStyling"));
  configuration.layoutConfig =
      SDKLayoutConfig::decode(fields.requireObject("layoutConfig"), fields.pathOf("layoutConfig"));
  configuration.animationConfig =
      SDKAnimationConfig::decode(fields.requireObject("animationConfig"), fields.pathOf("animationConfig"));
  return configuration;
}

nlohmann::json EnhancedSDKThemeConfiguration::encode() const {
  nlohmann::json json = nlohmann::json::object();
  json["brandName"] = brandName;
  // brandLogo goes through putIfPresent with the optional, matching decode's optionalString.
  putIfPresent(json, "brandLogo", brandLogo);
  putRecord(json, "typography", typography);
  putRecord(json, "colorScheme", colorScheme);
  putRecord(json, "iconTheme", iconTheme);
  putRecord(json, "textContent", textContent);
  putRecord(json, "componentStyling", componentStyling);
  putRecord(json, "layoutConfig", layoutConfig);
  putRecord(json, "animationConfig", animationConfig);
  return json;
}

// Compares every member, so two configurations that differ only in animation or layout settings
// are unequal.
bool EnhancedSDKThemeConfiguration::operator==(const EnhancedSDKThemeConfiguration& other) const {
  return sameText(brandName, other.brandName) && sameText(brandLogo, other.brandLogo) &&
         typography == other.typography && colorScheme == other.colorScheme && iconTheme == other.iconTheme &&
         textContent == other.textContent && componentStyling == other.componentStyling &&
         layoutConfig == other.layoutConfig && animationConfig == other.animationConfig;
}

}  // namespace Quellora
