/*
 * Answers every theme requirement by reading one stored configuration at call time, with no cached
 * or editable values. Sub-records and icon-role colours come straight from the matching
 * configuration record. Fonts come from the typography's medium body, medium headline and caption
 * getters, while text roles and card backgrounds are mapped onto colour-scheme roles. All six
 * sub-record methods are overridden and enhancedConfiguration() always holds a value, so
 * AppTheme's fallbacks for a missing configuration are never used here. The preset factories wrap
 * the configuration presets, which are built afresh at each call.
 */
#pragma once

#include "quellora/AppTheme.h"
#include "quellora/Export.h"

namespace Quellora {

// A read-only theme over one configuration: every requirement is computed from
// it at each read.
class QUELLORA_API EnhancedTheme : public AppTheme {
 public:
  // Moves the configuration in. There is no setter, so it stays fixed for the theme's life and a
  // new look needs a new theme.
  explicit EnhancedTheme(EnhancedSDKThemeConfiguration configuration) : configuration_(std::move(configuration)) {}
  // Over the brand builder's configuration (no logo).
  static EnhancedTheme forBrand(std::string brandName, std::string primaryColorHex, std::string secondaryColorHex,
                                std::string backgroundColorHex);
  // Each call builds a fresh configuration and a new theme, so two results share no state.
  static EnhancedTheme quelloraDefault() { return EnhancedTheme(EnhancedSDKThemeConfiguration::quelloraDefault()); }
  static EnhancedTheme lightBlue() { return EnhancedTheme(EnhancedSDKThemeConfiguration::lightBlue()); }
  static EnhancedTheme darkPurple() { return EnhancedTheme(EnhancedSDKThemeConfiguration::darkPurple()); }

  // Always present and returned as a copy; the icon lookup through resolveIcon uses it to prefer
  // the configuration's custom icons over the kit's symbols.
  std::optional<EnhancedSDKThemeConfiguration> enhancedConfiguration() const override { return configuration_; }
  // Each sub-record is returned by value, so editing the result does not change the theme.
  SDKTypography typography() const override { return configuration_.typography; }
  SDKColorScheme colorScheme() const override { return configuration_.colorScheme; }
  SDKIconThemeConfig iconTheme() const override { return configuration_.iconTheme; }
  SDKComponentStyling componentStyling() const override { return configuration_.componentStyling; }
  SDKLayoutConfig layoutConfig() const override { return configuration_.layoutConfig; }
  SDKAnimationConfig animationConfig() const override { return configuration_.animationConfig; }
  // The medium body and headline styles are the ones chosen, so changing those styles in the
  // typography changes every screen that reads these fonts.
  platform::ui::Font fontBody() const override { return configuration_.typography.getBodyMediumFont(); }
  platform::ui::Font fontHeadline() const override { return configuration_.typography.getHeadlineMediumFont(); }
  platform::ui::Font fontCaption() const override { return configuration_.typography.getCaptionFont(); }
  platform::ui::Color tint() const override { return configuration_.colorScheme.primaryColor(); }
  platform::ui::Color destructive() const override { return configuration_.colorScheme.errorColor(); }
  platform::ui::Color background() const override { return configuration_.colorScheme.backgroundColor(); }
  // Cards use two surface roles: surfaceColor for the top and surfaceVariantColor for the bottom.
  platform::ui::Color cardBackgroundTop() const override { return configuration_.colorScheme.surfaceColor(); }
  platform::ui::Color cardBackgroundBottom() const override { return configuration_.colorScheme.surfaceVariantColor(); }
  platform::ui::Image icon(const SDKIcon& name) const override;
  // Reports only the card radius from componentStyling. Any other radius there is seen only
  // through componentStyling().
  double cornerRadius() const override { return configuration_.componentStyling.cardCornerRadius; }
  std::string iconStyle() const override { return configuration_.iconTheme.iconStyle; }
  double mediumIconSize() const override { return configuration_.iconTheme.mediumIconSize; }
  platform::ui::Color primaryIconColor() const override { return configuration_.iconTheme.primaryIconColor(); }
  platform::ui::Color secondaryIconColor() const override { return configuration_.iconTheme.secondaryIconColor(); }
  platform::ui::Color accentIconColor() const override { return configuration_.iconTheme.accentIconColor(); }
  platform::ui::Color disabledIconColor() const override { return configuration_.iconTheme.disabledIconColor(); }
  platform::ui::Color navigationIconColor() const override { return configuration_.iconTheme.navigationIconColor(); }
  platform::ui::Color actionIconColor() const override { return configuration_.iconTheme.actionIconColor(); }
  // Text roles come from the colour scheme, not the icon theme: primary text follows onBackground,
  // secondary text onSurfaceVariant, and accent text the secondary colour.
  platform::ui::Color primaryTextIconColor() const override { return configuration_.colorScheme.onBackgroundColor(); }
  platform::ui::Color secondaryTextIconColor() const override { return configuration_.colorScheme.onSurfaceVariantColor(); }
  platform::ui::Color accentTextColor() const override { return configuration_.colorScheme.secondaryColor(); }
  // Placeholder text shares the disabled icon colour, so changing that one colour changes both
  // roles.
  platform::ui::Color placeholderTextColor() const override { return configuration_.iconTheme.disabledIconColor(); }
  platform::ui::Color instructionIconColor() const override { return configuration_.iconTheme.instructionIconColor(); }
  platform::ui::Color warningIconColor() const override { return configuration_.iconTheme.warningIconColor(); }
  platform::ui::Color errorIconColor() const override { return configuration_.iconTheme.errorIconColor(); }
  platform::ui::Color successIconColor() const override { return configuration_.iconTheme.successIconColor(); }
  platform::ui::Color documentIconColor() const override { return configuration_.iconTheme.documentIconColor(); }
  platform::ui::Color cameraIconColor() const override { return configuration_.iconTheme.cameraIconColor(); }
  platform::ui::Color scanIconColor() const override { return configuration_.iconTheme.scanIconColor(); }
  platform::ui::Color biometricIconColor() const override { return configuration_.iconTheme.biometricIconColor(); }
  platform::ui::Color securityIconColor() const override { return configuration_.iconTheme.securityIconColor(); }
  platform::ui::Color nfcIconColor() const override { return configuration_.iconTheme.nfcIconColor(); }
  platform::ui::Color statusActiveIconColor() const override { return configuration_.iconTheme.statusActiveIconColor(); }
  platform::ui::Color statusInactiveIconColor() const override { return configuration_.iconTheme.statusInactiveIconColor(); }
  platform::ui::Color statusProcessingIconColor() const override { return configuration_.iconTheme.statusProcessingIconColor(); }

 private:
  // Never reassigned after construction and read by every accessor, so a copy of the theme carries
  // the whole configuration.
  EnhancedSDKThemeConfiguration configuration_;
};

}  // namespace Quellora
