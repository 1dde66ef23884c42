#pragma once

#include <filesystem>
#include <optional>

#include "ScreenDemo.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/View.h"

namespace QuelloraHost {

struct CustomizationFiles {
  std::optional<std::filesystem::path> theme;   // an EnhancedSDKThemeConfiguration document
  std::optional<std::filesystem::path> config;  // an SDKConfiguration document
};

// Reads both documents first, then hands them to ThemeManager: nothing is applied
// when either does not read or decode. Returns false (after saying why) then.
bool applyCustomization(const CustomizationFiles& files);

// The demo's own screen in the colour manager's scheme, its texts shown with
// SDKLocalizedText (so text overrides show here, not on the kit's screens).
struct CustomizationSample {
  Quellora::platform::ui::View body(Quellora::platform::ui::Ctx& ctx) const;
};

// Applies the files, prints the colour drawn at a background point of the
// sample, then hosts the sample as the screen demo does. 0, or 1 on failure.
int runCustomizationDemo(const CustomizationFiles& files, const ScreenDemoOptions& options);

}  // namespace QuelloraHost
