/*
 * Builds the face scan screen around LivenessView, which writes the instruction, hint, completion
 * flag and scene through bindings kept in the context state. A TimerSlot held as a state object
 * carries the retry timer. It is started on appear, cancelled on disappear, and cancelled through
 * the callback handed to LivenessView. When the timer fires and the capture is not complete,
 * onRetry runs; a change of the completion flag to true calls onComplete. The capture area is
 * fixed to the screen size, and the top bar is laid over it.
 */
#include "screens/face/FaceScanView.h"

#include <limits>

#include "components/CustomInfoButton.h"
#include "components/RelativeSize.h"
#include "platform/Services.h"
#include "platform/device/DeviceInfo.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/Text.h"
#include "platform/ui/TimerSlot.h"
#include "platform/ui/Views.h"
#include "quellora/LogManager.h"
#include "screens/face/FaceScreenTopBar.h"
#include "screens/face/GlowBorder.h"
#include "screens/face/LivenessView.h"
#include "theme/ColorConstants.h"
#include "theme/ColorManager.h"
#include "theme/FontScheme.h"
#include "quellora/SDKColorScheme.h"
#include "theme/StringConstants.h"

namespace Quellora {
using namespace platform::ui;

View FaceScanView::body(Ctx& ctx) const {
  // The pending retry timer of the current appearance.
  auto retryTask = ctx.stateObject<TimerSlot>("retryTask", [] { return std::make_shared<TimerSlot>(); });
  // The instruction starts as the take-a-selfie text, and LivenessView replaces it through the
  // binding as the scan progresses.
  auto instructionText = ctx.state<std::string>("instructionText", std::string(StringConstants::kLblTakeASelfie));
  auto hintText = ctx.state<std::string>("hintText", "");
  auto isProcessingComplete = ctx.state<bool>("isProcessingComplete", false);
  // No scene exists until LivenessView supplies one through the binding.
  auto scene = ctx.state<LivenessScene>("scene", nullptr);
  const auto scheme = ColorManager::shared().getCurrentScheme();
  const double inf = std::numeric_limits<double>::infinity();
  const auto screen = platform::Services::current().device()->screenSize;

  // The last argument lets LivenessView cancel the pending retry itself, which is how the timer
  // stops once the capture is done.
  View liveness = View(LivenessView{instructionText.binding(), hintText.binding(), isProcessingComplete.binding(),
                                    scene.binding(), [retryTask] { retryTask->cancel(); }})
                      .ignoresSafeArea()
                      .clipShape(Circle())
                      .frame(FlexibleFrame{.maxWidth = inf, .maxHeight = getRelativeHeight(600)});
  // A scale factor of 0.01 lets long instructions shrink almost without limit instead of being
  // truncated inside the circle.
  View instruction = View(glowBorder(Text::verbatim(instructionText.get())
                                         .font(Font::textStyle(TextStyle::title2))
                                         .fontWeight(FontWeight::medium),
                                     ColorConstants::Bluegray900().opacity(0.8), 10))
                         .foregroundColor(Color::system("systemOrange"))
                         .multilineTextAlignment(TextAlignment::center)
                         .minimumScaleFactor(0.01)
                         .padding(edge(Edge::top), getRelativeHeight(260))
                         .testId("faceScanInstruction");
  // Both sides use the relative width, so the circle stays square whatever the screen's height.
  View circle = ZStack({liveness, instruction}).frame({.width = viewRelativeWidth(362), .height = viewRelativeWidth(362)});
  const std::string bullet =
      platform::Services::current().kitBundle()->localizedString("faceScan_ScanView_Bullet", "Localizable", ctx[env::locale]);
  View banner = View(CustomInfoButton(bullet, false)).testId("faceScanBanner");
  View column = VStack({.spacing = 20}, {circle, banner});
  View captureArea = VStack({.spacing = 0}, {Spacer(), column, Spacer()})
                         .padding(horizontalEdges, viewRelativeWidth(15))
                         // Exactly the screen's bounds: the padded circle is wider than the screen, and a
                         // frame that grew with it pushed the top bar off to the left.
                         .frame({.width = screen.width, .height = screen.height})
                         .background(View(ColorManager::shared().getGradient()).ignoresSafeArea());
  View title = Text(LocalizedKey{"face_scan_title"})
                   .font(FontScheme::kLatoBold(getRelativeHeight(18)))
                   .foregroundColor(scheme.onBackgroundColor())
                   .lineLimit(1)
                   .minimumScaleFactor(0.7);

  // The closure captures the retry slot, the completion flag, the callback and the context's
  // lifetime, which is handed to start along with the 30 s delay.
  auto onAppear = [retryTask, isProcessingComplete, onRetry = onRetry, guard = ctx.lifetime()] {
    retryTask->start(
        retryDelay,
        [isProcessingComplete, onRetry] {
          // The completion flag is read again when the timer fires, so a capture that finished
          // without cancelling the timer still does not trigger a retry.
          if (isProcessingComplete.get()) return;
          logDebug("Face scan retry - over 30 seconds", "FaceScanView");
          if (onRetry) onRetry();
        },
        guard);
  };
  // Only a change to true calls onComplete; a change back to false does nothing.
  auto onChange = [onComplete = onComplete](const bool&, const bool& now) {
    if (now && onComplete) onComplete();
  };
  // The current value is read here and captured, so onChange compares the flag from one body
  // evaluation to the next.
  const bool complete = isProcessingComplete.get();
  return NavigationStack(GeometryReader([captureArea, title, onAppear, onChange, complete, retryTask,
                                          onBack = onBack](const GeometryProxy& g) -> View {
           View topBar = VStack({.spacing = 0}, {FaceScreenTopBar{onBack, g.safeAreaInsets.top, {Spacer(), title, Spacer()}},
                                                 Spacer()});
           // The top-aligned ZStack lays the top bar over the full-screen capture area, so the bar
           // takes no space away from the circle.
           return ZStack(Alignment::top(), {captureArea, topBar})
               .frame({.width = g.size.width, .height = g.size.height, .alignment = Alignment::top()})
               .onAppear(onAppear)
               .onChange<bool>(complete, onChange)
               .onDisappear([retryTask] { retryTask->cancel(); });
         }))
      .navigationBarHidden(true)
      .ignoresSafeArea()
      .testId("FaceScanView");
}

}  // namespace Quellora
