#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "quellora/Export.h"
#include "quellora/ImageLoadingStrategy.h"

namespace Quellora {

// The host's image overrides: an optional source (asset name, web address or
// file address) per image slot, the loading settings and further sources by key.
struct QUELLORA_API SDKImageOverrides {
  using Source = std::optional<std::string>;

  Source faceOverlay, faceUpGif, faceDownGif, phoneUpGif, phoneDownGif;
  Source passportOverlay, stateIdFrontOverlay, stateIdBackOverlay, passportAnimationGif, stateIdAnimationGif;
  Source backButtonIcon, cameraButtonIcon, scanFaceIcon, docScanIcon, doneIcon, successIcon, failedIcon, errorIcon,
      systemErrorIcon, approvalIcon, approvalRequestIcon, declinedIcon;
  Source crossPlatformImage, crossDeviceImage, processingImage;
  Source noGlassesIcon, noHatIcon, noMaskIcon, goodLightIcon;
  Source brandLogo, brandImage, passportIcon, stateIdIcon;

  ImageLoadingStrategy defaultLoadingStrategy;
  bool enableCaching;
  int64_t cacheDurationMs;
  bool enableFallback;
  bool preloadImages;
  std::map<std::string, std::string> customOverrides;
  // Plain http sources are refused unless the host turns this on. Optional in
  // JSON ("allowInsecureHTTP", false when missing), written only when on.
  bool allowInsecureHTTP = false;

  // The six settings have no defaults: a record is made with all of them (its
  // slots start absent and are set afterwards).
  SDKImageOverrides(ImageLoadingStrategy strategy, bool caching, int64_t durationMs, bool fallback, bool preload,
                    std::map<std::string, std::string> custom);

  // A slot field with its JSON key, in declaration order.
  struct Slot {
    const char* name;
    Source SDKImageOverrides::*field;
    bool counted;
  };
  static const std::array<Slot, 33>& slots();

  // True when faceOverlay, passportOverlay, stateIdFrontOverlay or brandLogo holds
  // a text, or a custom override exists.
  bool hasOverrides() const;
  // Held slots among the 26 counted ones, plus the custom overrides.
  int64_t overrideCount() const;
  // The default strategy; under autoDetect, worked out from the source's prefix.
  ImageLoadingStrategy loadingStrategy(const std::optional<std::string>& source) const;

  // Field by field; texts compare canonically ("é" equals "e" + U+0301).
  bool operator==(const SDKImageOverrides& other) const;

  // Throws DecodingError; absent slots are left out of the encoding.
  static SDKImageOverrides decode(const nlohmann::json& json);
  nlohmann::json encode() const;
};

}  // namespace Quellora
