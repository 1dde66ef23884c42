/*
 * Builds the capture screen for both sides of a state ID card from one shared builder. The sides
 * differ only in the preview's padding and offset, the outline asset, the hint key and the corner
 * marks, which only the front can show. DocumentReaderView reports a valid capture through the
 * isProcessingComplete binding; the onChange handler then sets showSuccessFlash, and the next
 * build returns the success view. When the success view finishes, it clears the flash and calls
 * onComplete. The processing flag is reset whenever the screen appears or disappears, so a return
 * to the screen starts a fresh capture.
 */
#include "screens/document/ScanIDFrontView.h"

#include "components/CustomDocumentOverlay.h"
#include "components/CustomInfoButton.h"
#include "components/DocumentCaptureSuccessView.h"
#include "components/RelativeSize.h"
#include "documents/PhotoID.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/Image.h"
#include "platform/ui/Views.h"
#include "screens/document/DocumentReaderView.h"
#include "screens/document/DocumentScreenParts.h"
#include "theme/ColorManager.h"
#include "quellora/SDKColorScheme.h"

namespace Quellora {
using namespace platform::ui;
namespace parts = documentscreen;
using Side = DocumentReaderView::DocumentSide;

namespace {
// The state keys are the same for both sides, so each screen keeps its own flags only through its
// own place in the view tree.
View captureScreen(Ctx& ctx, Side side, bool cornerMarks, const std::function<void()>& onComplete,
                   const std::function<void()>& onBack) {
  const bool front = side == Side::front;
  auto showSuccessFlash = ctx.state<bool>("showSuccessFlash", false);
  auto isProcessingComplete = ctx.state<bool>("isProcessingComplete", false);
  auto instructionText = ctx.state<std::string>("instructionText", "");
  // While the flash is on, the success view replaces the whole screen, preview included.
  if (showSuccessFlash.get()) {
    return DocumentCaptureSuccessView{[showSuccessFlash, onComplete]() mutable {
                                        showSuccessFlash.set(false);
                                        if (onComplete) onComplete();
                                      },
                                      front ? "front" : "back"};
  }
  const auto scheme = ColorManager::shared().getCurrentScheme();
  View preview = View(DocumentReaderView{.instructionText = instructionText.binding(),
                                         .isProcessingComplete = isProcessingComplete.binding(),
                                         .documentSide = side})
                     .testId("documentPreview");
  // The back side's preview gets 60 points of top padding and is moved up by 45 points, so it sits
  // 15 points lower than the unpadded front.
  preview = front ? preview.padding(0) : preview.padding(EdgeInsets{60, 0, 0, 0}).offset(0, -45);
  std::vector<View> layers{preview};
  // The corner marks come from PhotoID::shared()'s overlay and are shown only when the caller asks
  // for them.
  if (cornerMarks) layers.push_back(CustomDocumentOverlay{PhotoID::shared().overlay()});
  // The outline is drawn at 309×483 with 40% opacity, inside a frame of relative size 325×275 that
  // is moved 30 points to the right.
  layers.push_back(VStack({Image::kitAsset(front ? "state_id_front_overlay" : "state_id_back_overlay")
                               .resizable()
                               .frame({.width = 309, .height = 483})
                               .opacity(0.4)
                               .testId("cardOutline")})
                       .frame({.width = viewRelativeWidth(325), .height = getRelativeHeight(275)})
                       .offset(30, 0));
  // The hint banner is moved 160 points down and turned 90 degrees, to match the card held
  // sideways.
  layers.push_back(VStack({View(CustomInfoButton(parts::kitString(front ? "document_front_bullet" : "document_back_bullet"), true))})
                       .testId("hintBanner")
                       .offset(0, 160)
                       .rotationEffect(90));
  View header = HStack({parts::backButton(scheme, onBack), Spacer()})
                    .padding(horizontalEdges, viewRelativeWidth(20))
                    .padding(edge(Edge::top), getRelativeHeight(16))
                    .padding(edge(Edge::bottom), getRelativeHeight(24));
  View column = VStack({.spacing = 0}, {header, Spacer(), ZStack(std::move(layers)).testId("captureArea"), Spacer()})
                    .frame(parts::screenFrame())
                    .background(parts::gradientBackdrop())
                    .onAppear([isProcessingComplete, showSuccessFlash]() mutable {
                      isProcessingComplete.set(false);
                      showSuccessFlash.set(false);
                    })
                    .onChange<bool>(isProcessingComplete.get(),
                                    [showSuccessFlash](const bool&, const bool& now) mutable {
                                      // Only a change to true shows the flash; going back to false
                                      // leaves it as it is.
                                      if (now) showSuccessFlash.set(true);
                                    })
                    .onDisappear([isProcessingComplete]() mutable { isProcessingComplete.set(false); });
  return NavigationStack(column);
}
}  // namespace

View ScanIDFrontView::body(Ctx& ctx) const {
  // The corner marks follow the stored "displayImageOverlays" setting, which is off by default.
  const bool marks = ctx.appStorage<bool>("displayImageOverlays", false).get();
  return captureScreen(ctx, Side::front, marks, onComplete, onBack);
}

View ScanIDBackView::body(Ctx& ctx) const { return captureScreen(ctx, Side::back, false, onComplete, onBack); }

}  // namespace Quellora
