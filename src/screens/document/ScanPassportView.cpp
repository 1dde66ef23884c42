/*
 * Builds the passport data-page camera screen from flags kept in the context state, switching
 * between two looks. While showSuccessFlash is false it shows the reader preview, the optional
 * corner marks, the faint outline, the rotated hint banner and a header with a back chevron. Once
 * the flag is set it shows the capture success view instead. PassportReaderView writes
 * isProcessingComplete through its binding, the onChange handler turns a true value into a sound
 * and the flash, and the success view's callback clears the flash and then calls onComplete.
 */
#include "screens/document/ScanPassportView.h"

#include <algorithm>

#include "components/CustomDocumentOverlay.h"
#include "components/CustomInfoButton.h"
#include "components/DocumentCaptureSuccessView.h"
#include "components/RelativeSize.h"
#include "documents/Passport.h"
#include "platform/Services.h"
#include "platform/device/SystemSounds.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "screens/document/DocumentScreenParts.h"
#include "screens/document/PassportReaderView.h"
#include "theme/ColorManager.h"
#include "quellora/SDKColorScheme.h"

namespace Quellora {
using namespace platform::ui;
namespace parts = documentscreen;

View ScanPassportView::body(Ctx& ctx) const {
  // Read from app storage under "displayImageOverlays" with a default of false, so the corner-mark
  // layer is added only when that stored flag is true.
  const bool cornerMarks = ctx.appStorage<bool>("displayImageOverlays", false).get();
  auto isProcessingComplete = ctx.state<bool>("isProcessingComplete", false);
  auto showSuccessFlash = ctx.state<bool>("showSuccessFlash", false);
  auto hintText = ctx.state<std::string>("hintText", "");
  auto instructionText = ctx.state<std::string>("instructionText", "");
  // The callback is copied into a local so the closure holds the function by value rather than the
  // view.
  const auto done = onComplete;
  // While the flash is showing, the body returns here, so the camera layers below are not built at
  // all.
  if (showSuccessFlash.get()) {
    return DocumentCaptureSuccessView{[showSuccessFlash, done]() mutable {
                                        // The flag is cleared before done runs, so if the screen
                                        // is shown again the camera is built and not the flash.
                                        showSuccessFlash.set(false);
                                        if (done) done();
                                      },
                                      "passport"};
  }
  const auto scheme = ColorManager::shared().getCurrentScheme();
  // The ZStack draws layers back to front: the preview first, then the corner marks if enabled,
  // the outline at 40% opacity, and the banner on top.
  std::vector<View> layers{View(PassportReaderView{.hintText = hintText.binding(),
                                                   .instructionText = instructionText.binding(),
                                                   .isProcessingComplete = isProcessingComplete.binding()})
                               .testId("passportPreview")
                               .padding(edge(Edge::top), getRelativeHeight(60))
                               .offset(0, -getRelativeHeight(45))};
  if (cornerMarks) layers.push_back(CustomDocumentOverlay{Passport::shared().overlay()});
  layers.push_back(VStack({Image::kitAsset("passport_overlay")
                               .resizable()
                               .frame({.width = viewRelativeWidth(351), .height = getRelativeHeight(510)})
                               .opacity(0.4)
                               .testId("passportOutline")})
                       .padding(edge(Edge::trailing), viewRelativeWidth(-60)));
  // The banner is rotated 90 degrees and moved 180 relative-height units down, so it reads along
  // the side of the upright passport outline.
  layers.push_back(VStack({View(CustomInfoButton(parts::kitString("passport_image_bullet"), true))})
                       .testId("hintBanner")
                       .offset(0, getRelativeHeight(180))
                       .rotationEffect(90));
  const auto back = onBack;
  // The GeometryReader is there so the header's top padding can follow the safe-area inset: it is
  // inset + 16 but never under 60, so an inset of 47 gives 63 and an inset of 20 gives 60.
  View header = GeometryReader([scheme, back](const GeometryProxy& proxy) {
    return VStack({.spacing = 0},
                  {HStack({Button(parts::chevron(scheme), [back] {
                             if (back) back();
                           }).testId("backButton"),
                           Spacer(),
                           View(Text(LocalizedKey{"passport_intro_viewTitle"}))
                               .font(Font::system(18, FontWeight::semibold))
                               .foregroundColor(scheme.secondaryColor())
                               .multilineTextAlignment(TextAlignment::center),
                           Spacer(), parts::chevron(scheme, false)})
                       .testId("passportHeader")
                       .padding(horizontalEdges, 20)
                       .padding(edge(Edge::top), std::max(proxy.safeAreaInsets.top + 16, 60.0))
                       .padding(edge(Edge::bottom), 12)
                       .background(Color::clear()),
                   Spacer()});
  });
  View camera = ZStack(std::move(layers))
                    .frame(parts::screenFrame())
                    .background(parts::gradientBackdrop())
                    .overlay(header, Alignment::top())
                    .onAppear([isProcessingComplete, showSuccessFlash]() mutable {
                      // Each appearance starts clean: neither flag is left from an earlier visit,
                      // and the passport NFC retry count goes back to its start.
                      isProcessingComplete.set(false);
                      showSuccessFlash.set(false);
                      Passport::shared().resetNFCRetryCount();
                    })
                    .onChange<bool>(isProcessingComplete.get(),
                                    [showSuccessFlash](const bool&, const bool& now) mutable {
                                      // Only a change to true acts; the resets to false from
                                      // onAppear and onDisappear also reach this handler and
                                      // return here.
                                      if (!now) return;
                                      // The sound plays before the flag is set, so it is heard as
                                      // the success view replaces the camera.
                                      platform::Services::current().systemSounds()->play(1108);
                                      showSuccessFlash.set(true);
                                    })
                    .onDisappear([isProcessingComplete]() mutable { isProcessingComplete.set(false); });
  return NavigationStack(camera);
}

}  // namespace Quellora
