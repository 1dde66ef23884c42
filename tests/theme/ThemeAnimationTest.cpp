#include <gtest/gtest.h>

#include <optional>

#include "platform/ui/ScreenHost.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/State.h"
#include "platform/ui/Views.h"
#include "theme/SDKAnimationConfig.h"
#include "testing/support/TestServices.h"

namespace Quellora {
namespace {

using namespace platform::ui;

// A box whose opacity lives in its state, wrapped in the button animation.
struct AnimatedBox {
  SDKAnimationConfig config;
  std::optional<StateHandle<double>>* handle;
  View body(Ctx& ctx) const {
    auto level = ctx.state<double>("level", 0);
    *handle = level;
    return config.withButtonAnimation(View(Color::red()).frame({.width = 50, .height = 50}).opacity(level.get()).testId("box"));
  }
};

double opacityAfterPlainWrite(SDKAnimationConfig config) {
  testing::TestServices services;
  std::optional<StateHandle<double>> level;
  ScreenHost host(AnimatedBox{config, &level});
  level->set(1);  // no withAnimation: only the fresh key animates it
  host.runUntilIdle();
  host.advance(0.125);
  return host.find(byId("box")).one().effectiveOpacity();
}

TEST(SDKAnimationConfig, ButtonAnimationKeyedOnAFreshIdentifierAnimatesEveryUpdate) {
  SDKAnimationConfig linear;
  linear.buttonAnimationCurve = "linear";
  linear.mediumAnimationDuration = 500;
  EXPECT_NEAR(opacityAfterPlainWrite(linear), 0.25, 1e-6);
  SDKAnimationConfig off = linear;
  off.enableButtonAnimations = false;
  EXPECT_EQ(opacityAfterPlainWrite(off), 1);
}

}  // namespace
}  // namespace Quellora
