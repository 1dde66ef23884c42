/*
 * Plays the capture-success flash. Five animated state values drive the green backdrop, the white
 * disc, the checkmark and the texts. An appear handler starts one timed sequence on the main
 * queue. A per-identity FlashRun records that the sequence has started and holds the token that
 * wraps each delayed step; disappearing cancels that token.
 */
#include "components/DocumentCaptureSuccessView.h"

#include <chrono>
#include <memory>

#include "platform/Services.h"
#include "platform/device/SystemSounds.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/Animation.h"
#include "platform/ui/CancelToken.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"

namespace Quellora {
using namespace platform::ui;

namespace {
const Color systemGreen = Color::rgb(0.204, 0.780, 0.349);
constexpr uint32_t successSound = 1108;

// One flash's scheduled steps; cancelled when the view leaves.
struct FlashRun {
  // Set on the first appear, so a later appear of the same view neither replays the sound nor
  // schedules the steps again.
  bool started = false;
  CancelToken token;
};

// Converts fractional seconds to the platform duration, truncating to its precision.
platform::Duration seconds(double value) {
  return std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(value));
}
}  // namespace

std::string DocumentCaptureSuccessView::sideLine(const std::string& documentType) {
  // Matching is exact and case-sensitive; any other value, empty included, gets the passport line.
  if (documentType == "front") return "Front captured successfully";
  if (documentType == "back") return "Back captured successfully";
  return "Passport captured successfully";
}

View DocumentCaptureSuccessView::body(Ctx& ctx) const {
  // Starting values: the backdrop and content are invisible, the disc is at 30 % size and the
  // checkmark is at zero size.
  auto backgroundOpacity = ctx.state<double>("backgroundOpacity", 0);
  auto scale = ctx.state<double>("scale", 0.3);
  auto opacity = ctx.state<double>("opacity", 0);
  auto checkmarkScale = ctx.state<double>("checkmarkScale", 0);
  auto checkmarkOpacity = ctx.state<double>("checkmarkOpacity", 0);
  auto run = ctx.stateObject<FlashRun>("run", [] { return std::make_shared<FlashRun>(); });

  // Captures copies of the state handles, run and onComplete, so the delayed steps still work
  // after this body value is gone.
  auto appear = [=, onComplete = onComplete] {
    if (run->started) return;
    run->started = true;
    auto& services = platform::Services::current();
    services.systemSounds()->play(successSound);
    withAnimation(Animation::easeOut(0.2), [&] { backgroundOpacity.set(1); });
    withAnimation(Animation::spring(0.6, 0.8), [&] {
      scale.set(1);
      opacity.set(1);
    });
    auto queue = services.mainQueue();
    // The checkmark step fires 0.3 s after appear and is wrapped by the token's guard, like every
    // delayed step here.
    queue->asyncAfter(seconds(0.3), run->token.guard([=] {
      withAnimation(Animation::spring(0.4, 0.6), [&] {
        checkmarkScale.set(1);
        checkmarkOpacity.set(1);
      });
    }));
    // At 1.5 s everything fades over 0.3 s and the disc shrinks to 0.8; the nested step is
    // scheduled from inside, so it fires at 1.5 + 0.3 = 1.8 s after appear.
    queue->asyncAfter(seconds(1.5), run->token.guard([=] {
      withAnimation(Animation::easeIn(0.3), [&] {
        backgroundOpacity.set(0);
        opacity.set(0);
        checkmarkOpacity.set(0);
        scale.set(0.8);
      });
      queue->asyncAfter(seconds(0.3), run->token.guard([=] {
        // Cancelling before the callback turns any other guarded step into a no-op, so onComplete
        // runs at most once.
        run->token.cancel();  // at most once
        if (onComplete) onComplete();
      }));
    }));
  };

  // The disc and both texts share the scale and opacity states, so they grow and fade together.
  View disc = Circle().fill(Color::white()).frame({.width = 120, .height = 120}).scaleEffect(scale.get()).opacity(
      opacity.get());
  View checkmark = View(Image::symbol("checkmark"))
                       .font(Font::system(60, FontWeight::bold))
                       .foregroundColor(systemGreen)
                       .scaleEffect(checkmarkScale.get())
                       .opacity(checkmarkOpacity.get())
                       .testId("checkmark");
  View texts = VStack({.spacing = 12},
                      {View(Text(LocalizedKey{"Success!", BundleKind::host}))
                           .font(Font::textStyle(TextStyle::largeTitle))
                           .fontWeight(FontWeight::bold)
                           .foregroundColor(Color::white())
                           .scaleEffect(scale.get())
                           .opacity(opacity.get()),
                       View(Text(LocalizedKey{sideLine(documentType), BundleKind::host}))
                           .font(Font::textStyle(TextStyle::title2))
                           .foregroundColor(Color::white().opacity(0.9))
                           .scaleEffect(scale.get())
                           .opacity(opacity.get())});
  // The backdrop ignores the safe areas and fades on its own state, separately from the content
  // above it.
  return ZStack({View(Rectangle().fill(systemGreen.opacity(0.95))).ignoresSafeArea().opacity(backgroundOpacity.get())
                     .testId("successBackground"),
                 VStack({.spacing = 30}, {ZStack({disc.testId("successDisc"), checkmark}), texts})})
      .onAppear(appear)
      .onDisappear([run] { run->token.cancel(); })
      .testId("DocumentCaptureSuccessView");
}

}  // namespace Quellora
