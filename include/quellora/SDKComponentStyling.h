#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "quellora/Export.h"

namespace Quellora {

namespace platform::ui {
class View;
}  // namespace platform::ui

// The component metrics of a theme: corner radii, heights, elevations, borders,
// paddings, opacities. Values are stored unchecked.
struct QUELLORA_API SDKComponentStyling {
  double buttonCornerRadius = 8;
  double cardCornerRadius = 12;
  double inputFieldCornerRadius = 8;
  double dialogCornerRadius = 16;
  double bottomSheetCornerRadius = 20;
  double buttonHeight = 48;
  double smallButtonHeight = 36;
  double largeButtonHeight = 56;
  double inputFieldHeight = 48;
  double toolbarHeight = 56;
  double buttonElevation = 2;
  double cardElevation = 4;
  double dialogElevation = 8;
  double bottomSheetElevation = 16;
  double borderWidth = 1;
  double thickBorderWidth = 2;
  double inputFieldBorderWidth = 1;
  double buttonHorizontalPadding = 16;
  double buttonVerticalPadding = 12;
  double cardPadding = 16;
  double dialogPadding = 24;
  double disabledOpacity = 0.4;
  double overlayOpacity = 0.5;
  double pressedOpacity = 0.8;
  double dividerThickness = 1;

  // Half the elevation.
  static double shadowRadius(double elevation);
  double buttonShadow() const;
  double cardShadow() const;
  double dialogShadow() const;
  double bottomSheetShadow() const;

  // A fixed-height frame, the button paddings outside it, a rounded clip and
  // the default shadow: buttonHeight + 2 × buttonVerticalPadding tall.
  platform::ui::View applyButtonStyle(const platform::ui::View& view) const;
  platform::ui::View applyCardStyle(const platform::ui::View& view) const;
  // Outlined in the inherited foreground colour; no shadow.
  platform::ui::View applyInputFieldStyle(const platform::ui::View& view) const;

  // Strict: every required member present and of its type, in field order
  // (the first failure is thrown as DecodingError); unknown keys are ignored.
  static SDKComponentStyling decode(const nlohmann::json& json, const std::string& path = "");
  nlohmann::json encode() const;
  bool operator==(const SDKComponentStyling& other) const;
};

}  // namespace Quellora
