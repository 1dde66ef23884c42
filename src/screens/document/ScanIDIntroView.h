#pragma once

#include <functional>

#include "platform/ui/View.h"

namespace Quellora {

// Before the front of a state ID is captured: animation, title, text, four tips and
// a next button. Each time it comes on screen it resets Passport::shared().
struct ScanIDIntroView {
  std::function<void()> onComplete;
  std::function<void()> onBack;

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

// Before the back is captured: the same page with its own animation and texts.
struct ScanIDBackIntroView {
  std::function<void()> onComplete;
  std::function<void()> onBack;

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
