/*
 * Keeps the 27 values a theme cannot derive in one public record, `values`, and answers each of
 * those requirements straight from it, so a write to a field shows at the next read with no other
 * step. Fonts, tint, destructive, background, corner radius and icons are defined with the class.
 * The six sub-record methods are not overridden, so AppTheme's versions read
 * enhancedConfiguration(), which hands back configuration_ by value. A theme made with a
 * configuration keeps following it for sub-records, while edits to `values` leave the
 * configuration unchanged.
 */
#pragma once

#include "quellora/AppTheme.h"
#include "quellora/Export.h"

namespace Quellora {

// A theme of system colours and fonts; made from a configuration it copies the
// configuration's colours once and consults it for fonts, tint, background,
// corner radius, custom icons and sub-records. Its 27 stored values can be
// written through `values`.
class QUELLORA_API DefaultTheme : public AppTheme {
 public:
  // Plain data with no checks: each field backs the like-named override below. Only mediumIconSize
  // has a default in this record (24); the colours and iconStyle start from their types' default
  // construction unless a constructor sets them.
  struct Values {
    platform::ui::Color cardBackgroundTop;
    platform::ui::Color cardBackgroundBottom;
    std::string iconStyle;
    double mediumIconSize = 24;
    platform::ui::Color primaryIconColor;
    platform::ui::Color secondaryIconColor;
    platform::ui::Color accentIconColor;
    platform::ui::Color disabledIconColor;
    platform::ui::Color navigationIconColor;
    platform::ui::Color actionIconColor;
    platform::ui::Color primaryTextIconColor;
    platform::ui::Color secondaryTextIconColor;
    platform::ui::Color accentTextColor;
    platform::ui::Color placeholderTextColor;
    platform::ui::Color instructionIconColor;
    platform::ui::Color warningIconColor;
    platform::ui::Color errorIconColor;
    platform::ui::Color successIconColor;
    platform::ui::Color documentIconColor;
    platform::ui::Color cameraIconColor;
    platform::ui::Color scanIconColor;
    platform::ui::Color biometricIconColor;
    platform::ui::Color securityIconColor;
    platform::ui::Color nfcIconColor;
    platform::ui::Color statusActiveIconColor;
    platform::ui::Color statusInactiveIconColor;
    platform::ui::Color statusProcessingIconColor;
  };

  DefaultTheme();
  // Takes the configuration by value. Nothing here replaces configuration_ afterwards, so it holds
  // for the theme's whole life.
  explicit DefaultTheme(EnhancedSDKThemeConfiguration enhancedConfiguration);

  // Public and writable: the overrides read it on every call, so changing a field restyles every
  // later read but never touches configuration_.
  Values values;

  // Returns a copy. AppTheme's sub-record methods consult this result, and they fall back to
  // records built from the basic values only when it is empty.
  std::optional<EnhancedSDKThemeConfiguration> enhancedConfiguration() const override { return configuration_; }
  platform::ui::Font fontBody() const override;
  platform::ui::Font fontHeadline() const override;
  platform::ui::Font fontCaption() const override;
  platform::ui::Color tint() const override;
  platform::ui::Color destructive() const override;
  platform::ui::Color background() const override;
  platform::ui::Color cardBackgroundTop() const override { return values.cardBackgroundTop; }
  platform::ui::Color cardBackgroundBottom() const override { return values.cardBackgroundBottom; }
  platform::ui::Image icon(const SDKIcon& name) const override;
  double cornerRadius() const override;
  std::string iconStyle() const override { return values.iconStyle; }
  double mediumIconSize() const override { return values.mediumIconSize; }
  platform::ui::Color primaryIconColor() const override { return values.primaryIconColor; }
  platform::ui::Color secondaryIconColor() const override { return values.secondaryIconColor; }
  platform::ui::Color accentIconColor() const override { return values.accentIconColor; }
  platform::ui::Color disabledIconColor() const override { return values.disabledIconColor; }
  platform::ui::Color navigationIconColor() const override { return values.navigationIconColor; }
  platform::ui::Color actionIconColor() const override { return values.actionIconColor; }
  platform::ui::Color primaryTextIconColor() const override { return values.primaryTextIconColor; }
  platform::ui::Color secondaryTextIconColor() const override { return values.secondaryTextIconColor; }
  platform::ui::Color accentTextColor() const override { return values.accentTextColor; }
  platform::ui::Color placeholderTextColor() const override { return values.placeholderTextColor; }
  platform::ui::Color instructionIconColor() const override { return values.instructionIconColor; }
  platform::ui::Color warningIconColor() const override { return values.warningIconColor; }
  platform::ui::Color errorIconColor() const override { return values.errorIconColor; }
  platform::ui::Color successIconColor() const override { return values.successIconColor; }
  platform::ui::Color documentIconColor() const override { return values.documentIconColor; }
  platform::ui::Color cameraIconColor() const override { return values.cameraIconColor; }
  platform::ui::Color scanIconColor() const override { return values.scanIconColor; }
  platform::ui::Color biometricIconColor() const override { return values.biometricIconColor; }
  platform::ui::Color securityIconColor() const override { return values.securityIconColor; }
  platform::ui::Color nfcIconColor() const override { return values.nfcIconColor; }
  platform::ui::Color statusActiveIconColor() const override { return values.statusActiveIconColor; }
  platform::ui::Color statusInactiveIconColor() const override { return values.statusInactiveIconColor; }
  platform::ui::Color statusProcessingIconColor() const override { return values.statusProcessingIconColor; }

 private:
  // Set only by construction; it is the one source for enhancedConfiguration().
  std::optional<EnhancedSDKThemeConfiguration> configuration_;
};

}  // namespace Quellora
