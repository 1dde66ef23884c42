#pragma once

#include <functional>
#include <vector>

#include "platform/ui/View.h"
#include "platform/ui/Views.h"

namespace Quellora {

// The frame the face intro and retry screens share: the top bar with the back
// control over a full-screen gradient, and a content column centred in the rest,
// at most min(90 % of the width, 400) wide.
struct FaceInfoScreen {
  std::function<void()> onBack;
  double spacing = 12;
  // The column's items for the screen's geometry.
  std::function<std::vector<platform::ui::View>(const platform::ui::GeometryProxy&)> content;

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

// The title and subtitle styles of these screens (kit texts by key).
platform::ui::View faceScreenTitle(const std::string& key);
platform::ui::View faceScreenSubtitle(const std::string& key, int lineLimit);

}  // namespace Quellora
