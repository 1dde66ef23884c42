#pragma once

#include <functional>
#include <string>

#include "platform/ui/View.h"

namespace Quellora {

class SDKColorScheme;

// What the chip screens share: the header's back control and its invisible
// counterpart, the header's top padding, the chip animation and the info banner.
platform::ui::View chipBackControl(const std::function<void()>& onBack, const SDKColorScheme& scheme);
platform::ui::View chipBackCounterpart();
// max(top inset + 16, 60).
double chipHeaderTopPadding(double topInset);
// The kit's "scan-rfid" animation, decoded as the screen is made so that its first
// frame shows it (the intro and the scan screen after it show it alike).
platform::ui::View scanAnimation();
// The info banner with `text` (already resolved).
platform::ui::View infoBanner(const std::string& text);

}  // namespace Quellora
