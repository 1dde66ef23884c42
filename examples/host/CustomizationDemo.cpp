/*
 * Loads optional theme and SDK configuration JSON files, applies them through ThemeManager, and
 * shows a sample screen drawn in the resulting colour scheme and localized texts.
 * applyCustomization has to succeed first: runCustomizationDemo then reads one pixel of the sample
 * and hands a fresh sample to the shared screen demo runner.
 */
#include "CustomizationDemo.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

#include "quellora/SDKConfiguration.h"
#include "quellora/SDKLocalizedText.h"
#include "quellora/ThemeManager.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "theme/ColorManager.h"

namespace QuelloraHost {

using namespace Quellora::platform::ui;
using Quellora::SDKLocalizedText;

namespace {
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double probeX = 12, probeY = 400;  // left margin, mid-screen: background only

// Throws runtime_error when the file cannot be opened, and the JSON parser throws on malformed
// text; applyCustomization catches both.
nlohmann::json readJSON(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return nlohmann::json::parse(in);
}

// Each channel is clamped to 0..1, scaled to 255 and rounded, so 0.5 gives 128, written 80; the 8
// characters hold '#', six digits and the terminator.
std::string hexOf(const ColorComponents& c) {
  char text[8];
  auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  std::snprintf(text, sizeof text, "#%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b));
  return text;
}

View filledButton(const SDKLocalizedText& title, const Quellora::SDKColorScheme& scheme) {
  // An infinite max width lets the label's frame stretch across the available width before the
  // padding and the rounded fill are added.
  return View(title)
      .foregroundColor(scheme.primaryButtonTextColor())
      .frame(FlexibleFrame{.maxWidth = infinity})
      .padding()
      .background(RoundedRectangle(12).fill(scheme.primaryButtonColor()));
}
}  // namespace

// Both files are decoded before either is applied, so a bad config file leaves an already decoded
// theme unapplied too.
bool applyCustomization(const CustomizationFiles& files) {
  std::optional<Quellora::EnhancedSDKThemeConfiguration> theme;
  std::optional<Quellora::SDKConfiguration> configuration;
  try {
    if (files.theme) theme = Quellora::EnhancedSDKThemeConfiguration::decode(readJSON(*files.theme));
    if (files.config) configuration = Quellora::SDKConfiguration::decode(readJSON(*files.config));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "customization: %s (nothing applied)\n", error.what());
    return false;
  }
  auto& manager = Quellora::ThemeManager::shared();
  if (theme) manager.setTheme(*theme);
  if (configuration) manager.setSDKConfiguration(*configuration);
  return true;
}

View CustomizationSample::body(Ctx& ctx) const {
  // Subscribes this body to the shared colour manager before reading its current scheme.
  ctx.observe(Quellora::ColorManager::shared());
  const auto scheme = Quellora::ColorManager::shared().currentColorScheme.value();
  const View content = VStack({.spacing = 16},
                              {View(SDKLocalizedText::welcomeTitle())
                                   .font(Font::textStyle(TextStyle::largeTitle))
                                   .foregroundColor(scheme.onBackgroundColor()),
                               View(SDKLocalizedText::welcomeSubtitle()).foregroundColor(scheme.onBackgroundColor()),
                               Spacer(), filledButton(SDKLocalizedText::continueButton(), scheme),
                               View(SDKLocalizedText::cancelButton()).foregroundColor(scheme.secondaryColor())})
                           .padding(24);
  // The background fill ignores safe areas and lies under the padded content, so the probe point
  // in the left margin sees only it.
  return ZStack({Rectangle().fill(scheme.backgroundColor()).ignoresSafeArea(), content});
}

int runCustomizationDemo(const CustomizationFiles& files, const ScreenDemoOptions& options) {
  if (!applyCustomization(files)) return 1;
  // A separate host used only to read one pixel; the screen demo gets a sample of its own.
  const ScreenHost probe{View(CustomizationSample{})};
  std::printf("background probe at (%g, %g): %s\n", probeX, probeY, hexOf(probe.pixel(probeX, probeY)).c_str());
  return runScreenDemo(View(CustomizationSample{}), options);
}

}  // namespace QuelloraHost
