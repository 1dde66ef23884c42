#pragma once

#include <filesystem>

#include "platform/ui/Ctx.h"
#include "platform/ui/View.h"
#include "quellora/EnhancedSDKThemeConfiguration.h"

namespace QuelloraHost {

// A sample screen drawn with one theme: the colour manager's gradient, the
// theme's fonts and colours, a styled primary and secondary button and icons.
struct ThemeSample {
  Quellora::EnhancedSDKThemeConfiguration theme;
  Quellora::platform::ui::View body(Quellora::platform::ui::Ctx& ctx) const;
};

// Writes the sample under each of the three built-in themes as one PNG
// (theme-<brand>.png) and an index.html showing them side by side. Returns 0.
int writeThemeSamples(const std::filesystem::path& out);

}  // namespace QuelloraHost
