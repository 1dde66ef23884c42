/*
 * Shows a full-screen logo splash and ends it two seconds after the "dateTime" state was first
 * made, then reports completion through the isActive state's change.
 */
#include "screens/auth/SplashView.h"

#include <chrono>
#include <limits>

#include "platform/Services.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/Image.h"
#include "platform/ui/Views.h"
#include "theme/ColorManager.h"

namespace Quellora {
using namespace platform::ui;

namespace {
constexpr auto kSplashTime = std::chrono::seconds(2);
}  // namespace

SplashView::SplashView() : createdAt_(platform::Services::current().clock()->now()) {}

View SplashView::body(Ctx& ctx) const {
  auto isActive = ctx.state<bool>("isActive", false);
  // The state keeps the first createdAt_, so later SplashView values made at a later clock time
  // don't move the deadline.
  const platform::TimePoint dateTime = ctx.state<platform::TimePoint>("dateTime", createdAt_).get();
  auto displaySplashScreen = ctx.appStorage<bool>("displaySplashScreen", true);
  const LinearGradient gradient = ColorManager::shared().getGradient();

  auto content = GeometryReader([gradient](const GeometryProxy& proxy) {
    // The logo takes 1/1.4 of the reader's width and 1/1.3 of its height, so 390 x 844 gives about
    // 279 x 649.
    View logo = View(Image::kitAsset("logo").resizable())
                    .aspectRatio()
                    .clipped()
                    .padding(horizontalEdges)
                    .frame({.width = proxy.size.width / 1.4, .height = proxy.size.height / 1.3})
                    .testId("splashLogo");
    return VStack({}, {ZStack(Alignment::top(), {View(gradient), logo}), Spacer()});
  });
  auto isActiveBinding = isActive.binding();
  return View(content)
      .frame(FlexibleFrame{.maxWidth = std::numeric_limits<double>::infinity(),
                           .maxHeight = std::numeric_limits<double>::infinity()})
      .background(View(gradient).ignoresSafeArea())
      .ignoresSafeArea()
      .onAppear([dateTime, displaySplashScreen, isActiveBinding] {
        auto end = [displaySplashScreen, isActiveBinding] {
          // Toggles the stored flag rather than setting it, then sets isActive, whose change runs
          // onSplashComplete.
          displaySplashScreen.set(!displaySplashScreen.get());
          isActiveBinding.set(true);
        };
        auto& services = platform::Services::current();
        // If the state was made at 0 s and the view appears at 0.5 s, it waits 1.5 s; appearing at
        // 3 s gives a negative delay and ends on the next main turn.
        const auto delay = dateTime + kSplashTime - services.clock()->now();
        if (delay <= platform::Duration::zero()) {
          services.mainQueue()->async(end);  // a deadline already past
        } else {
          services.mainQueue()->asyncAfter(delay, end);
        }
      })
      .onChange<bool>(isActive.get(), [onSplashComplete = onSplashComplete](const bool&, const bool& now) {
        // Runs only when isActive changes to true.
        if (now && onSplashComplete) onSplashComplete();
      });
}

}  // namespace Quellora
