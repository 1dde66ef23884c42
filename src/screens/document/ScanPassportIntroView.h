#pragma once

#include <functional>

#include "platform/ui/View.h"

namespace Quellora {

// Before the passport data page is scanned: animation, title, text, three tips and
// a next button. Each time it comes on screen it resets PhotoID::shared().
struct ScanPassportIntroView {
  std::function<void()> onComplete;
  std::function<void()> onBack;

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
