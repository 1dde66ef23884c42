#pragma once

#include <optional>
#include <string>
#include <vector>

#include "quellora/Export.h"
#include "quellora/platform/foundation/FormatArgument.h"

namespace Quellora {

namespace platform::ui {
class Ctx;
class View;
}  // namespace platform::ui

// A text shown by key through LocalizationManager::shared(), redrawn when the
// manager announces a change (a new locale); other changes show at the next redraw.
struct QUELLORA_API SDKLocalizedText {
  SDKLocalizedText(std::string key, std::string fallback, std::vector<platform::FormatArgument> arguments = {});

  std::string key;
  std::string fallback;
  std::vector<platform::FormatArgument> arguments;

  // Without arguments the found text as it stands; with them, formatted by type.
  std::string localizedString() const;
  platform::ui::View body(platform::ui::Ctx& ctx) const;

  static SDKLocalizedText welcomeTitle();
  static SDKLocalizedText welcomeSubtitle();
  static SDKLocalizedText getStartedButton();
  static SDKLocalizedText continueButton();
  static SDKLocalizedText tryAgainButton();
  static SDKLocalizedText cancelButton();
  static SDKLocalizedText successTitle();
  static SDKLocalizedText errorTitle();
  static SDKLocalizedText processingTitle();
};

// The view with its accessibility label or hint looked up by key, once, now.
QUELLORA_API platform::ui::View accessibilityLabel(const platform::ui::View& view, const std::string& localizedKey,
                                                   const std::string& fallback);
QUELLORA_API platform::ui::View accessibilityHint(const platform::ui::View& view, const std::string& localizedKey,
                                                  const std::string& fallback);

// The text of `key` (the key itself as fallback when none is given).
QUELLORA_API std::string sdkLocalized(const std::string& key, const std::optional<std::string>& fallback);
QUELLORA_API std::string sdkLocalized(const std::string& key, const std::optional<std::string>& fallback,
                                      const std::vector<platform::FormatArgument>& arguments);

}  // namespace Quellora
