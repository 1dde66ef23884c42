#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "quellora/Export.h"
#include "quellora/SDKAnimationConfig.h"
#include "quellora/SDKColorScheme.h"
#include "quellora/SDKComponentStyling.h"
#include "quellora/SDKIconThemeConfig.h"
#include "quellora/SDKLayoutConfig.h"
#include "quellora/SDKTextContent.h"
#include "quellora/SDKTypography.h"

namespace Quellora {

// A host theme: a brand name (named by every caller), an optional logo name and
// the seven sub-records; `colorScheme` is named by every caller too. Stored
// unchecked; `validate()` reports the four rules.
struct QUELLORA_API EnhancedSDKThemeConfiguration {
  std::string brandName;
  std::optional<std::string> brandLogo{};
  SDKTypography typography{};
  SDKColorScheme colorScheme;
  SDKIconThemeConfig iconTheme{};
  SDKTextContent textContent{};
  SDKComponentStyling componentStyling{};
  SDKLayoutConfig layoutConfig{};
  SDKAnimationConfig animationConfig{};

  // The brand builder: the default records with the three colours in the
  // scheme, the button fills (primary, secondary) and the primary and secondary
  // icon colours, stored as passed.
  static EnhancedSDKThemeConfiguration forBrand(std::string brandName, std::string primaryColorHex,
                                                std::string secondaryColorHex, std::string backgroundColorHex,
                                                std::optional<std::string> logoResourceName = std::nullopt);
  // The built-in themes, made afresh at every call.
  static EnhancedSDKThemeConfiguration quelloraDefault();
  static EnhancedSDKThemeConfiguration lightBlue();
  static EnhancedSDKThemeConfiguration darkPurple();

  // The issue texts of the four rules, in rule order; empty when all pass.
  std::vector<std::string> validate() const;
  bool isValid() const;

  EnhancedSDKThemeConfiguration withBrandName(std::string name) const;
  EnhancedSDKThemeConfiguration withColors(SDKColorScheme scheme) const;
  EnhancedSDKThemeConfiguration withTypography(SDKTypography newTypography) const;

  // Thirteen lines, no final line feed.
  std::string debugDescription() const;
  // The description as one console write.
  void printDebugInfo() const;

  // The theme document. Every sub-record object is required (an empty
  // "textContent" object is fine); "brandLogo" may be missing or null.
  static EnhancedSDKThemeConfiguration decode(const nlohmann::json& json, const std::string& path = "");
  // Throws EncodingError naming the first number that is not finite.
  nlohmann::json encode() const;
  bool operator==(const EnhancedSDKThemeConfiguration& other) const;
};

}  // namespace Quellora
