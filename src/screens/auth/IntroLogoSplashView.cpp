/*
 * Shows the kit's logo over the gradient with the navigation bar hidden. After kSplashSeconds from
 * each appearance it calls onSplashComplete. The timer is tied to the context's lifetime token, so
 * a view that has gone never fires it. The model is created and kept but never read.
 */
#include "screens/auth/IntroLogoSplashView.h"

#include <limits>

#include "components/NavigationBarExtensions.h"
#include "components/RelativeSize.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/Image.h"
#include "platform/ui/Timer.h"
#include "platform/ui/Views.h"
#include "theme/ColorManager.h"

namespace Quellora {
using namespace platform::ui;

namespace {
constexpr double kSplashSeconds = 2.0;
}  // namespace

View IntroLogoSplashView::body(Ctx& ctx) const {
  // Keeps the factory's model alive in view state under this key; the returned pointer is not
  // used.
  ctx.stateObject<IntroLogoSplashViewModel>("introLogoSplashViewModel", makeModel);
  View logo = View(Image::kitAsset("img_frame1").resizable())
                  .frame({.width = viewRelativeWidth(260), .height = getRelativeHeight(230)})
                  .testId("splashLogo")
                  .aspectRatio()
                  .clipped()
                  .padding(edge(Edge::bottom), getRelativeHeight(378.41))
                  .padding(horizontalEdges, viewRelativeWidth(66));
  // The call belongs to this appearance: it is dropped once the view has gone.
  const CancelToken lifetime = ctx.lifetime();
  // Each appearance schedules its own timer, so coming back restarts the full 2-second wait.
  auto onAppear = [lifetime, onSplashComplete = onSplashComplete] {
    Timer::after(
        kSplashSeconds,
        [onSplashComplete] {
          // With no callback set, the timer fires and does nothing.
          if (onSplashComplete) onSplashComplete();
        },
        lifetime);
  };
  // The logo is centred, and the screen stretches without limit before the gradient is laid behind
  // it.
  return hideNavigationBar(ZStack(Alignment::center(), {logo}))
      .onAppear(onAppear)
      .frame(FlexibleFrame{.maxWidth = std::numeric_limits<double>::infinity(),
                           .maxHeight = std::numeric_limits<double>::infinity()})
      .background(View(ColorManager::shared().getGradient()).ignoresSafeArea())
      .ignoresSafeArea();
}

}  // namespace Quellora
