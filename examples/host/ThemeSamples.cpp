/*
 * Draws one sample screen per built-in theme and writes each as a PNG, plus an HTML page that
 * shows them together. writeThemeSamples sets each theme on the shared ColorManager before hosting
 * a ThemeSample, because the sample's backdrop comes from the manager's gradient while its texts,
 * icons and buttons come from the theme it carries. The manager's enhanced theme is cleared once
 * all three are written. styledButton gives both buttons the same shape, so they differ only in
 * their fill and text colours.
 */
#include "ThemeSamples.h"

#include <cstdio>
#include <fstream>
#include <limits>
#include <string>

#include "platform/ui/Image.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "theme/ColorManager.h"
#include "theme/StringConstants.h"

namespace QuelloraHost {

using namespace Quellora::platform::ui;
using Quellora::ColorManager;
using Quellora::EnhancedSDKThemeConfiguration;

namespace {
constexpr double infinity = std::numeric_limits<double>::infinity();

View styledButton(const Quellora::SDKComponentStyling& styling, std::string_view title, const Color& fill,
                  const Color& text) {
  // An unbounded maximum width lets the title fill the row it is laid out in, so the rounded
  // background spans the full width instead of only the text.
  const View label = Text::verbatim(std::string(title)).foregroundColor(text).frame(FlexibleFrame{.maxWidth = infinity});
  // The theme's button style is applied first and the rounded fill, using the same styling's
  // corner radius, is placed behind the styled label.
  return styling.applyButtonStyle(label).background(RoundedRectangle(styling.buttonCornerRadius).fill(fill));
}
}  // namespace

View ThemeSample::body(Ctx&) const {
  const auto& scheme = theme.colorScheme;
  const auto& typography = theme.typography;
  const auto& icons = theme.iconTheme;
  // Falls back to the brand name when the theme sets no welcome title.
  const std::string title = theme.textContent.welcomeTitle.value_or(theme.brandName);
  const View iconRow = HStack({.spacing = theme.layoutConfig.smallSpacing},
                              {Image::symbol("checkmark.circle.fill").foregroundColor(icons.successIconColor()),
                               Image::symbol("exclamationmark.triangle.fill").foregroundColor(icons.warningIconColor()),
                               Image::symbol("info.circle.fill").foregroundColor(icons.primaryIconColor())})
                           .font(Font::system(icons.mediumIconSize));
  // The screen padding wraps the whole stack; the Spacer pushes the two buttons to the bottom
  // below the texts and icons.
  const View content = theme.layoutConfig.applyScreenPadding(VStack(
      {.spacing = theme.layoutConfig.componentSpacing},
      {Text::verbatim(title).font(typography.getHeadlineMediumFont()).foregroundColor(scheme.onBackgroundColor()),
       Text::verbatim(std::string(Quellora::StringConstants::kMsgFollow3EasyS))
           .font(typography.getBodyMediumFont())
           .foregroundColor(scheme.onBackgroundColor()),
       iconRow, Spacer(),
       styledButton(theme.componentStyling, Quellora::StringConstants::kLblContinue, scheme.primaryButtonColor(),
                    scheme.primaryButtonTextColor()),
       styledButton(theme.componentStyling, Quellora::StringConstants::kLblGoBack, scheme.secondaryButtonColor(),
                    scheme.secondaryButtonTextColor())}));
  // The backdrop is read from ColorManager, not from `theme`, so body shows this theme's gradient
  // only while the manager holds this theme.
  return ZStack({View(ColorManager::shared().getGradient()).ignoresSafeArea(), content});
}

int writeThemeSamples(const std::filesystem::path& out) {
  std::filesystem::create_directories(out);
  std::string images;
  // The themes are drawn in this fixed order, which is also the order of the figures on the page.
  for (const auto& theme : {EnhancedSDKThemeConfiguration::quelloraDefault(), EnhancedSDKThemeConfiguration::lightBlue(),
                            EnhancedSDKThemeConfiguration::darkPurple()}) {
    // Must come before the host is made and snapshotted, since body reads the manager's gradient
    // when it draws.
    ColorManager::shared().setEnhancedTheme(theme);
    const std::string file = "theme-" + theme.brandName + ".png";
    // Each theme gets its own host, and the snapshot is taken at once, with no tap script or
    // clock.
    ScreenHost host(View(ThemeSample{theme}));
    host.snapshot(out / file);
    std::printf("wrote %s\n", (out / file).c_str());
    // The image source is the bare file name, so index.html finds the pictures in its own folder.
    images += "<figure><img src=\"" + file + "\" width=\"393\"><figcaption>" + theme.brandName + "</figcaption></figure>";
  }
  // Clears the enhanced theme so later drawing in the process does not keep the last sample's
  // theme.
  ColorManager::shared().clearEnhancedTheme();
  std::ofstream(out / "index.html") << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Quellora themes</title>"
                                       "<style>body{display:flex;gap:16px;font-family:sans-serif}</style></head><body>"
                                    << images << "</body></html>\n";
  // Always returns 0; failures while writing come out as exceptions, which the caller turns into
  // status 1.
  return 0;
}

}  // namespace QuelloraHost
