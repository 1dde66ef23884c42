/*
 * Holds a colour scheme as hex strings, turns them into platform colours on demand, and converts
 * the scheme to and from JSON. decode fills every field from a JSON object, and encode writes them
 * back under the same keys. Each colour getter converts the stored string when it is called, so
 * nothing is cached. Thirteen fields are optional: their getters fall back to another field of the
 * scheme or to a fixed grey literal, and encode hands them to putIfPresent instead of assigning
 * them directly. Equality compares the stored strings, not the resolved colours.
 */
#include "quellora/SDKColorScheme.h"

#include <nlohmann/json.hpp>

#include "sdk/JSONFields.h"
#include "theme/HexColor.h"
#include "theme/TextEquality.h"

namespace Quellora {

using platform::ui::Color;

// Static helper for a hex string that is not tied to any field. It converts with the same
// colorFromHex as every getter below, so identical text always gives the same result here as
// through a getter.
Color SDKColorScheme::color(const std::string& hex) { return colorFromHex(hex); }

Color SDKColorScheme::primaryColor() const { return colorFromHex(primaryColorHex); }
Color SDKColorScheme::secondaryColor() const { return colorFromHex(secondaryColorHex); }
// Optional fields are resolved when they are read. With tertiaryColorHex absent, this returns the
// primary colour, but the field itself stays empty, so encode still treats it as absent. The same
// pattern runs through the getters below, each with its own fallback target.
Color SDKColorScheme::tertiaryColor() const { return colorFromHex(tertiaryColorHex ? *tertiaryColorHex : primaryColorHex); }
Color SDKColorScheme::backgroundColor() const { return colorFromHex(backgroundColorHex); }
Color SDKColorScheme::surfaceColor() const { return colorFromHex(surfaceColorHex); }
Color SDKColorScheme::surfaceVariantColor() const { return colorFromHex(surfaceVariantColorHex ? *surfaceVariantColorHex : surfaceColorHex); }
Color SDKColorScheme::onPrimaryColor() const { return colorFromHex(onPrimaryColorHex); }
Color SDKColorScheme::onSecondaryColor() const { return colorFromHex(onSecondaryColorHex); }
Color SDKColorScheme::onTertiaryColor() const { return colorFromHex(onTertiaryColorHex ? *onTertiaryColorHex : onPrimaryColorHex); }
Color SDKColorScheme::onBackgroundColor() const { return colorFromHex(onBackgroundColorHex); }
Color SDKColorScheme::onSurfaceColor() const { return colorFromHex(onSurfaceColorHex); }
Color SDKColorScheme::onSurfaceVariantColor() const { return colorFromHex(onSurfaceVariantColorHex ? *onSurfaceVariantColorHex : onSurfaceColorHex); }
Color SDKColorScheme::successColor() const { return colorFromHex(successColorHex); }
Color SDKColorScheme::errorColor() const { return colorFromHex(errorColorHex); }
Color SDKColorScheme::warningColor() const { return colorFromHex(warningColorHex); }
// infoColor falls back to primary, not to one of the status colours next to it.
Color SDKColorScheme::infoColor() const { return colorFromHex(infoColorHex ? *infoColorHex : primaryColorHex); }
Color SDKColorScheme::primaryButtonColor() const { return colorFromHex(primaryButtonColorHex); }
Color SDKColorScheme::primaryButtonTextColor() const { return colorFromHex(primaryButtonTextColorHex); }
Color SDKColorScheme::secondaryButtonColor() const { return colorFromHex(secondaryButtonColorHex); }
Color SDKColorScheme::secondaryButtonTextColor() const { return colorFromHex(secondaryButtonTextColorHex); }
// Tertiary buttons fall back to the surface pair (surface fill, onSurface text), not to the
// tertiary scheme colours.
Color SDKColorScheme::tertiaryButtonColor() const { return colorFromHex(tertiaryButtonColorHex ? *tertiaryButtonColorHex : surfaceColorHex); }
Color SDKColorScheme::tertiaryButtonTextColor() const { return colorFromHex(tertiaryButtonTextColorHex ? *tertiaryButtonTextColorHex : onSurfaceColorHex); }
// Both camera overlays fall back to the secondary colour when unset. Changing secondaryColorHex
// therefore also recolours them, unless each overlay colour is set explicitly.
Color SDKColorScheme::faceDetectionOverlayColor() const { return colorFromHex(faceDetectionOverlayColorHex ? *faceDetectionOverlayColorHex : secondaryColorHex); }
Color SDKColorScheme::documentScanOverlayColor() const { return colorFromHex(documentScanOverlayColorHex ? *documentScanOverlayColorHex : secondaryColorHex); }
Color SDKColorScheme::progressIndicatorColor() const { return colorFromHex(progressIndicatorColorHex ? *progressIndicatorColorHex : primaryColorHex); }
// The outline and divider fallbacks are fixed literals rather than other scheme fields, so they do
// not change with the rest of the scheme. outlineVariantColor and dividerColor share the same
// literal default.
Color SDKColorScheme::outlineColor() const { return colorFromHex(outlineColorHex ? *outlineColorHex : "#BDBDBD"); }
Color SDKColorScheme::outlineVariantColor() const { return colorFromHex(outlineVariantColorHex ? *outlineVariantColorHex : "#E0E0E0"); }
Color SDKColorScheme::dividerColor() const { return colorFromHex(dividerColorHex ? *dividerColorHex : "#E0E0E0"); }

// Reads each key from the object at path through JSONFields. The fields read with optionalString
// are exactly the thirteen whose getters have a fallback, and every other key goes through
// requireString. How a missing or mistyped key is handled is decided by JSONFields, not here.
SDKColorScheme SDKColorScheme::decode(const nlohmann::json& json, const std::string& path) {
  const JSONFields fields(json, path);
  // The scheme starts default-constructed, and each assignment below overwrites one field. A field
  // that is added to the type but not read here keeps its default.
  SDKColorScheme scheme;
  scheme.primaryColorHex = fields.requireString("primaryColorHex");
  scheme.secondaryColorHex = fields.requireString("secondaryColorHex");
  scheme.tertiaryColorHex = fields.optionalString("tertiaryColorHex");
  scheme.backgroundColorHex = fields.requireString("backgroundColorHex");
  scheme.surfaceColorHex = fields.requireString("surfaceColorHex");
  scheme.surfaceVariantColorHex = fields.optionalString("surfaceVariantColorHex");
  scheme.onPrimaryColorHex = fields.requireString("onPrimaryColorHex");
  scheme.onSecondaryColorHex = fields.requireString("onSecondaryColorHex");
  scheme.onTertiaryColorHex = fields.optionalString("onTertiaryColorHex");
  scheme.onBackgroundColorHex = fields.requireString("onBackgroundColorHex");
  scheme.onSurfaceColorHex = fields.requireString("onSurfaceColorHex");
  scheme.onSurfaceVariantColorHex = fields.optionalString("onSurfaceVariantColorHex");
  scheme.successColorHex = fields.requireString("successColorHex");
  scheme.errorColorHex = fields.requireString("errorColorHex");
  scheme.warningColorHex = fields.requireString("warningColorHex");
  scheme.infoColorHex = fields.optionalString("infoColorHex");
  scheme.primaryButtonColorHex = fields.requireString("primaryButtonColorHex");
  scheme.primaryButtonTextColorHex = fields.requireString("primaryButtonTextColorHex");
  scheme.secondaryButtonColorHex = fields.requireString("secondaryButtonColorHex");
  scheme.secondaryButtonTextColorHex = fields.requireString("secondaryButtonTextColorHex");
  scheme.tertiaryButtonColorHex = fields.optionalString("tertiaryButtonColorHex");
  scheme.tertiaryButtonTextColorHex = fields.optionalString("tertiaryButtonTextColorHex");
  scheme.faceDetectionOverlayColorHex = fields.optionalString("faceDetectionOverlayColorHex");
  scheme.documentScanOverlayColorHex = fields.optionalString("documentScanOverlayColorHex");
  scheme.progressIndicatorColorHex = fields.optionalString("progressIndicatorColorHex");
  scheme.outlineColorHex = fields.optionalString("outlineColorHex");
  scheme.outlineVariantColorHex = fields.optionalString("outlineVariantColorHex");
  scheme.dividerColorHex = fields.optionalString("dividerColorHex");
  return scheme;
}

// Uses the same key names that decode reads, so the stored fields survive a decode of this output.
// The optional fields go to putIfPresent with their raw stored value, never with the fallback a
// getter would return.
nlohmann::json SDKColorScheme::encode() const {
  nlohmann::json json = nlohmann::json::object();
  json["primaryColorHex"] = primaryColorHex;
  json["secondaryColorHex"] = secondaryColorHex;
  putIfPresent(json, "tertiaryColorHex", tertiaryColorHex);
  json["backgroundColorHex"] = backgroundColorHex;
  json["surfaceColorHex"] = surfaceColorHex;
  putIfPresent(json, "surfaceVariantColorHex", surfaceVariantColorHex);
  json["onPrimaryColorHex"] = onPrimaryColorHex;
  json["onSecondaryColorHex"] = onSecondaryColorHex;
  putIfPresent(json, "onTertiaryColorHex", onTertiaryColorHex);
  json["onBackgroundColorHex"] = onBackgroundColorHex;
  json["onSurfaceColorHex"] = onSurfaceColorHex;
  putIfPresent(json, "onSurfaceVariantColorHex", onSurfaceVariantColorHex);
  json["successColorHex"] = successColorHex;
  json["errorColorHex"] = errorColorHex;
  json["warningColorHex"] = warningColorHex;
  putIfPresent(json, "infoColorHex", infoColorHex);
  json["primaryButtonColorHex"] = primaryButtonColorHex;
  json["primaryButtonTextColorHex"] = primaryButtonTextColorHex;
  json["secondaryButtonColorHex"] = secondaryButtonColorHex;
  json["secondaryButtonTextColorHex"] = secondaryButtonTextColorHex;
  putIfPresent(json, "tertiaryButtonColorHex", tertiaryButtonColorHex);
  putIfPresent(json, "tertiaryButtonTextColorHex", tertiaryButtonTextColorHex);
  putIfPresent(json, "faceDetectionOverlayColorHex", faceDetectionOverlayColorHex);
  putIfPresent(json, "documentScanOverlayColorHex", documentScanOverlayColorHex);
  putIfPresent(json, "progressIndicatorColorHex", progressIndicatorColorHex);
  putIfPresent(json, "outlineColorHex", outlineColorHex);
  putIfPresent(json, "outlineVariantColorHex", outlineVariantColorHex);
  putIfPresent(json, "dividerColorHex", dividerColorHex);
  return json;
}

// Compares the raw stored hex text field by field with sameText and stops at the first mismatch.
// Fallbacks are not applied, so a scheme with tertiaryColorHex absent differs from one that sets
// it to the primary value, even though tertiaryColor() returns the same colour for both.
bool SDKColorScheme::operator==(const SDKColorScheme& other) const {
  return sameText(primaryColorHex, other.primaryColorHex) &&
         sameText(secondaryColorHex, other.secondaryColorHex) &&
         sameText(tertiaryColorHex, other.tertiaryColorHex) &&
         sameText(backgroundColorHex, other.backgroundColorHex) &&
         sameText(surfaceColorHex, other.surfaceColorHex) &&
         sameText(surfaceVariantColorHex, other.surfaceVariantColorHex) &&
         sameText(onPrimaryColorHex, other.onPrimaryColorHex) &&
         sameText(onSecondaryColorHex, other.onSecondaryColorHex) &&
         sameText(onTertiaryColorHex, other.onTertiaryColorHex) &&
         sameText(onBackgroundColorHex, other.onBackgroundColorHex) &&
         sameText(onSurfaceColorHex, other.onSurfaceColorHex) &&
         sameText(onSurfaceVariantColorHex, other.onSurfaceVariantColorHex) &&
         sameText(successColorHex, other.successColorHex) &&
         sameText(errorColorHex, other.errorColorHex) &&
         sameText(warningColorHex, other.warningColorHex) &&
         sameText(infoColorHex, other.infoColorHex) &&
         sameText(primaryButtonColorHex, other.primaryButtonColorHex) &&
         sameText(primaryButtonTextColorHex, other.primaryButtonTextColorHex) &&
         sameText(secondaryButtonColorHex, other.secondaryButtonColorHex) &&
         sameText(secondaryButtonTextColorHex, other.secondaryButtonTextColorHex) &&
         sameText(tertiaryButtonColorHex, other.tertiaryButtonColorHex) &&
         sameText(tertiaryButtonTextColorHex, other.tertiaryButtonTextColorHex) &&
         sameText(faceDetectionOverlayColorHex, other.faceDetectionOverlayColorHex) &&
         sameText(documentScanOverlayColorHex, other.documentScanOverlayColorHex) &&
         sameText(progressIndicatorColorHex, other.progressIndicatorColorHex) &&
         sameText(outlineColorHex, other.outlineColorHex) &&
         sameText(outlineVariantColorHex, other.outlineVariantColorHex) &&
         sameText(dividerColorHex, other.dividerColorHex);
}

}  // namespace Quellora
