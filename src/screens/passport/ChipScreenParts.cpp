/*
 * Builders for the pieces that the chip intro and retry screens both use: a back chevron button
 * and its clear twin, the header's top padding, the pre-decoded scan animation and the info
 * banner.
 */
#include "screens/passport/ChipScreenParts.h"

#include <algorithm>

#include "components/AnimatedGIFOverlay.h"
#include "components/CustomInfoButton.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "quellora/SDKColorScheme.h"

namespace Quellora {
using namespace platform::ui;

namespace {
View chevron() { return View(Image::symbol("chevron.left")).font(Font::system(20, FontWeight::semibold)); }
}  // namespace

View chipBackControl(const std::function<void()>& onBack, const SDKColorScheme& scheme) {
  return Button(chevron().foregroundColor(scheme.secondaryColor()),
                [onBack] {
                  if (onBack) onBack();
                })
      .buttonStyle(ButtonStyle::plain)
      .testId("backButton");
}

// Same chevron and font as the back control but clear, so it takes up the same space without
// showing.
View chipBackCounterpart() { return chevron().foregroundColor(Color::clear()); }

// Example: a 20-point inset gives max(36, 60) = 60, and a 50-point inset gives 66.
double chipHeaderTopPadding(double topInset) { return std::max(topInset + 16, 60.0); }

View scanAnimation() {
  return View(AnimatedGIFOverlay{.gifName = "scan-rfid", .decodedBeforeShown = true}).testId("scanAnimation");
}

View infoBanner(const std::string& text) { return View(CustomInfoButton(text, false, false, 0)).testId("infoBanner"); }

}  // namespace Quellora
