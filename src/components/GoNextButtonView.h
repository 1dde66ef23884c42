#pragma once

#include <functional>
#include <string>

#include "platform/ui/View.h"

namespace Quellora {

// The kit's wide action button: the label verbatim in title2 bold on the scheme's
// primary (or secondary) pair; gray fill and no taps when disabled.
struct GoNextButtonView {
  std::string buttonLabel;
  bool isDisabled = false;
  double topPadding = 50;
  bool isSecondary = false;
  std::function<void()> action;

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
