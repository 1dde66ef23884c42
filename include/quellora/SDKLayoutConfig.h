#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "quellora/Export.h"

namespace Quellora {

namespace platform {
struct CGSize;
}  // namespace platform

namespace platform::ui {
struct EdgeInsets;
class View;
}  // namespace platform::ui

// The layout metrics of a theme: paddings, spacings, a grid, a maximum content
// width (600 by default; absent allowed) and the camera overlay geometry.
// Values are stored unchecked; the overlay sizes are not guarded either (the UI
// layer draws negative or non-finite frames as 0).
struct QUELLORA_API SDKLayoutConfig {
  double screenPadding = 16;
  double screenTopPadding = 16;
  double screenBottomPadding = 16;
  double extraSmallSpacing = 4;
  double smallSpacing = 8;
  double componentSpacing = 16;
  double largeSpacing = 24;
  double extraLargeSpacing = 32;
  double sectionHeaderSpacing = 12;
  double sectionContentSpacing = 8;
  double betweenSectionsSpacing = 24;
  double listItemSpacing = 12;
  double gridItemSpacing = 16;
  int64_t gridColumns = 2;
  std::optional<double> maxContentWidth = 600;
  double minTouchTargetSize = 44;
  double cameraOverlayHorizontalInset = 24;
  double cameraOverlayVerticalInset = 80;
  double documentOverlayAspectRatio = 0.63;
  double faceOverlaySizeRatio = 0.7;

  platform::ui::EdgeInsets screenHorizontalInsets() const;
  platform::ui::EdgeInsets screenVerticalInsets() const;
  platform::ui::EdgeInsets screenInsets() const;
  // (width − 2 × horizontal inset) by that width ÷ the aspect ratio.
  platform::CGSize documentOverlaySize(double width) const;
  double faceOverlaySize(double width) const;

  platform::ui::View applyScreenPadding(const platform::ui::View& view) const;
  platform::ui::View applyHorizontalPadding(const platform::ui::View& view) const;
  // The top padding, then the bottom padding around it.
  platform::ui::View applyVerticalPadding(const platform::ui::View& view) const;
  // Centred stacks spaced by componentSpacing around the one view `content` makes.
  platform::ui::View vStack(const std::function<platform::ui::View()>& content) const;
  platform::ui::View hStack(const std::function<platform::ui::View()>& content) const;

  // Strict: every required member present and of its type, in field order
  // (the first failure is thrown as DecodingError); unknown keys are ignored.
  static SDKLayoutConfig decode(const nlohmann::json& json, const std::string& path = "");
  nlohmann::json encode() const;
  bool operator==(const SDKLayoutConfig& other) const;
};

}  // namespace Quellora
