/*
 * Resolves user-facing texts for keys through one process-wide LocalizationManager. string()
 * tries, in order: a runtime override, the host app's main bundle, the built-in English table, the
 * SDK resource bundle, the caller's fallback, and finally the key itself. The three-argument
 * overload then fills in format arguments. Overrides, default strings and the logging flag live
 * behind mutex_, while the locale and language code are held in separate settable values. log()
 * locks mutex_ itself, so every method copies what it needs inside a locked block and prints only
 * after that block ends.
 */
#include "quellora/LocalizationManager.h"

#include "quellora/LocalizationKeys.h"
#include "customization/SDKResourceBundle.h"
#include "platform/Services.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/StringFormatter.h"
#include "platform/log/OSLog.h"

namespace Quellora {

namespace {
// Guards `instance` for both shared() and resetForTesting().
std::mutex instanceMutex;
std::unique_ptr<LocalizationManager> instance;

// A strings-table hit counts only when it differs from the key.
std::optional<std::string> tableHit(const platform::Bundle& bundle, const std::string& key) {
  auto text = bundle.findLocalizedString(key);
  // A lookup that echoes the key back counts as a miss, so the search moves on to the next source.
  if (text && *text != key) return text;
  return std::nullopt;
}
}  // namespace

// The instance is created on first use. A returned reference stays valid only until
// resetForTesting() destroys that instance and replaces it.
LocalizationManager& LocalizationManager::shared() {
  std::lock_guard lock(instanceMutex);
  if (!instance) instance.reset(new LocalizationManager());
  return *instance;
}

void LocalizationManager::resetForTesting() {
  std::lock_guard lock(instanceMutex);
  // The replacement starts over from the current system locale, with no overrides and the default
  // logging setting.
  instance.reset(new LocalizationManager());
}

LocalizationManager::LocalizationManager() {
  // The locale is captured once here; only setLocale() changes it afterwards.
  const platform::Locale locale = platform::Locale::current();
  currentLocale.set(locale);
  currentLanguageCode.set(locale.languageCode());
  loadDefaultStrings();
}

void LocalizationManager::loadDefaultStrings() {
  using K = LocalizationKeys;
  static const std::pair<std::string_view, const char*> english[] = {
      {K::welcomeTitle, "Welcome"},
      {K::welcomeSubtitle, "Secure identity verification"},
      {K::getStartedButton, "Get Started"},
      {K::documentSelectionTitle, "Select Document"},
      {K::documentSelectionSubtitle, "Choose your ID type"},
      {K::passportOption, "Passport"},
      {K::stateIdOption, "State ID"},
      {K::driverLicenseOption, "Driver License"},
      {K::documentScanTitle, "Scan Your ID"},
      {K::passportScanTitle, "Scan Your Passport"},
      {K::stateIdScanTitle, "Scan Your State ID"},
      {K::documentFrontInstruction, "Position your ID within the frame"},
      {K::documentBackInstruction, "Flip your ID and scan the back"},
      {K::passportInstruction, "Open your passport to the photo page"},
      {K::faceScanIntroTitle, "Face Verification"},
      {K::faceScanIntroSubtitle, "We'll take a quick scan of your face"},
      {K::faceScanTitle, "Face Verification"},
      {K::faceInstruction, "Position your face within the circle"},
      {K::faceScanSearching, "Searching for face..."},
      {K::faceScanProcessing, "Processing..."},
      {K::faceScanComplete, "Face captured successfully"},
      {K::tipNoGlasses, "Remove glasses"},
      {K::tipNoHat, "Remove hat"},
      {K::tipNoMask, "Remove mask"},
      {K::tipGoodLighting, "Ensure good lighting"},
      {K::nfcScanTitle, "Scan Passport Chip"},
      {K::nfcScanInstruction, "Hold your phone against the passport"},
      {K::nfcScanReading, "Reading chip..."},
      {K::nfcScanComplete, "Chip read successfully"},
      {K::processingTitle, "Processing"},
      {K::processingMessage, "Processing your verification..."},
      {K::verificationProcessing, "Verifying your identity..."},
      {K::pleaseWait, "Please wait"},
      {K::verificationSuccessTitle, "Verification Complete"},
      {K::verificationSuccessMessage, "Your identity has been verified"},
      {K::authenticationSuccessTitle, "Authentication Complete"},
      {K::authenticationSuccessMessage, "You have been authenticated"},
      {K::errorTitle, "Error"},
      {K::errorMessage, "Something went wrong"},
      {K::networkError, "Network connection error"},
      {K::verificationFailed, "Verification failed"},
      {K::documentValidationError, "Document could not be validated"},
      {K::faceValidationError, "Face could not be validated"},
      {K::continueButton, "Continue"},
      {K::tryAgainButton, "Try Again"},
      {K::cancelButton, "Cancel"},
      {K::doneButton, "Done"},
      {K::nextButton, "Next"},
      {K::backButton, "Back"},
      {K::permissionCameraTitle, "Camera Access Required"},
      {K::permissionCameraMessage, "Please allow camera access to continue"},
      {K::permissionSettingsButton, "Open Settings"},
      {K::approvalRequestTitle, "Approval Request"},
      {K::approvalPending, "Pending approval..."},
      {K::approvalApproved, "Approved"},
      {K::approvalDeclined, "Declined"},
      {K::loading, "Loading"},
      {K::cancel, "Cancel"},
      {K::ok, "OK"},
      {K::yes, "Yes"},
      {K::no, "No"},
      {K::close, "Close"},  };
  std::lock_guard lock(mutex_);
  // Assignment is used, so a key listed twice keeps its later text.
  for (const auto& [key, text] : english) defaultStrings_[std::string(key)] = text;
}

void LocalizationManager::log(const std::string& line) const {
  bool on;
  {
    std::lock_guard lock(mutex_);
    // The flag is copied under the lock and printing happens unlocked, which lets log() be called
    // right after other locked blocks.
    on = enableLogging_;
  }
  if (on) platform::print(line);
}

void LocalizationManager::setOverrides(const std::map<std::string, std::string>& overrides) {
  bool on;
  {
    std::lock_guard lock(mutex_);
    // The whole map is replaced, not merged, so earlier overrides missing from `overrides` are
    // dropped.
    overrides_ = overrides;
    on = enableLogging_;
  }
  if (!on) return;
  platform::print("📝 LocalizationManager: Set " + std::to_string(overrides.size()) + " overrides");
  // The argument is printed rather than overrides_, so nothing needs to stay locked while
  // printing.
  for (const auto& [key, text] : overrides) platform::print("   ✅ Override: " + key + " = " + text);
}

void LocalizationManager::addOverride(const std::string& key, const std::string& value) {
  {
    std::lock_guard lock(mutex_);
    // An existing override for the key is overwritten.
    overrides_[key] = value;
  }
  log("📝 LocalizationManager: Override added - " + key + " = " + value);
}

void LocalizationManager::removeOverride(const std::string& key) {
  {
    std::lock_guard lock(mutex_);
    // Erasing a key that has no override changes nothing, but the removal line is still logged.
    overrides_.erase(key);
  }
  log("📝 LocalizationManager: Override removed - " + key);
}

void LocalizationManager::clearOverrides() {
  {
    std::lock_guard lock(mutex_);
    overrides_.clear();
  }
  log("🧹 LocalizationManager: All overrides cleared");
}

void LocalizationManager::setLocale(const platform::Locale& locale) {
  // Only the stored locale and language code change; overrides and default strings stay as they
  // are.
  currentLocale.set(locale);
  currentLanguageCode.set(locale.languageCode());
  log("🌍 LocalizationManager: Locale changed to " + locale.identifier);
}

void LocalizationManager::setLogging(bool enabled) {
  std::lock_guard lock(mutex_);
  enableLogging_ = enabled;
}

std::string LocalizationManager::string(const std::string& key, const std::optional<std::string>& fallback) const {
  std::optional<std::string> overridden, english;
  {
    std::lock_guard lock(mutex_);
    // Both maps are read under a single lock, and the lock is released before any bundle is
    // queried.
    if (auto it = overrides_.find(key); it != overrides_.end()) overridden = it->second;
    if (auto it = defaultStrings_.find(key); it != defaultStrings_.end()) english = it->second;
  }
  if (overridden) {
    log("✅ LocalizationManager: Using override for '" + key + "': " + *overridden);
    return *overridden;
  }
  // The main bundle is fetched from Services on every call, so a replaced bundle takes effect at
  // once. An app string beats the built-in English text.
  if (auto app = tableHit(*platform::Services::current().mainBundle(), key)) {
    log("📱 LocalizationManager: Using app string for '" + key + "': " + *app);
    return *app;
  }
  // Because the English table comes before the SDK bundle, a key present in defaultStrings_ never
  // reaches the SDK bundle's text.
  if (english) {
    log("📚 LocalizationManager: Using SDK string for '" + key + "': " + *english);
    return *english;
  }
  // The SDK resource bundle may be absent, in which case this step is skipped.
  if (const auto bundle = sdkResourceBundle()) {
    if (auto text = tableHit(*bundle, key)) {
      log("📦 LocalizationManager: Using SDK bundle string for '" + key + "': " + *text);
      return *text;
    }
  }
  if (fallback) {
    log("⚠️ LocalizationManager: Using fallback for '" + key + "': " + *fallback);
    return *fallback;
  }
  log("❌ LocalizationManager: No string found for '" + key + "'");
  // With nothing found and no fallback, the key itself is shown.
  return key;
}

std::string LocalizationManager::string(const std::string& key, const std::optional<std::string>& fallback,
                                        const std::vector<platform::FormatArgument>& arguments) const {
  const std::string text = string(key, fallback);
  // Formatting always runs on the resolved text, including a fallback or the bare key.
  platform::FormatResult result = platform::formatString(text, arguments);
  if (result.error.empty()) return std::move(result.text);
  // This log is created once on first use. It is written whether or not enableLogging_ is set, and
  // the caller then gets the unformatted text.
  static const platform::OSLog osLog("com.quellora.customization", "localization");
  osLog.log(platform::OSLogType::error, "text for '" + key + "' does not match its arguments: " + result.error);
  return text;
}

// The English table is consulted before the fallback, so these literals apply only when
// defaultStrings_ lacks the key.
std::string LocalizationManager::welcomeTitle() const { return string(std::string(LocalizationKeys::welcomeTitle), "Welcome"); }
std::string LocalizationManager::welcomeSubtitle() const {
  return string(std::string(LocalizationKeys::welcomeSubtitle), "Secure identity verification");
}
std::string LocalizationManager::getStartedButton() const {
  return string(std::string(LocalizationKeys::getStartedButton), "Get Started");
}
std::string LocalizationManager::continueButton() const {
  return string(std::string(LocalizationKeys::continueButton), "Continue");
}
std::string LocalizationManager::tryAgainButton() const {
  return string(std::string(LocalizationKeys::tryAgainButton), "Try Again");
}
std::string LocalizationManager::cancelButton() const { return string(std::string(LocalizationKeys::cancelButton), "Cancel"); }
std::string LocalizationManager::successTitle() const {
  return string(std::string(LocalizationKeys::verificationSuccessTitle), "Verification Complete");
}
std::string LocalizationManager::errorTitle() const { return string(std::string(LocalizationKeys::errorTitle), "Error"); }

size_t LocalizationManager::overrideCount() const {
  std::lock_guard lock(mutex_);
  return overrides_.size();
}

std::vector<std::string> LocalizationManager::overrideKeys() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> keys;
  for (const auto& entry : overrides_) keys.push_back(entry.first);
  return keys;
}

bool LocalizationManager::hasOverride(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return overrides_.contains(key);
}

std::string LocalizationManager::getDebugInfo() const {
  std::map<std::string, std::string> overrides;
  size_t english;
  bool logging;
  {
    std::lock_guard lock(mutex_);
    // Copies taken under the lock. The locale and language code are read afterwards through their
    // own value() accessors.
    overrides = overrides_;
    english = defaultStrings_.size();
    logging = enableLogging_;
  }
  std::string text = "Localization Manager Debug Info:\n\nConfiguration:\n- Current Locale: " +
                     currentLocale.value().identifier + "\n- Language Code: " + currentLanguageCode.value() +
                     "\n- Active Overrides: " + std::to_string(overrides.size()) +
                     "\n- Logging: " + (logging ? "enabled" : "disabled") + "\n\nOverrides:";
  if (overrides.empty()) text += "\n- None";
  for (const auto& [key, value] : overrides) text += "\n- " + key + " = " + value;
  return text + "\n\nDefault Strings: " + std::to_string(english) + " loaded";
}

void LocalizationManager::printDebugInfo() const { platform::print(getDebugInfo()); }

}  // namespace Quellora
