/*
 * Builds the small views and values that the document capture and intro screens share. Each
 * function returns a fresh value built from the current platform services, colour scheme or
 * gradient, and none of them keeps state between calls.
 */
#include "screens/document/DocumentScreenParts.h"

#include "components/RelativeSize.h"
#include "platform/Services.h"
#include "platform/device/DeviceInfo.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "theme/ColorManager.h"
#include "theme/FontScheme.h"
#include "theme/HexColor.h"
#include "quellora/SDKColorScheme.h"

namespace Quellora::documentscreen {
using namespace platform::ui;

// The lookup goes through the kit's own bundle, taken from Services::current() on each call, so a
// change of services takes effect on the next call.
std::string kitString(const std::string& key) { return platform::Services::current().kitBundle()->localizedString(key); }

FrameSize screenFrame() {
  const auto screen = platform::Services::current().device()->screenSize;
  return {.width = screen.width, .height = screen.height};
}

// The icon is drawn as a template so the scheme's secondary colour tints it like the text.
View backButton(const SDKColorScheme& scheme, std::function<void()> onBack) {
  return Button(HStack({.spacing = 6},
                       {View(Image::kitAsset("back_button_icon").renderingMode(ImageRenderingMode::template_))
                            .foregroundColor(scheme.secondaryColor()),
                        View(Text(LocalizedKey{"back_button"}))
                            .font(FontScheme::kLatoMedium(getRelativeHeight(16)))
                            .foregroundColor(scheme.secondaryColor())}),
                [onBack] {
                  // An empty onBack is allowed; tapping the button then does nothing.
                  if (onBack) onBack();
                })
      .buttonStyle(ButtonStyle::plain)
      .testId("backButton");
}

// A hidden chevron is drawn in clear rather than left out, so it still takes its space and the
// header does not shift.
View chevron(const SDKColorScheme& scheme, bool visible) {
  return View(Image::symbol("chevron.left"))
      .font(Font::system(20, FontWeight::semibold))
      .foregroundColor(visible ? scheme.secondaryColor() : Color::clear());
}

View tipBorder(View cell) {
  // The border is added as an overlay, so the cell keeps the size of its content.
  return cell.overlay(Rectangle().strokeBorder(colorFromHex(0xA0CAFF), {.lineWidth = 0.4}));
}

// The gradient comes from ColorManager's current state at build time.
View gradientBackdrop() { return View(ColorManager::shared().getGradient()).ignoresSafeArea(); }

}  // namespace Quellora::documentscreen
