/*
 * Builds the recapture prompt from the reason's title, message and action text. The two user
 * callbacks are wrapped in closures that log before calling them. The content is centred between
 * zero-height spacers inside a geometry reader that fills the available area over the colour
 * manager's gradient. The navigation back button is hidden.
 */
#include "components/DocumentRecaptureNotificationView.h"

#include <limits>
#include <string>

#include "components/RelativeSize.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "quellora/LogManager.h"
#include "theme/ColorManager.h"
#include "theme/FontScheme.h"
#include "quellora/SDKColorScheme.h"

namespace Quellora {
using namespace platform::ui;

namespace {
// The source tag attached to every log line from this screen.
constexpr std::string_view source = "DocumentRecaptureNotificationView";
}

View DocumentRecaptureNotificationView::body(Ctx&) const {
  const auto scheme = ColorManager::shared().getCurrentScheme();
  // The texts are copied into owned strings so that the closures below keep their own copies.
  const std::string title(recaptureType.title());
  const std::string actionText(recaptureType.actionText());
  // The tap is logged even when no callback is set; the callback runs only if one is present, and
  // the cancel closure below does the same.
  auto recapture = [actionText, onRecapture = onRecapture] {
    logInfo("User tapped recapture button: " + actionText, source);
    if (onRecapture) onRecapture();
  };
  auto cancel = [onCancel = onCancel] {
    logInfo("User tapped cancel button", source);
    if (onCancel) onCancel();
  };
  // The action button stretches to the full width at 59 scaled points high; the cancel button uses
  // the kit's localized label at a fixed 44-point height.
  View content = VStack(
      {.spacing = 24},
      {View(Image::symbol("exclamationmark.triangle.fill"))
           .font(Font::system(60))
           .foregroundColor(scheme.errorColor())
           .padding(edge(Edge::bottom), 8),
       Text::verbatim(title)
           .font(FontScheme::kLatoBold(getRelativeHeight(24)))
           .fontWeight(FontWeight::bold)
           .foregroundColor(scheme.onBackgroundColor())
           .multilineTextAlignment(TextAlignment::center)
           .padding(horizontalEdges, 32),
       Text::verbatim(std::string(recaptureType.message()))
           .font(FontScheme::kLatoRegular(getRelativeHeight(16)))
           .foregroundColor(scheme.onBackgroundColor().opacity(0.8))
           .multilineTextAlignment(TextAlignment::center)
           .lineSpacing(4)
           .padding(horizontalEdges, 32),
       Button(HStack({.spacing = 12},
                     {View(Image::symbol("camera.fill")).font(Font::system(18)),
                      Text::verbatim(actionText).font(FontScheme::kLatoSemiBold(getRelativeHeight(16)))})
                  .foregroundColor(scheme.primaryButtonTextColor())
                  .frame(FlexibleFrame{.maxWidth = std::numeric_limits<double>::infinity()})
                  .frame({.height = getRelativeHeight(59)})
                  .background(View(scheme.primaryButtonColor()))
                  .cornerRadius(12.58)
                  .shadow(Color::black().opacity(0.1), 4, 0, 2),
              recapture)
           .padding(horizontalEdges, 32)
           .padding(edge(Edge::top), 16)
           .testId("recaptureButton"),
       Button(View(Text(LocalizedKey{"cancel_button"}))
                  .font(FontScheme::kLatoMedium(getRelativeHeight(16)))
                  .foregroundColor(scheme.secondaryColor())
                  .frame({.height = 44}),
              cancel)
           .padding(edge(Edge::top), 8)
           .testId("cancelButton")});
  // The proxy size pins the stack to the reader's full area. The gradient is read from the shared
  // colour manager when the reader builds, not from the scheme captured above. Appearance is
  // logged with the title.
  return GeometryReader([content](const GeometryProxy& proxy) {
           return VStack({.spacing = 0}, {Spacer(0), content, Spacer(0)})
               .frame({.width = proxy.size.width, .height = proxy.size.height})
               .background(View(ColorManager::shared().getGradient()).ignoresSafeArea());
         })
      .navigationBarBackButtonHidden(true)
      .onAppear([title] { logInfo("Document recapture screen appeared: " + title, source); })
      .testId("DocumentRecaptureNotificationView");
}

}  // namespace Quellora
