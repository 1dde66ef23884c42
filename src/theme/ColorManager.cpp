/*
 * Keeps the process-wide colour scheme in a singleton made on first use. The constructor and
 * resetForTesting both start with createDefaultQuelloraTheme held as the enhanced theme and the
 * flag on. setEnhancedTheme replaces the held theme and publishes its scheme; clearEnhancedTheme
 * drops it and publishes the default scheme. Mutations and gradient reads take the recursive
 * mutex, while getCurrentScheme reads the published value directly. getGradient is built on
 * getGradientColors.
 */
#include "theme/ColorManager.h"

#include "platform/foundation/Console.h"

namespace Quellora {

using platform::ui::Color;

// The function-local static is initialised once, and the language makes that first initialisation
// thread-safe.
ColorManager& ColorManager::shared() {
  static ColorManager manager;
  return manager;
}

// The default theme is built twice, once for the published scheme and once for the held copy, and
// the two are equal. The flag starts true even though no caller has set a theme.
ColorManager::ColorManager()
    : currentColorScheme(createDefaultQuelloraTheme().colorScheme, *this),
      isUsingEnhancedTheme(true, *this),
      enhancedTheme_(createDefaultQuelloraTheme()) {
  platform::print("🎨 ColorManager initialized with default theme");
}

EnhancedSDKThemeConfiguration ColorManager::createDefaultQuelloraTheme() {
  SDKTypography typography;
  typography.titleWeight = "semibold";
  SDKIconThemeConfig icons;
  // Writes through pointers so that one literal covers all eighteen icon colours. A field left out
  // of this list keeps its type default rather than the orange.
  for (std::string* hex :
       {&icons.primaryIconColorHex, &icons.secondaryIconColorHex, &icons.accentIconColorHex,
        &icons.navigationIconColorHex, &icons.actionIconColorHex, &icons.instructionIconColorHex,
        &icons.warningIconColorHex, &icons.errorIconColorHex, &icons.successIconColorHex, &icons.documentIconColorHex,
        &icons.cameraIconColorHex, &icons.scanIconColorHex, &icons.biometricIconColorHex, &icons.securityIconColorHex,
        &icons.nfcIconColorHex, &icons.statusActiveIconColorHex, &icons.statusInactiveIconColorHex,
        &icons.statusProcessingIconColorHex}) {
    *hex = "#F58220";
  }
  // Set after the loop and outside the list, so disabled icons stay grey.
  icons.disabledIconColorHex = "#ADB5BD";
  SDKTextContent texts;
  texts.welcomeTitle = "Quellora Verification";
  texts.welcomeSubtitle = "Secure identity verification powered by Quellora";
  texts.documentScanTitle = "Scan Your ID";
  texts.passportScanTitle = "Scan Your Passport";
  texts.faceScanTitle = "Face Verification";
  texts.processingTitle = "Processing";
  texts.verificationSuccessTitle = "Verification Complete";
  return {.brandName = "Quellora",
          .typography = std::move(typography),
          .colorScheme = {.primaryColorHex = "#FFFFFF",
                          .secondaryColorHex = "#F58220",
                          .backgroundColorHex = "#22354D",
                          .surfaceColorHex = "#22354D",
                          .onPrimaryColorHex = "#22354D",
                          .onSecondaryColorHex = "#FFFFFF",
                          .onBackgroundColorHex = "#FFFFFF",
                          .onSurfaceColorHex = "#FFFFFF",
                          .primaryButtonColorHex = "#F58220",
                          .primaryButtonTextColorHex = "#FFFFFF",
                          .secondaryButtonColorHex = "#F58220",
                          .secondaryButtonTextColorHex = "#FFFFFF"},
          .iconTheme = std::move(icons),
          .textContent = std::move(texts)};
}

// The lock is held across storing and both publishes, so getGradientColors never sees the new flag
// with the old held theme. The mutex is recursive, so a call back into the manager on the same
// thread meanwhile does not deadlock.
void ColorManager::setEnhancedTheme(const EnhancedSDKThemeConfiguration& configuration) {
  std::lock_guard lock(mutex_);
  enhancedTheme_ = configuration;
  isUsingEnhancedTheme.set(true);
  currentColorScheme.set(configuration.colorScheme);
  platform::print("🎨 ColorManager: Enhanced theme applied: " + configuration.brandName);
  platform::print("   Background: " + configuration.colorScheme.backgroundColorHex);
  platform::print("   Primary: " + configuration.colorScheme.primaryColorHex);
  platform::print("   Secondary: " + configuration.colorScheme.secondaryColorHex);
}

// With enhancedTheme_ empty, getGradientColors falls back to the published default scheme.
void ColorManager::clearEnhancedTheme() {
  std::lock_guard lock(mutex_);
  enhancedTheme_.reset();
  isUsingEnhancedTheme.set(false);
  currentColorScheme.set(createDefaultQuelloraTheme().colorScheme);
  platform::print("🎨 ColorManager: Reverted to default theme");
}

// Returns a copy; it is empty only after clearEnhancedTheme.
std::optional<EnhancedSDKThemeConfiguration> ColorManager::getCurrentEnhancedTheme() const {
  std::lock_guard lock(mutex_);
  return enhancedTheme_;
}

// Takes no lock; the published value is read as it is.
SDKColorScheme ColorManager::getCurrentScheme() const { return currentColorScheme.value(); }

// With the flag on and a theme held, the held scheme is used. After clearEnhancedTheme, the
// published default is used, whose background is "#22354D".
std::array<Color, 2> ColorManager::getGradientColors() const {
  std::lock_guard lock(mutex_);
  const SDKColorScheme scheme =
      isUsingEnhancedTheme.value() && enhancedTheme_ ? enhancedTheme_->colorScheme : currentColorScheme.value();
  return {scheme.backgroundColor(), scheme.surfaceVariantColor()};
}

platform::ui::LinearGradient ColorManager::getGradient() const {
  const auto colors = getGradientColors();
  // Stops at 0 and 1 on a line from unit point (0,0) to (1,1).
  return {{{colors[0], 0}, {colors[1], 1}}, {0, 0}, {1, 1}};
}

// Goes through shared(), so the manager is created if it does not exist yet. The new values are
// still published to observers; only the print is skipped.
void ColorManager::resetForTesting() {
  ColorManager& manager = shared();
  std::lock_guard lock(manager.mutex_);
  const EnhancedSDKThemeConfiguration initial = createDefaultQuelloraTheme();
  manager.currentColorScheme.set(initial.colorScheme);
  manager.isUsingEnhancedTheme.set(true);
  manager.enhancedTheme_ = initial;
}

}  // namespace Quellora
