/*
 * Implements a theme with two modes. The constructor with no arguments fills the values from
 * system colours and leaves configuration_ empty. The configuration constructor keeps the
 * configuration and derives every value from its colour scheme and icon settings. Each accessor
 * tests configuration_ at call time: when it is present, fonts, tint, destructive, background and
 * corner radius come from it. When it is absent, they come from system text styles, system colours
 * and the fixed radius 12. icon hands the optional configuration to resolveIcon in both modes.
 */
#include "quellora/DefaultTheme.h"

#include "platform/ui/Image.h"

namespace Quellora {

using platform::ui::Color;
using platform::ui::Font;
using platform::ui::TextStyle;

// System colours are looked up by name. accent and blue are both "systemBlue", so accent and
// navigation colours match in this mode.
DefaultTheme::DefaultTheme() {
  const Color primary = Color::system("label");
  const Color secondary = Color::system("secondaryLabel");
  const Color accent = Color::system("systemBlue");
  const Color gray = Color::system("systemGray");
  const Color blue = Color::system("systemBlue");
  const Color orange = Color::system("systemOrange");
  const Color green = Color::system("systemGreen");
  // The card runs from the secondary system background at the top to the system background at the
  // bottom. The medium icon size is fixed at 24.
  values = {.cardBackgroundTop = Color::system("secondarySystemBackground"),
            .cardBackgroundBottom = Color::system("systemBackground"),
            .iconStyle = "filled",
            .mediumIconSize = 24,
            .primaryIconColor = primary,
            .secondaryIconColor = secondary,
            .accentIconColor = accent,
            .disabledIconColor = gray,
            .navigationIconColor = blue,
            .actionIconColor = blue,
            .primaryTextIconColor = primary,
            .secondaryTextIconColor = secondary,
            .accentTextColor = accent,
            .placeholderTextColor = gray,
            .instructionIconColor = orange,
            .warningIconColor = orange,
            .errorIconColor = Color::system("systemRed"),
            .successIconColor = green,
            .documentIconColor = blue,
            .cameraIconColor = blue,
            .scanIconColor = Color::system("systemPurple"),
            .biometricIconColor = green,
            .securityIconColor = blue,
            .nfcIconColor = Color::system("systemTeal"),
            .statusActiveIconColor = green,
            .statusInactiveIconColor = gray,
            .statusProcessingIconColor = orange};
}

// configuration_ is initialised before the body, so the references below point into the held copy
// and not into the moved-from argument.
DefaultTheme::DefaultTheme(EnhancedSDKThemeConfiguration enhancedConfiguration)
    : configuration_(std::move(enhancedConfiguration)) {
  const SDKColorScheme& scheme = configuration_->colorScheme;
  const SDKIconThemeConfig& icons = configuration_->iconTheme;
  // Text colours come from the scheme, not the icons. Primary text uses onBackground, secondary
  // text uses onSurfaceVariant and accent text uses the secondary colour. Placeholder text reuses
  // the disabled icon colour.
  values = {.cardBackgroundTop = scheme.surfaceColor(),
            .cardBackgroundBottom = scheme.surfaceVariantColor(),
            .iconStyle = icons.iconStyle,
            .mediumIconSize = icons.mediumIconSize,
            .primaryIconColor = icons.primaryIconColor(),
            .secondaryIconColor = icons.secondaryIconColor(),
            .accentIconColor = icons.accentIconColor(),
            .disabledIconColor = icons.disabledIconColor(),
            .navigationIconColor = icons.navigationIconColor(),
            .actionIconColor = icons.actionIconColor(),
            .primaryTextIconColor = scheme.onBackgroundColor(),
            .secondaryTextIconColor = scheme.onSurfaceVariantColor(),
            .accentTextColor = scheme.secondaryColor(),
            .placeholderTextColor = icons.disabledIconColor(),
            .instructionIconColor = icons.instructionIconColor(),
            .warningIconColor = icons.warningIconColor(),
            .errorIconColor = icons.errorIconColor(),
            .successIconColor = icons.successIconColor(),
            .documentIconColor = icons.documentIconColor(),
            .cameraIconColor = icons.cameraIconColor(),
            .scanIconColor = icons.scanIconColor(),
            .biometricIconColor = icons.biometricIconColor(),
            .securityIconColor = icons.securityIconColor(),
            .nfcIconColor = icons.nfcIconColor(),
            .statusActiveIconColor = icons.statusActiveIconColor(),
            .statusInactiveIconColor = icons.statusInactiveIconColor(),
            .statusProcessingIconColor = icons.statusProcessingIconColor()};
}

// Each font, colour and radius accessor repeats this test. A theme made without a configuration
// never consults the typography.
Font DefaultTheme::fontBody() const {
  return configuration_ ? configuration_->typography.getBodyMediumFont() : Font::textStyle(TextStyle::body);
}
Font DefaultTheme::fontHeadline() const {
  return configuration_ ? configuration_->typography.getHeadlineMediumFont() : Font::textStyle(TextStyle::headline);
}
Font DefaultTheme::fontCaption() const {
  return configuration_ ? configuration_->typography.getCaptionFont() : Font::textStyle(TextStyle::caption);
}
Color DefaultTheme::tint() const {
  return configuration_ ? configuration_->colorScheme.primaryColor() : Color::system("systemBlue");
}
Color DefaultTheme::destructive() const {
  return configuration_ ? configuration_->colorScheme.errorColor() : Color::system("systemRed");
}
Color DefaultTheme::background() const {
  return configuration_ ? configuration_->colorScheme.backgroundColor() : Color::system("systemBackground");
}
double DefaultTheme::cornerRadius() const {
  // 12 is the radius used when no configuration is held.
  return configuration_ ? configuration_->componentStyling.cardCornerRadius : 12;
}

// Passes configuration_ even when it is empty; resolveIcon decides what an empty one means.
platform::ui::Image DefaultTheme::icon(const SDKIcon& name) const { return resolveIcon(name, configuration_); }

}  // namespace Quellora
