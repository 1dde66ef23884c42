#pragma once

#include <functional>
#include <string>

#include "platform/ui/View.h"

namespace Quellora {
class SDKColorScheme;

// What the document screens share.
namespace documentscreen {

// The text of a key in the kit's string table (current locale); the key when absent.
std::string kitString(const std::string& key);
// The screen bounds, as a frame.
platform::ui::FrameSize screenFrame();
// The back icon and the "back_button" text in the scheme's secondary colour.
platform::ui::View backButton(const SDKColorScheme& scheme, std::function<void()> onBack);
// A chevron in the scheme's secondary colour (or clear, as a placeholder).
platform::ui::View chevron(const SDKColorScheme& scheme, bool visible = true);
// The border of a tip row: 0.4 points of #A0CAFF.
platform::ui::View tipBorder(platform::ui::View cell);
// The pale backdrop of the screens, under the safe areas.
platform::ui::View gradientBackdrop();

}  // namespace documentscreen
}  // namespace Quellora
