#pragma once

#include <functional>
#include <memory>

#include "platform/ui/View.h"
#include "screens/auth/IntroLogoSplashViewModel.h"

namespace Quellora {

// A full-screen logo splash that calls onSplashComplete 2.0 s after each
// appearance; leaving the screen first cancels that call.
struct IntroLogoSplashView {
  using ModelFactory = std::function<std::shared_ptr<IntroLogoSplashViewModel>()>;

  IntroLogoSplashView() = default;
  // An empty factory makes a new IntroLogoSplashViewModel.
  IntroLogoSplashView(ModelFactory introLogoSplashViewModel, std::function<void()> onSplashCompleteValue)
      : onSplashComplete(std::move(onSplashCompleteValue)) {
    if (introLogoSplashViewModel) makeModel = std::move(introLogoSplashViewModel);
  }

  // Made once per identity, when the view's state is first made.
  ModelFactory makeModel = [] { return std::make_shared<IntroLogoSplashViewModel>(); };
  std::function<void()> onSplashComplete;

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
