#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "platform/ui/ScreenHost.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/State.h"
#include "platform/ui/Views.h"
#include "quellora/SDKAnimationConfig.h"
#include "testing/support/TestServices.h"

namespace Quellora {
namespace {

using namespace platform::ui;

using Wrap = std::function<View(const SDKAnimationConfig&, const View&)>;

// A box whose opacity lives in its state, wrapped by one of the config's modifiers.
struct AnimatedBox {
  SDKAnimationConfig config;
  Wrap wrap;
  std::optional<StateHandle<double>>* handle;
  View body(Ctx& ctx) const {
    auto level = ctx.state<double>("level", 0);
    *handle = level;
    return wrap(config, View(Color::red()).frame({.width = 50, .height = 50}).opacity(level.get()).testId("box"));
  }
};

// The box's opacity 0.125 s after its level went from 0 to 1, written plainly
// or inside a one-second linear withAnimation.
double opacityAfterWrite(SDKAnimationConfig config, bool enclosed = false,
                         Wrap wrap = &SDKAnimationConfig::withButtonAnimation) {
  testing::TestServices services;
  std::optional<StateHandle<double>> level;
  ScreenHost host(AnimatedBox{config, wrap, &level});
  if (enclosed) {
    withAnimation(Animation::linear(1.0), [&] { level->set(1); });
  } else {
    level->set(1);  // no withAnimation: only the fresh key animates it
  }
  host.runUntilIdle();
  host.advance(0.125);
  return host.find(byId("box")).one().effectiveOpacity();
}
double opacityAfterPlainWrite(SDKAnimationConfig config) { return opacityAfterWrite(config); }

TEST(SDKAnimationConfig, ButtonAnimationKeyedOnAFreshIdentifierAnimatesEveryUpdate) {
  SDKAnimationConfig linear;
  linear.buttonAnimationCurve = "linear";
  linear.mediumAnimationDuration = 500;
  EXPECT_NEAR(opacityAfterPlainWrite(linear), 0.25, 1e-6);
  SDKAnimationConfig off = linear;
  off.enableButtonAnimations = false;
  EXPECT_EQ(opacityAfterPlainWrite(off), 1);
}

TEST(SDKAnimationConfig, SwitchedOffModifiersKeepAnEnclosingAnimationFromTheirChanges) {
  SDKAnimationConfig on;
  on.defaultAnimationCurve = "linear";
  on.buttonAnimationCurve = "linear";
  on.mediumAnimationDuration = 500;
  SDKAnimationConfig off = on;
  off.enableButtonAnimations = false;
  off.enablePageTransitions = false;
  const std::pair<const char*, Wrap> modifiers[] = {{"button", &SDKAnimationConfig::withButtonAnimation},
                                                    {"page", &SDKAnimationConfig::withPageTransition}};
  for (const auto& [name, wrap] : modifiers) {
    EXPECT_NEAR(opacityAfterWrite(on, true, wrap), 0.25, 1e-6) << name;  // its own animation wins
    EXPECT_EQ(opacityAfterWrite(off, true, wrap), 1) << name;             // no animation here
  }
  const Wrap bare = [](const SDKAnimationConfig&, const View& v) { return v; };
  EXPECT_NEAR(opacityAfterWrite(off, true, bare), 0.125, 1e-6);  // the enclosing animation, unhindered
}

}  // namespace
}  // namespace Quellora
