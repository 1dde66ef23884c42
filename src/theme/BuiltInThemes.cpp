// The built-in themes and the brand builder of EnhancedSDKThemeConfiguration.
#include "quellora/EnhancedSDKThemeConfiguration.h"

namespace Quellora {

// Builds a configuration from a brand's colours, leaving every other section at its defaults. The
// primary and secondary hex strings are copied into the icon colours and the scheme before they
// are moved into the button fields. Moving them earlier would leave the scheme's button colours
// empty. For example, forBrand("Acme", "#112233", "#445566", "#FFFFFF", std::nullopt) gives
// primary, primary icon and primary button all "#112233", with no logo.
EnhancedSDKThemeConfiguration EnhancedSDKThemeConfiguration::forBrand(std::string brandName,
                                                                      std::string primaryColorHex,
                                                                      std::string secondaryColorHex,
                                                                      std::string backgroundColorHex,
                                                                      std::optional<std::string> logoResourceName) {
  SDKIconThemeConfig icons;
  icons.primaryIconColorHex = primaryColorHex;
  icons.secondaryIconColorHex = secondaryColorHex;
  // Designated initialisers must follow the member order of SDKColorScheme; fields not named here
  // keep their defaults.
  SDKColorScheme scheme{.primaryColorHex = primaryColorHex,
                        .secondaryColorHex = secondaryColorHex,
                        .backgroundColorHex = std::move(backgroundColorHex)};
  scheme.primaryButtonColorHex = std::move(primaryColorHex);
  scheme.secondaryButtonColorHex = std::move(secondaryColorHex);
  return {.brandName = std::move(brandName),
          .brandLogo = std::move(logoResourceName),
          .colorScheme = std::move(scheme),
          .iconTheme = std::move(icons)};
}

// A preset that matches the scheme colours of ColorManager::createDefaultQuelloraTheme. It differs
// from it: it sets only three icon colours and two texts, and leaves typography and the secondary
// button colours at their defaults. Changing one does not change the other.
EnhancedSDKThemeConfiguration EnhancedSDKThemeConfiguration::quelloraDefault() {
  SDKColorScheme scheme{.primaryColorHex = "#FFFFFF",
                        .secondaryColorHex = "#F58220",
                        .backgroundColorHex = "#22354D",
                        .surfaceColorHex = "#22354D",
                        .onPrimaryColorHex = "#22354D",
                        .onSecondaryColorHex = "#FFFFFF",
                        .onBackgroundColorHex = "#FFFFFF",
                        .onSurfaceColorHex = "#FFFFFF",
                        .primaryButtonColorHex = "#F58220",
                        .primaryButtonTextColorHex = "#FFFFFF"};
  SDKIconThemeConfig icons;
  icons.primaryIconColorHex = "#F58220";
  icons.secondaryIconColorHex = "#F58220";
  icons.navigationIconColorHex = "#F58220";
  SDKTextContent texts;
  texts.welcomeTitle = "Quellora Verification";
  texts.welcomeSubtitle = "Secure identity verification powered by Quellora";
  // "logo_ios" is only a resource name; nothing here checks that it exists.
  return {.brandName = "Quellora",
          .brandLogo = "logo_ios",
          .colorScheme = std::move(scheme),
          .iconTheme = std::move(icons),
          .textContent = std::move(texts)};
}

// Only four scheme colours are set; all on-colours, buttons, icons and texts come from the type
// defaults.
EnhancedSDKThemeConfiguration EnhancedSDKThemeConfiguration::lightBlue() {
  return {.brandName = "Verify",
          .colorScheme = {.primaryColorHex = "#003DA5",
                          .secondaryColorHex = "#00B4D8",
                          .backgroundColorHex = "#FFFFFF",
                          .surfaceColorHex = "#F5F5F5"}};
}

// Sets light on-background and on-surface text for the dark background; the other on-colours keep
// their defaults.
EnhancedSDKThemeConfiguration EnhancedSDKThemeConfiguration::darkPurple() {
  return {.brandName = "SecureID",
          .colorScheme = {.primaryColorHex = "#6366F1",
                          .secondaryColorHex = "#EC4899",
                          .backgroundColorHex = "#1F2937",
                          .surfaceColorHex = "#374151",
                          .onBackgroundColorHex = "#F9FAFB",
                          .onSurfaceColorHex = "#F9FAFB"}};
}

}  // namespace Quellora
