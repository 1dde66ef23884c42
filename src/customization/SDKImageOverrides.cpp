/*
 * Holds a set of image overrides: thirty-three image-source slots named through one member table,
 * loading, caching, fallback and preload settings, and a map of free-form overrides. The table
 * from slots() drives decoding, encoding, equality and counting, so a slot added there is read,
 * written, compared and counted with no other change. decode reads JSON through JSONFields and
 * throws DecodingError when the strategy string is not recognised. loadingStrategy guesses from a
 * source's prefix only when the default is autoDetect.
 */
#include "quellora/SDKImageOverrides.h"

#include <nlohmann/json.hpp>

#include "sdk/DecodingError.h"
#include "sdk/JSONFields.h"
#include "theme/TextEquality.h"

namespace Quellora {

using Kind = DecodingError::Kind;
using O = SDKImageOverrides;

// Each entry names a JSON key, the member it maps to and whether overrideCount counts it; the
// seven entries marked false, crossPlatformImage through goodLightIcon, are not counted.
const std::array<O::Slot, 33>& O::slots() {
  // A function-local static, built once on the first call and shared by every instance.
  static const std::array<Slot, 33> table{{
      {"faceOverlay", &O::faceOverlay, true},
      {"faceUpGif", &O::faceUpGif, true},
      {"faceDownGif", &O::faceDownGif, true},
      {"phoneUpGif", &O::phoneUpGif, true},
      {"phoneDownGif", &O::phoneDownGif, true},
      {"passportOverlay", &O::passportOverlay, true},
      {"stateIdFrontOverlay", &O::stateIdFrontOverlay, true},
      {"stateIdBackOverlay", &O::stateIdBackOverlay, true},
      {"passportAnimationGif", &O::passportAnimationGif, true},
      {"stateIdAnimationGif", &O::stateIdAnimationGif, true},
      {"backButtonIcon", &O::backButtonIcon, true},
      {"cameraButtonIcon", &O::cameraButtonIcon, true},
      {"scanFaceIcon", &O::scanFaceIcon, true},
      {"docScanIcon", &O::docScanIcon, true},
      {"doneIcon", &O::doneIcon, true},
      {"successIcon", &O::successIcon, true},
      {"failedIcon", &O::failedIcon, true},
      {"errorIcon", &O::errorIcon, true},
      {"systemErrorIcon", &O::systemErrorIcon, true},
      {"approvalIcon", &O::approvalIcon, true},
      {"approvalRequestIcon", &O::approvalRequestIcon, true},
      {"declinedIcon", &O::declinedIcon, true},
      {"crossPlatformImage", &O::crossPlatformImage, false},
      {"crossDeviceImage", &O::crossDeviceImage, false},
      {"processingImage", &O::processingImage, false},
      {"noGlassesIcon", &O::noGlassesIcon, false},
      {"noHatIcon", &O::noHatIcon, false},
      {"noMaskIcon", &O::noMaskIcon, false},
      {"goodLightIcon", &O::goodLightIcon, false},
      {"brandLogo", &O::brandLogo, true},
      {"brandImage", &O::brandImage, true},
      {"passportIcon", &O::passportIcon, true},
      {"stateIdIcon", &O::stateIdIcon, true},
  }};
  return table;
}

// Looks only at four slots and the custom map: an object whose only set slot is successIcon
// reports no overrides, though overrideCount gives 1.
bool O::hasOverrides() const {
  return faceOverlay || passportOverlay || stateIdFrontOverlay || brandLogo || !customOverrides.empty();
}

// Example: two custom entries with faceOverlay and noHatIcon set gives 2 + 1 = 3, since noHatIcon
// is not counted.
int64_t O::overrideCount() const {
  int64_t count = static_cast<int64_t>(customOverrides.size());
  for (const auto& slot : slots()) {
    if (slot.counted && (this->*slot.field)) ++count;
  }
  return count;
}

ImageLoadingStrategy O::loadingStrategy(const std::optional<std::string>& source) const {
  // An absent source, or any default other than autoDetect, returns the default unchanged, so a
  // fixed strategy is never overruled by the source's form.
  if (!source || defaultLoadingStrategy != ImageLoadingStrategy::autoDetect) return defaultLoadingStrategy;
  if (source->starts_with("http://") || source->starts_with("https://")) return ImageLoadingStrategy::url;
  if (source->starts_with("file://")) return ImageLoadingStrategy::file;
  return ImageLoadingStrategy::asset;
}

O::SDKImageOverrides(ImageLoadingStrategy strategy, bool caching, int64_t durationMs, bool fallback, bool preload,
                     std::map<std::string, std::string> custom)
    : defaultLoadingStrategy(strategy),
      enableCaching(caching),
      cacheDurationMs(durationMs),
      enableFallback(fallback),
      preloadImages(preload),
      customOverrides(std::move(custom)) {}

O O::decode(const nlohmann::json& json) {
  const JSONFields fields(json);
  O record(ImageLoadingStrategy::autoDetect, false, 0, false, false, {});  // every setting is read below
  for (const auto& slot : slots()) record.*slot.field = fields.optionalString(slot.name);
  const std::string strategy = fields.requireString("defaultLoadingStrategy");
  const auto parsed = fromRawValue<ImageLoadingStrategy>(strategy);
  // An unrecognised strategy string is an error, not a fall-back to autoDetect; the message
  // carries the raw text and the field's path.
  if (!parsed) {
    throw DecodingError(Kind::dataCorrupted, fields.pathOf("defaultLoadingStrategy"),
                        "Cannot initialize ImageLoadingStrategy from invalid String value " + strategy);
  }
  record.defaultLoadingStrategy = *parsed;
  record.enableCaching = fields.requireBool("enableCaching");
  record.cacheDurationMs = fields.requireWholeNumber("cacheDurationMs");
  record.enableFallback = fields.requireBool("enableFallback");
  record.preloadImages = fields.requireBool("preloadImages");
  record.customOverrides = fields.requireStringMap("customOverrides");
  // The only setting allowed to be absent; missing means false.
  record.allowInsecureHTTP = fields.optionalBool("allowInsecureHTTP").value_or(false);
  return record;
}

nlohmann::json O::encode() const {
  nlohmann::json json = nlohmann::json::object();
  for (const auto& slot : slots()) putIfPresent(json, slot.name, this->*slot.field);
  json["defaultLoadingStrategy"] = std::string(rawValue(defaultLoadingStrategy));
  json["enableCaching"] = enableCaching;
  json["cacheDurationMs"] = cacheDurationMs;
  json["enableFallback"] = enableFallback;
  json["preloadImages"] = preloadImages;
  json["customOverrides"] = customOverrides;
  // Written only when true; decode reads an absent key as false, so the output still decodes to an
  // equal object.
  if (allowInsecureHTTP) json["allowInsecureHTTP"] = true;
  return json;
}

// Slots and custom overrides are compared with sameText and sameTexts rather than ==, the other
// settings exactly; the first differing slot ends the check.
bool O::operator==(const O& other) const {
  for (const auto& slot : slots()) {
    if (!sameText(this->*slot.field, other.*slot.field)) return false;
  }
  return defaultLoadingStrategy == other.defaultLoadingStrategy && enableCaching == other.enableCaching &&
         cacheDurationMs == other.cacheDurationMs && enableFallback == other.enableFallback &&
         preloadImages == other.preloadImages && sameTexts(customOverrides, other.customOverrides) &&
         allowInsecureHTTP == other.allowInsecureHTTP;
}

}  // namespace Quellora
