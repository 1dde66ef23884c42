/*
 * Wraps a localization key, an English fallback and optional format arguments as a value that
 * resolves through the shared LocalizationManager, either as a string or as a view. Named
 * factories give the common SDK texts, and free helpers localize accessibility labels, hints and
 * ad-hoc keys through the same manager.
 */
#include "quellora/SDKLocalizedText.h"

#include "quellora/LocalizationKeys.h"
#include "quellora/LocalizationManager.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/Text.h"

namespace Quellora {

using K = LocalizationKeys;

SDKLocalizedText::SDKLocalizedText(std::string k, std::string f, std::vector<platform::FormatArgument> a)
    : key(std::move(k)), fallback(std::move(f)), arguments(std::move(a)) {}

std::string SDKLocalizedText::localizedString() const {
  auto& manager = LocalizationManager::shared();
  // The overload is chosen by emptiness, so a text built without arguments never takes the
  // formatting call.
  return arguments.empty() ? manager.string(key, fallback) : manager.string(key, fallback, arguments);
}

platform::ui::View SDKLocalizedText::body(platform::ui::Ctx& ctx) const {
  // Observes the shared manager before reading from it, so the view depends on its state; the text
  // is already localized and is shown verbatim, not looked up again.
  ctx.observe(LocalizationManager::shared());
  return platform::ui::Text::verbatim(localizedString());
}

// Each factory pairs a LocalizationKeys constant with the English text handed to the manager as
// the fallback.
SDKLocalizedText SDKLocalizedText::welcomeTitle() { return {std::string(K::welcomeTitle), "Welcome"}; }
SDKLocalizedText SDKLocalizedText::welcomeSubtitle() {
  return {std::string(K::welcomeSubtitle), "Secure identity verification"};
}
SDKLocalizedText SDKLocalizedText::getStartedButton() { return {std::string(K::getStartedButton), "Get Started"}; }
SDKLocalizedText SDKLocalizedText::continueButton() { return {std::string(K::continueButton), "Continue"}; }
SDKLocalizedText SDKLocalizedText::tryAgainButton() { return {std::string(K::tryAgainButton), "Try Again"}; }
SDKLocalizedText SDKLocalizedText::cancelButton() { return {std::string(K::cancelButton), "Cancel"}; }
SDKLocalizedText SDKLocalizedText::successTitle() {
  return {std::string(K::verificationSuccessTitle), "Verification Complete"};
}
SDKLocalizedText SDKLocalizedText::errorTitle() { return {std::string(K::errorTitle), "Error"}; }
SDKLocalizedText SDKLocalizedText::processingTitle() { return {std::string(K::processingTitle), "Processing"}; }

platform::ui::View accessibilityLabel(const platform::ui::View& view, const std::string& localizedKey,
                                      const std::string& fallback) {
  return view.accessibilityLabel(LocalizationManager::shared().string(localizedKey, fallback));
}

platform::ui::View accessibilityHint(const platform::ui::View& view, const std::string& localizedKey,
                                     const std::string& fallback) {
  return view.accessibilityHint(LocalizationManager::shared().string(localizedKey, fallback));
}

std::string sdkLocalized(const std::string& key, const std::optional<std::string>& fallback) {
  // A missing fallback becomes the key itself: sdkLocalized("x.title", std::nullopt) passes
  // "x.title" as both key and fallback.
  return LocalizationManager::shared().string(key, fallback.value_or(key));
}

std::string sdkLocalized(const std::string& key, const std::optional<std::string>& fallback,
                         const std::vector<platform::FormatArgument>& arguments) {
  // Same default for the fallback, with the arguments passed on for formatting.
  return LocalizationManager::shared().string(key, fallback.value_or(key), arguments);
}

}  // namespace Quellora
