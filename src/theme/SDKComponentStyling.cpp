/*
 * Holds numeric sizing for buttons, cards, input fields, dialogs and sheets, applies part of it to
 * views, and converts it to and from JSON. Shadows are not stored: each shadow getter derives a
 * radius from the matching elevation through shadowRadius. The apply methods take a const view,
 * return a new styled View, and read the fields at call time. decode, encode and operator== each
 * cover all twenty-five numeric fields under matching keys.
 */
#include "quellora/SDKComponentStyling.h"

#include <nlohmann/json.hpp>

#include "platform/ui/Views.h"
#include "sdk/JSONFields.h"

namespace Quellora {

using platform::ui::View;

// The shadow radius is half the elevation, so elevation 8 gives radius 4 and elevation 0 gives 0.
// A negative elevation yields a negative radius, since nothing here clamps it.
double SDKComponentStyling::shadowRadius(double elevation) { return elevation * 0.5; }
// The four shadow getters differ only in which elevation they pass, so changing the ratio in
// shadowRadius rescales all of them together.
double SDKComponentStyling::buttonShadow() const { return shadowRadius(buttonElevation); }
double SDKComponentStyling::cardShadow() const { return shadowRadius(cardElevation); }
double SDKComponentStyling::dialogShadow() const { return shadowRadius(dialogElevation); }
double SDKComponentStyling::bottomSheetShadow() const { return shadowRadius(bottomSheetElevation); }

// Modifiers run in this order: fixed height, horizontal padding, vertical padding, corner radius,
// then a shadow from buttonElevation. Each call builds on the View the previous one returned, so
// reordering them can change the result. smallButtonHeight and largeButtonHeight are not used
// here.
View SDKComponentStyling::applyButtonStyle(const View& view) const {
  return view.frame({.height = buttonHeight})
      .padding(platform::ui::horizontalEdges, buttonHorizontalPadding)
      .padding(platform::ui::verticalEdges, buttonVerticalPadding)
      .cornerRadius(buttonCornerRadius)
      .shadow(buttonShadow());
}

// Padding comes before the corner radius and shadow, so the rounding and shadow apply to the
// padded card rather than to the bare content.
View SDKComponentStyling::applyCardStyle(const View& view) const {
  return view.padding(cardPadding).cornerRadius(cardCornerRadius).shadow(cardShadow());
}

// The border is a separate rounded rectangle with the same corner radius as the field. It is
// stroked at inputFieldBorderWidth and laid over the view, so the stroke follows the rounded
// corners. The plain borderWidth and thickBorderWidth fields play no part here.
View SDKComponentStyling::applyInputFieldStyle(const View& view) const {
  const View outline = platform::ui::RoundedRectangle(inputFieldCornerRadius, platform::ui::CornerStyle::continuous)
                           .stroke(platform::ui::ForegroundStyle{}, {.lineWidth = inputFieldBorderWidth});
  return view.frame({.height = inputFieldHeight}).cornerRadius(inputFieldCornerRadius).overlay(outline);
}

// Every field is required and read as a double. Values pass through unchecked, so an opacity above
// 1 or a negative padding is stored exactly as given.
SDKComponentStyling SDKComponentStyling::decode(const nlohmann::json& json, const std::string& path) {
  const JSONFields fields(json, path);
  SDKComponentStyling styling;
  styling.buttonCornerRadius = fields.requireDouble("buttonCornerRadius");
  styling.cardCornerRadius = fields.requireDouble("cardCornerRadius");
  styling.inputFieldCornerRadius = fields.requireDouble("inputFieldCornerRadius");
  styling.dialogCornerRadius = fields.requireDouble("dialogCornerRadius");
  styling.bottomSheetCornerRadius = fields.requireDouble("bottomSheetCornerRadius");
  styling.buttonHeight = fields.requireDouble("buttonHeight");
  styling.smallButtonHeight = fields.requireDouble("smallButtonHeight");
  styling.largeButtonHeight = fields.requireDouble("largeButtonHeight");
  styling.inputFieldHeight = fields.requireDouble("inputFieldHeight");
  styling.toolbarHeight = fields.requireDouble("toolbarHeight");
  styling.buttonElevation = fields.requireDouble("buttonElevation");
  styling.cardElevation = fields.requireDouble("cardElevation");
  styling.dialogElevation = fields.requireDouble("dialogElevation");
  styling.bottomSheetElevation = fields.requireDouble("bottomSheetElevation");
  styling.borderWidth = fields.requireDouble("borderWidth");
  styling.thickBorderWidth = fields.requireDouble("thickBorderWidth");
  styling.inputFieldBorderWidth = fields.requireDouble("inputFieldBorderWidth");
  styling.buttonHorizontalPadding = fields.requireDouble("buttonHorizontalPadding");
  styling.buttonVerticalPadding = fields.requireDouble("buttonVerticalPadding");
  styling.cardPadding = fields.requireDouble("cardPadding");
  styling.dialogPadding = fields.requireDouble("dialogPadding");
  styling.disabledOpacity = fields.requireDouble("disabledOpacity");
  styling.overlayOpacity = fields.requireDouble("overlayOpacity");
  styling.pressedOpacity = fields.requireDouble("pressedOpacity");
  styling.dividerThickness = fields.requireDouble("dividerThickness");
  return styling;
}

// Each value goes through putNumber under the same key that decode reads, which keeps the two in
// step for a round trip.
nlohmann::json SDKComponentStyling::encode() const {
  nlohmann::json json = nlohmann::json::object();
  putNumber(json, "buttonCornerRadius", buttonCornerRadius);
  putNumber(json, "cardCornerRadius", cardCornerRadius);
  putNumber(json, "inputFieldCornerRadius", inputFieldCornerRadius);
  putNumber(json, "dialogCornerRadius", dialogCornerRadius);
  putNumber(json, "bottomSheetCornerRadius", bottomSheetCornerRadius);
  putNumber(json, "buttonHeight", buttonHeight);
  putNumber(json, "smallButtonHeight", smallButtonHeight);
  putNumber(json, "largeButtonHeight", largeButtonHeight);
  putNumber(json, "inputFieldHeight", inputFieldHeight);
  putNumber(json, "toolbarHeight", toolbarHeight);
  putNumber(json, "buttonElevation", buttonElevation);
  putNumber(json, "cardElevation", cardElevation);
  putNumber(json, "dialogElevation", dialogElevation);
  putNumber(json, "bottomSheetElevation", bottomSheetElevation);
  putNumber(json, "borderWidth", borderWidth);
  putNumber(json, "thickBorderWidth", thickBorderWidth);
  putNumber(json, "inputFieldBorderWidth", inputFieldBorderWidth);
  putNumber(json, "buttonHorizontalPadding", buttonHorizontalPadding);
  putNumber(json, "buttonVerticalPadding", buttonVerticalPadding);
  putNumber(json, "cardPadding", cardPadding);
  putNumber(json, "dialogPadding", dialogPadding);
  putNumber(json, "disabledOpacity", disabledOpacity);
  putNumber(json, "overlayOpacity", overlayOpacity);
  putNumber(json, "pressedOpacity", pressedOpacity);
  putNumber(json, "dividerThickness", dividerThickness);
  return json;
}

// Compares every field with exact floating-point equality. A NaN in any field makes the styling
// unequal even to itself.
bool SDKComponentStyling::operator==(const SDKComponentStyling& other) const {
  return buttonCornerRadius == other.buttonCornerRadius &&
         cardCornerRadius == other.cardCornerRadius &&
         inputFieldCornerRadius == other.inputFieldCornerRadius &&
         dialogCornerRadius == other.dialogCornerRadius &&
         bottomSheetCornerRadius == other.bottomSheetCornerRadius &&
         buttonHeight == other.buttonHeight &&
         smallButtonHeight == other.smallButtonHeight &&
         largeButtonHeight == other.largeButtonHeight &&
         inputFieldHeight == other.inputFieldHeight &&
         toolbarHeight == other.toolbarHeight &&
         buttonElevation == other.buttonElevation &&
         cardElevation == other.cardElevation &&
         dialogElevation == other.dialogElevation &&
         bottomSheetElevation == other.bottomSheetElevation &&
         borderWidth == other.borderWidth &&
         thickBorderWidth == other.thickBorderWidth &&
         inputFieldBorderWidth == other.inputFieldBorderWidth &&
         buttonHorizontalPadding == other.buttonHorizontalPadding &&
         buttonVerticalPadding == other.buttonVerticalPadding &&
         cardPadding == other.cardPadding &&
         dialogPadding == other.dialogPadding &&
         disabledOpacity == other.disabledOpacity &&
         overlayOpacity == other.overlayOpacity &&
         pressedOpacity == other.pressedOpacity &&
         dividerThickness == other.dividerThickness;
}
}  // namespace Quellora
