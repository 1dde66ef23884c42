/*
 * Lays out the top bar of the face screens: a plain back button with icon and label in the
 * secondary colour, followed by the caller's trailing views. With no trailing views a spacer is
 * added so the button stays at the leading edge. Otherwise the trailing views decide the layout,
 * as FaceScanView's spacer, title and spacer do to centre its title.
 */
#include "screens/face/FaceScreenTopBar.h"

#include <algorithm>

#include "components/RelativeSize.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "theme/ColorManager.h"
#include "theme/FontScheme.h"
#include "quellora/SDKColorScheme.h"

namespace Quellora {
using namespace platform::ui;

View FaceScreenTopBar::body(Ctx&) const {
  const auto scheme = ColorManager::shared().getCurrentScheme();
  View label = HStack({.spacing = 6},
                      {View(Image::kitAsset("back_button_icon").renderingMode(ImageRenderingMode::template_))
                           .foregroundColor(scheme.secondaryColor()),
                       Text(LocalizedKey{"back_button"})
                           .font(FontScheme::kLatoMedium(getRelativeHeight(16)))
                           .foregroundColor(scheme.secondaryColor())});
  // The plain button style keeps the label's own colours instead of the platform's tint.
  std::vector<View> row{Button(label, [onBack = onBack] { if (onBack) onBack(); })
                            .buttonStyle(ButtonStyle::plain)
                            .testId("backButton")};
  // The spacer is added only when trailing is empty; a caller passing trailing views must include
  // its own spacers to push anything right.
  if (trailing.empty()) row.push_back(Spacer());
  row.insert(row.end(), trailing.begin(), trailing.end());
  // The top padding is topInset + 16 but at least 60: an inset of 59 gives 75, and an inset of 0
  // gives 60.
  return HStack(row)
      .padding(horizontalEdges, horizontalPadding)
      .padding(edge(Edge::top), std::max(topInset + 16, 60.0))
      .padding(edge(Edge::bottom), bottomPadding);
}

}  // namespace Quellora
