/*
 * Checks the theme adapters and helpers. `DefaultTheme` without a configuration reports system
 * values and fixed fallbacks. When `DefaultTheme` wraps an `EnhancedSDKThemeConfiguration`, it
 * must agree with `EnhancedTheme` built from that same configuration, including icon lookup.
 * Further tests cover the environment's default theme, `elementAt` bounds, font lookup by constant
 * name and the kit colour constants. The last two tests install a 4 x 4 badge image in a host
 * bundle and check that `ThemedIcon` draws it in a given colour and that `ThemedIconView` sizes
 * and tints it from a theme.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/Bundle.h"
#include "platform/imaging/ImageCodec.h"
#include "platform/imaging/PixelStore.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Image.h"
#include "theme/BrandThemeKey.h"
#include "theme/ColorConstants.h"
#include "quellora/DefaultTheme.h"
#include "quellora/EnhancedTheme.h"
#include "theme/FontScheme.h"
#include "theme/HexColor.h"
#include "theme/ThemedIcon.h"
#include "theme/ThemedIconView.h"
#include "platform/ui/ScreenHost.h"
#include "testing/support/TestServices.h"

namespace Quellora {
namespace {

using platform::ui::ImageSource;

// Describes where an image comes from as text, such as "symbol:…" for a system symbol or
// "hostAsset:…" for a host image.
std::string sourceOf(const platform::ui::Image& image) { return image.content().source.describe(); }

TEST(DefaultTheme, SystemTheme) {
  testing::TestServices services;
  const DefaultTheme theme;
  EXPECT_EQ(theme.enhancedConfiguration(), std::nullopt);
  EXPECT_EQ(theme.cornerRadius(), 12);
  // The component styling uses the same radius, 12, for buttons and cards as `cornerRadius()`
  // does.
  SDKComponentStyling styling;
  styling.buttonCornerRadius = 12;
  styling.cardCornerRadius = 12;
  EXPECT_EQ(theme.componentStyling(), styling);
  const SDKIconThemeConfig icons = theme.iconTheme();
  EXPECT_EQ(icons.iconStyle, "filled");
  EXPECT_EQ(icons.mediumIconSize, 24);
  EXPECT_EQ(icons.primaryIconColorHex, "#000000");  // the label colour
  EXPECT_TRUE(icons.customIcons.empty());
  // Without a configuration, the secondary icon colour is the default-constructed value.
  EXPECT_EQ(icons.secondaryIconColorHex, SDKIconThemeConfig{}.secondaryIconColorHex);
  const SDKColorScheme scheme = theme.colorScheme();
  EXPECT_EQ(scheme.primaryColorHex, "#007AFF");
  EXPECT_EQ(scheme.backgroundColorHex, "#FFFFFF");
  EXPECT_EQ(scheme.tertiaryColorHex, std::nullopt);
  EXPECT_EQ(theme.typography(), SDKTypography{});
  EXPECT_EQ(theme.layoutConfig(), SDKLayoutConfig{});
  EXPECT_EQ(sourceOf(theme.icon(SDKIcon::check())), "symbol:checkmark.circle.fill");

  DefaultTheme edited;
  edited.values.iconStyle = "outlined";
  edited.values.mediumIconSize = 30;
  // A named colour that does not resolve makes the hex text fall back to "#003DA5" instead of
  // failing.
  edited.values.primaryIconColor = platform::ui::Color::named("no such colour");
  EXPECT_EQ(edited.iconTheme().iconStyle, "outlined");
  EXPECT_EQ(edited.iconTheme().mediumIconSize, 30);
  EXPECT_EQ(edited.iconTheme().primaryIconColorHex, "#003DA5");
}

// A host theme whose colours have no components.
class UnresolvedTheme : public DefaultTheme {
 public:
  platform::ui::Color tint() const override { return platform::ui::Color::named("no such tint"); }
  platform::ui::Color background() const override { return platform::ui::Color::named("no such background"); }
};

TEST(DefaultTheme, FallbackTextsForColoursWithoutComponents) {
  testing::TestServices services;
  const UnresolvedTheme theme;
  // Each role has its own fallback when the colour does not resolve: the primary gets "#003DA5"
  // and the background gets "#FFFFFF".
  EXPECT_EQ(theme.colorScheme().primaryColorHex, "#003DA5");
  EXPECT_EQ(theme.colorScheme().backgroundColorHex, "#FFFFFF");
}

TEST(AppTheme, AdaptersOverOneConfigurationAgree) {
  testing::TestServices services;
  EnhancedSDKThemeConfiguration configuration = EnhancedSDKThemeConfiguration::darkPurple();
  // "café" keyed in decomposed form: the lookup compares keys as texts, as equality does.
  configuration.iconTheme.customIcons = {
      {"check", "brand_check"}, {"shield", "brand_shield"}, {"cafe\xCC\x81", "brand_cafe"}};
  // Both adapters are built from the same configuration, so each pair of calls below must agree.
  // `wrapped` hands back the configuration's own parts unchanged.
  const DefaultTheme wrapped(configuration);
  const EnhancedTheme adapter(configuration);
  EXPECT_EQ(wrapped.enhancedConfiguration(), configuration);
  EXPECT_EQ(wrapped.colorScheme(), configuration.colorScheme);
  EXPECT_EQ(wrapped.iconTheme(), configuration.iconTheme);
  EXPECT_EQ(wrapped.componentStyling(), configuration.componentStyling);
  EXPECT_EQ(wrapped.fontBody(), adapter.fontBody());
  EXPECT_EQ(wrapped.fontHeadline(), configuration.typography.getHeadlineMediumFont());
  EXPECT_EQ(wrapped.tint(), adapter.tint());
  EXPECT_EQ(wrapped.background(), colorFromHex("#1F2937"));
  EXPECT_EQ(wrapped.cardBackgroundBottom(), adapter.cardBackgroundBottom());
  EXPECT_EQ(wrapped.primaryTextIconColor(), colorFromHex("#F9FAFB"));
  EXPECT_EQ(adapter.secondaryTextIconColor(), colorFromHex("#F9FAFB"));  // on-surface fallback
  EXPECT_EQ(adapter.accentTextColor(), colorFromHex("#EC4899"));
  EXPECT_EQ(wrapped.placeholderTextColor(), adapter.placeholderTextColor());
  EXPECT_EQ(wrapped.statusProcessingIconColor(), adapter.statusProcessingIconColor());
  EXPECT_EQ(wrapped.cornerRadius(), adapter.cornerRadius());

  // Both adapters are queried through the base type. Keys present in `customIcons` give host
  // assets, and other names give system symbols.
  for (const AppTheme* theme : {static_cast<const AppTheme*>(&wrapped), static_cast<const AppTheme*>(&adapter)}) {
    EXPECT_EQ(sourceOf(theme->icon(SDKIcon::check())), "hostAsset:brand_check");
    EXPECT_EQ(sourceOf(theme->icon(SDKIcon::warning())), "symbol:exclamationmark.triangle.fill");
    EXPECT_EQ(sourceOf(theme->icon(SDKIcon::info())), "symbol:info.circle.fill");
    EXPECT_EQ(sourceOf(theme->icon(SDKIcon::custom("shield"))), "hostAsset:brand_shield");
    // A custom name with no mapping is passed on as the symbol name itself.
    EXPECT_EQ(sourceOf(theme->icon(SDKIcon::custom("camera.fill"))), "symbol:camera.fill");
    // The precomposed spelling finds the decomposed key, so the lookup does not compare bytes.
    EXPECT_EQ(sourceOf(theme->icon(SDKIcon::custom("caf\xC3\xA9"))), "hostAsset:brand_cafe");
  }
  // A brand made from three hex colours carries no logo.
  EXPECT_EQ(EnhancedTheme::forBrand("B", "#111111", "#222222", "#333333").enhancedConfiguration()->brandLogo,
            std::nullopt);
  EXPECT_EQ(EnhancedTheme::lightBlue().enhancedConfiguration(), EnhancedSDKThemeConfiguration::lightBlue());
}

TEST(AppTheme, EnvironmentDefaultAndSafeLookup) {
  platform::ui::EnvironmentValues environment;
  // An environment with nothing set still yields a non-null theme, which behaves like
  // `DefaultTheme`: no configuration and radius 12.
  const auto& theme = environment.get(brandTheme());
  ASSERT_TRUE(theme);
  EXPECT_EQ(theme->enhancedConfiguration(), std::nullopt);
  EXPECT_EQ(theme->cornerRadius(), 12);
  environment.set(brandTheme(), std::shared_ptr<const AppTheme>(std::make_shared<EnhancedTheme>(EnhancedTheme::lightBlue())));
  EXPECT_EQ(environment.get(brandTheme())->enhancedConfiguration()->brandName, "Verify");

  const std::vector<int> three{1, 2, 3};
  // `elementAt` returns an empty optional when the index is out of range. For a size of 3, index 3
  // and index -1 both miss, and any index into an empty vector misses.
  EXPECT_EQ(elementAt(three, 2), 3);
  EXPECT_EQ(elementAt(three, 3), std::nullopt);
  EXPECT_EQ(elementAt(three, -1), std::nullopt);
  EXPECT_EQ(elementAt(std::vector<int>{}, 0), std::nullopt);
}

TEST(FontScheme, BuildersByMemberName) {
  // The lookup matches the exact member name. A family name, a different case or an empty text all
  // fall back to Lato Regular.
  EXPECT_EQ(FontScheme::fontFromConstant("kGothamMedium", 18), FontScheme::kGothamMedium(18));
  EXPECT_EQ(FontScheme::kGothamMedium(18), platform::ui::Font::custom("Gotham-Medium", 18));
  for (const char* other : {"Gotham-Medium", "kgothammedium", ""}) {
    EXPECT_EQ(FontScheme::fontFromConstant(other, 18), FontScheme::kLatoRegular(18)) << other;
  }
  EXPECT_EQ(FontScheme::FontConstant::kPlusJakartaSansMedium, "PlusJakartaSansMedium");
  // A negative size is passed through unchanged rather than clamped.
  EXPECT_EQ(FontScheme::kLatoBold(-4), platform::ui::Font::custom("Lato-Bold", -4));  // handed on as given
}

TEST(ColorConstants, KitColourSetsAndFixedBackgrounds) {
  testing::TestServices services;
  const auto components = [](const platform::ui::Color& color) { return color.components(); };
  for (const auto& color :
       {ColorConstants::WhiteA7007f(), ColorConstants::Gray500(), ColorConstants::LightBlueA20063(), ColorConstants::Gray900(),
        ColorConstants::Bluegray100(), ColorConstants::Bluegray900(), ColorConstants::Gray3007f(), ColorConstants::Yellow900(),
        ColorConstants::Gray917(), ColorConstants::WhiteA70019(), ColorConstants::WhiteA70028(), ColorConstants::WhiteA700(),
        ColorConstants::Indigo80063(), ColorConstants::Bluegray902(), ColorConstants::Bluegray901(),
        ColorConstants::LightGreen900()}) {
    // Every kit colour must resolve to components, and the colour's name is printed when one does
    // not.
    EXPECT_TRUE(components(color).has_value()) << color.name;
  }
  // The icon colour roles share the components of the kit colours they are defined by.
  EXPECT_EQ(components(ColorConstants::PrimaryIconColor()), components(ColorConstants::Yellow900()));
  EXPECT_EQ(components(ColorConstants::SecondaryIconColor()), components(ColorConstants::Bluegray900()));
  EXPECT_EQ(toHex(ColorConstants::ScreenBackgroundColorTop()), "#22354D");
  EXPECT_EQ(toHex(ColorConstants::ScreenBackgroundColorBottom()), "#18202A");
  EXPECT_EQ(ColorConstants::Yellow900().source, platform::ui::ColorSource::kit);
}

class FixedTheme : public DefaultTheme {
 public:
  // Fixes the medium icon size at 24 and the primary icon colour at "#F58220", so the view tests
  // have known values.
  double mediumIconSize() const override { return 24; }
  platform::ui::Color primaryIconColor() const override { return colorFromHex("#F58220"); }
};

// A host bundle holding one opaque black 4 x 4 image, "badge".
void installHostBadge(testing::TestServices& services) {
  const auto png = platform::imaging::ImageCodec::encodePNG(
      platform::imaging::Image(platform::imaging::makeBitmap(cv::Mat(4, 4, CV_8UC4, cv::Scalar(0, 0, 0, 255)))));
  // An `ASSERT` in a helper returns only from the helper, so the calling test carries on.
  ASSERT_TRUE(png);
  // The PNG is written under `home/Assets`, and the main bundle is pointed at `home` with empty
  // info. Lookups of the key "badge" then find this image.
  std::filesystem::create_directories(services.home() / "Assets");
  std::ofstream(services.home() / "Assets" / "badge.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  platform::Services::current().setMainBundle(
      std::make_shared<const platform::Bundle>(services.home(), nlohmann::json::object()));
}

TEST(ThemedIcon, DrawsTheHostImageInItsColour) {
  testing::TestServices services;
  installHostBadge(services);
  using namespace platform::ui;
  // The frame fills the screen and pins the icon to the top-left corner. The x probes 2 and 8 then
  // fall inside and beyond the image's 4-point width.
  ScreenHost host(View(ThemedIcon{"badge", colorFromHex("#00FF00")})
                      .frame(FlexibleFrame{.maxWidth = INFINITY, .maxHeight = INFINITY, .alignment = Alignment::topLeading()}));
  const ColorComponents inside = host.pixel(2, 61);
  // The black image is drawn as a template in the given colour, so an inside pixel reads green
  // with no red.
  EXPECT_NEAR(inside.g, 1, 0.02);
  EXPECT_NEAR(inside.r, 0, 0.02);
  const ColorComponents outside = host.pixel(8, 61);
  EXPECT_NEAR(outside.r, 1, 0.02);  // the white system background
}

TEST(ThemedIconView, SizesFromTheThemeAndTintsOnUpdate) {
  testing::TestServices services;
  installHostBadge(services);
  const auto theme = std::make_shared<const FixedTheme>();
  ThemedIconView view(platform::ui::Rect{{10, 20}, {100, 50}});
  // Neither key finds an image: "missing" is absent, and a relative path is not resolved. The
  // frame keeps its width of 100, but the role and theme are still stored.
  view.setIcon("missing", IconCategory::nfc, theme);
  view.setIcon("../Assets/badge", IconCategory::nfc, theme);  // a key, never a path
  EXPECT_EQ(view.frame.size.width, 100);
  EXPECT_EQ(view.iconCategory(), IconCategory::nfc);
  EXPECT_EQ(view.iconTheme(), theme);
  EXPECT_FALSE(view.tintColor);

  view.setIcon("badge", IconCategory::scan, theme);
  // Once the image is found, the frame keeps its origin and takes the theme's medium size, 24 x
  // 24. The tint is applied only by `updateTheme`.
  EXPECT_EQ(view.frame, (platform::ui::Rect{{10, 20}, {24, 24}}));
  EXPECT_TRUE(view.templateRendering);
  EXPECT_FALSE(view.tintColor);
  view.updateTheme(theme);
  EXPECT_EQ(view.tintColor, colorFromHex("#F58220"));
  EXPECT_EQ(view.intrinsicSize(), (platform::ui::Size{24, 24}));

  // An empty theme is refused with one line each time; the view keeps its theme, role and look.
  ::testing::internal::CaptureStdout();
  // A null theme is refused by `setIcon` and by `updateTheme` alike. Each call prints one line and
  // changes nothing.
  view.setIcon("badge", IconCategory::nfc, nullptr);
  view.updateTheme(nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "⚠️ ThemedIconView: No theme given; keeping the current one\n"
            "⚠️ ThemedIconView: No theme given; keeping the current one\n");
  EXPECT_EQ(view.iconTheme(), theme);
  EXPECT_EQ(view.iconCategory(), IconCategory::scan);
  EXPECT_EQ(view.tintColor, colorFromHex("#F58220"));
}

}  // namespace
}  // namespace Quellora
