#pragma once

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "quellora/Export.h"
#include "quellora/platform/ui/Color.h"

namespace Quellora {

// The 28 colour roles of a theme as hex colour texts. Fifteen are always present
// (`primaryColorHex` and `backgroundColorHex` are named by every caller); the
// thirteen optional roles fall back, one step, to another role's text or a grey.
// An empty text counts as present.
struct QUELLORA_API SDKColorScheme {
  std::string primaryColorHex;
  std::string secondaryColorHex = "#00B4D8";
  std::optional<std::string> tertiaryColorHex{};
  std::string backgroundColorHex;
  std::string surfaceColorHex = "#F5F5F5";
  std::optional<std::string> surfaceVariantColorHex{};
  std::string onPrimaryColorHex = "#FFFFFF";
  std::string onSecondaryColorHex = "#000000";
  std::optional<std::string> onTertiaryColorHex{};
  std::string onBackgroundColorHex = "#000000";
  std::string onSurfaceColorHex = "#000000";
  std::optional<std::string> onSurfaceVariantColorHex{};
  std::string successColorHex = "#4CAF50";
  std::string errorColorHex = "#D32F2F";
  std::string warningColorHex = "#FF9800";
  std::optional<std::string> infoColorHex{};
  std::string primaryButtonColorHex = "#003DA5";
  std::string primaryButtonTextColorHex = "#FFFFFF";
  std::string secondaryButtonColorHex = "#E8F0FE";
  std::string secondaryButtonTextColorHex = "#003DA5";
  std::optional<std::string> tertiaryButtonColorHex{};
  std::optional<std::string> tertiaryButtonTextColorHex{};
  std::optional<std::string> faceDetectionOverlayColorHex{};
  std::optional<std::string> documentScanOverlayColorHex{};
  std::optional<std::string> progressIndicatorColorHex{};
  std::optional<std::string> outlineColorHex{};
  std::optional<std::string> outlineVariantColorHex{};
  std::optional<std::string> dividerColorHex{};

  platform::ui::Color primaryColor() const;
  platform::ui::Color secondaryColor() const;
  platform::ui::Color tertiaryColor() const;
  platform::ui::Color backgroundColor() const;
  platform::ui::Color surfaceColor() const;
  platform::ui::Color surfaceVariantColor() const;
  platform::ui::Color onPrimaryColor() const;
  platform::ui::Color onSecondaryColor() const;
  platform::ui::Color onTertiaryColor() const;
  platform::ui::Color onBackgroundColor() const;
  platform::ui::Color onSurfaceColor() const;
  platform::ui::Color onSurfaceVariantColor() const;
  platform::ui::Color successColor() const;
  platform::ui::Color errorColor() const;
  platform::ui::Color warningColor() const;
  platform::ui::Color infoColor() const;
  platform::ui::Color primaryButtonColor() const;
  platform::ui::Color primaryButtonTextColor() const;
  platform::ui::Color secondaryButtonColor() const;
  platform::ui::Color secondaryButtonTextColor() const;
  platform::ui::Color tertiaryButtonColor() const;
  platform::ui::Color tertiaryButtonTextColor() const;
  platform::ui::Color faceDetectionOverlayColor() const;
  platform::ui::Color documentScanOverlayColor() const;
  platform::ui::Color progressIndicatorColor() const;
  platform::ui::Color outlineColor() const;
  platform::ui::Color outlineVariantColor() const;
  platform::ui::Color dividerColor() const;

  // Color(hex:) of any text, whatever the scheme holds.
  static platform::ui::Color color(const std::string& hex);

  // Strict: the 15 required roles must be strings; the optional ones may be
  // missing or null. Unknown keys are ignored. Throws DecodingError.
  static SDKColorScheme decode(const nlohmann::json& json, const std::string& path = "");
  // Absent roles write no key.
  nlohmann::json encode() const;
  bool operator==(const SDKColorScheme& other) const;
};

}  // namespace Quellora
