#pragma once

#include <functional>

#include "platform/foundation/Clock.h"
#include "platform/ui/View.h"

namespace Quellora {

// A full-screen logo splash: 2.0 s after its state was made (a deadline already
// past ends it at once) it toggles the "displaySplashScreen" user default and
// calls onSplashComplete, once per state.
struct SplashView {
  SplashView();

  std::function<void()> onSplashComplete;

  platform::ui::View body(platform::ui::Ctx& ctx) const;

 private:
  platform::TimePoint createdAt_;  // the state's start when this value makes it
};

}  // namespace Quellora
