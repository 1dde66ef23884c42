/*
 * Implements SDKConfiguration: environment presets, a validation pass that lists problems as text,
 * debug descriptions, JSON decoding and encoding, and field-by-field equality. decode reads each
 * key in a fixed order and throws DecodingError for an unknown environment or logLevel value.
 * encode writes the same keys, leaving out optional ones that are absent. Equality compares
 * strings through sameText and pin lists pairwise, and compares every other field with ==.
 */
#include "quellora/SDKConfiguration.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/foundation/Console.h"
#include "sdk/DecodingError.h"
#include "sdk/FloatText.h"
#include "sdk/JSONFields.h"
#include "sdk/UnicodeText.h"
#include "theme/TextEquality.h"

namespace Quellora {

namespace {
const char* enabled(bool on) { return on ? "enabled" : "disabled"; }
const char* trueFalse(bool on) { return on ? "true" : "false"; }
}  // namespace

// Every field other than the key and environment keeps its declared default.
SDKConfiguration::SDKConfiguration(std::string key, Environment env) : apiKey(std::move(key)), environment(env) {}

// Only logging and the log level are set here; client IDs and the other fields keep their
// defaults.
SDKConfiguration SDKConfiguration::development(std::string apiKey) {
  SDKConfiguration configuration(std::move(apiKey), Environment::development);
  configuration.enableLogging = true;
  configuration.logLevel = LogLevel::debug;
  return configuration;
}

SDKConfiguration SDKConfiguration::production(std::string apiKey, int64_t clientId, int64_t clientGroupId) {
  SDKConfiguration configuration(std::move(apiKey), Environment::production);
  configuration.clientId = clientId;
  configuration.clientGroupId = clientGroupId;
  return configuration;
}

// Every check runs, so all problems are reported at once, in this order. An empty result means the
// configuration is valid.
std::vector<std::string> SDKConfiguration::validate() const {
  std::vector<std::string> problems;
  if (apiKey.empty()) problems.emplace_back("API key is required");
  if (clientId < 1) problems.emplace_back("Client ID must be positive");
  if (clientGroupId < 1) problems.emplace_back("Client group ID must be positive");
  // Written as !(x > 0) so that NaN is caught along with zero and negatives.
  if (!(requestTimeout > 0)) problems.emplace_back("Request timeout must be positive");
  // A custom token is required only when the SDK is not the one handling notifications.
  if (!handleFirebaseNotifications && !customFcmToken) {
    problems.emplace_back("Custom FCM token required when not handling Firebase notifications");
  }
  return problems;
}

std::string SDKConfiguration::debugDescription() const {
  const auto problems = validate();
  std::string text = "SDK Configuration:\n- API Key: ";
  // Only whether the key is present is shown, never its value.
  text += apiKey.empty() ? "not set" : "set";
  text += "\n- Environment: " + std::string(caseName(environment));
  text += "\n- Client ID: " + std::to_string(clientId) + "\n- Client Group ID: " + std::to_string(clientGroupId);
  text += std::string("\n- Logging: ") + enabled(enableLogging);
  // The level is printed as its raw number; an absent level is shown as "default".
  text += "\n- Log Level: " + (logLevel ? std::to_string(rawValue(*logLevel)) : std::string("default"));
  text += std::string("\n- Firebase Handling: ") + (handleFirebaseNotifications ? "SDK" : "Client");
  text += std::string("\n- FCM Token: ") + (customFcmToken ? "provided" : "none");
  text += "\n- Bundle ID: " + hostAppBundleIdentifier.value_or("none");
  text += "\n- Timeout: " + FloatText::describe(requestTimeout) + "s\n- Certificate Pinning: " +
          enabled(enableCertificatePinning);
  text += std::string("\n- NFC: ") + enabled(enableNFC) + "\n- Face Verification: " + enabled(enableFaceVerification) +
          "\n- Document Scanning: " + enabled(enableDocumentScanning) + "\n- Analytics: " + enabled(enableAnalytics);
  text += "\n- Localization Overrides: " + std::to_string(localizationOverrides.size()) +
          " strings\n- Image Overrides: " + (imageOverrides ? "configured" : "none");
  text += "\n- Validation: " + (problems.empty() ? std::string("✅ valid")
                                                  : "⚠️ " + std::to_string(problems.size()) + " issues");
  return text;
}

void SDKConfiguration::printDebugInfo() const { platform::print(debugDescription()); }

std::string SDKConfiguration::getFirebaseDebugInfo() const {
  return std::string("Firebase Configuration:\n- SDK Handles Notifications: ") + trueFalse(handleFirebaseNotifications) +
         "\n- Custom FCM Token: " + (customFcmToken ? "✅ provided" : "❌ not provided") +
         "\n- Shared Context: " + trueFalse(sharedFirebaseContext) + "\n- Token Length: " +
         std::to_string(customFcmToken ? UnicodeText::characterCount(*customFcmToken) : 0) + " characters";
}

void SDKConfiguration::updateFCMToken(std::optional<std::string> token) {
  // Passing nullopt clears the token.
  customFcmToken = std::move(token);
  if (enableLogging) platform::print("📱 SDK Configuration: FCM token updated");
}

void SDKConfiguration::updateLogging(bool on, std::optional<LogLevel> level) {
  enableLogging = on;
  // An absent level keeps the previous one. Turning logging off prints nothing, and turning it on
  // prints even if it was already on.
  if (level) logLevel = level;
  if (on) platform::print("📝 SDK Configuration: Logging enabled");
}

SDKConfiguration SDKConfiguration::decode(const nlohmann::json& json) {
  using Kind = DecodingError::Kind;
  // Fields are read in a fixed order, so the first failing read decides which error is thrown.
  const JSONFields fields(json);
  std::string apiKey = fields.requireString("apiKey");
  const std::string environmentText = fields.requireString("environment");
  // The environment text must match one of Environment's raw values exactly. Otherwise the error
  // carries the field's path and the bad text.
  const auto environment = fromRawValue<Environment>(environmentText);
  if (!environment) {
    throw DecodingError(Kind::dataCorrupted, fields.pathOf("environment"),
                        "Cannot initialize Environment from invalid String value " + environmentText);
  }
  SDKConfiguration c(std::move(apiKey), *environment);
  c.baseUrl = fields.optionalString("baseUrl");
  c.clientId = fields.requireInt("clientId");
  c.clientGroupId = fields.requireInt("clientGroupId");
  c.enableLogging = fields.requireBool("enableLogging");
  // An absent logLevel leaves the constructed value. A present number with no matching LogLevel
  // throws instead of being ignored.
  if (const auto level = fields.optionalInt("logLevel")) {
    c.logLevel = fromRawValue<LogLevel>(*level);
    if (!c.logLevel) {
      throw DecodingError(Kind::dataCorrupted, fields.pathOf("logLevel"),
                          "Cannot initialize LogLevel from invalid Int value " + std::to_string(*level));
    }
  }
  c.handleFirebaseNotifications = fields.requireBool("handleFirebaseNotifications");
  c.customFcmToken = fields.optionalString("customFcmToken");
  c.hostAppBundleIdentifier = fields.optionalString("hostAppBundleIdentifier");
  c.sharedCertificateContext = fields.requireBool("sharedCertificateContext");
  c.sharedFirebaseContext = fields.requireBool("sharedFirebaseContext");
  c.localizationOverrides = fields.requireStringMap("localizationOverrides");
  // Image overrides are decoded only when the key holds an object.
  if (const auto* images = fields.optionalObject("imageOverrides")) c.imageOverrides = SDKImageOverrides::decode(*images);
  c.requestTimeout = fields.requireDouble("requestTimeout");
  c.enableCertificatePinning = fields.requireBool("enableCertificatePinning");
  c.certificatePins = fields.optionalStringArray("certificatePins");
  c.enableNFC = fields.requireBool("enableNFC");
  c.enableFaceVerification = fields.requireBool("enableFaceVerification");
  c.enableDocumentScanning = fields.requireBool("enableDocumentScanning");
  c.enableAnalytics = fields.requireBool("enableAnalytics");
  return c;
}

nlohmann::json SDKConfiguration::encode() const {
  nlohmann::json json = nlohmann::json::object();
  json["apiKey"] = apiKey;
  putIfPresent(json, "baseUrl", baseUrl);
  json["environment"] = std::string(rawValue(environment));
  json["clientId"] = clientId;
  json["clientGroupId"] = clientGroupId;
  json["enableLogging"] = enableLogging;
  // An absent level is omitted rather than written as null, which matches decode's optionalInt
  // read.
  if (logLevel) json["logLevel"] = rawValue(*logLevel);
  json["handleFirebaseNotifications"] = handleFirebaseNotifications;
  putIfPresent(json, "customFcmToken", customFcmToken);
  putIfPresent(json, "hostAppBundleIdentifier", hostAppBundleIdentifier);
  json["sharedCertificateContext"] = sharedCertificateContext;
  json["sharedFirebaseContext"] = sharedFirebaseContext;
  json["localizationOverrides"] = localizationOverrides;
  if (imageOverrides) putRecord(json, "imageOverrides", *imageOverrides);
  // The timeout goes through putNumber rather than a plain assignment, unlike the other scalar
  // fields.
  putNumber(json, "requestTimeout", requestTimeout);
  json["enableCertificatePinning"] = enableCertificatePinning;
  putIfPresent(json, "certificatePins", certificatePins);
  json["enableNFC"] = enableNFC;
  json["enableFaceVerification"] = enableFaceVerification;
  json["enableDocumentScanning"] = enableDocumentScanning;
  json["enableAnalytics"] = enableAnalytics;
  return json;
}

bool SDKConfiguration::operator==(const SDKConfiguration& other) const {
  const auto samePins = [](const auto& a, const auto& b) {
    // Two absent lists are equal and one absent list is not. Otherwise the lists must have the
    // same length and match pairwise, in order, through sameText.
    if (!a || !b) return !a && !b;
    return std::equal(a->begin(), a->end(), b->begin(), b->end(),
                      [](const std::string& x, const std::string& y) { return sameText(x, y); });
  };
  // Text fields compare through sameText and the override map through sameTexts; everything else
  // uses ==.
  return sameText(apiKey, other.apiKey) && sameText(baseUrl, other.baseUrl) && environment == other.environment &&
         clientId == other.clientId && clientGroupId == other.clientGroupId && enableLogging == other.enableLogging &&
         logLevel == other.logLevel && handleFirebaseNotifications == other.handleFirebaseNotifications &&
         sameText(customFcmToken, other.customFcmToken) &&
         sameText(hostAppBundleIdentifier, other.hostAppBundleIdentifier) &&
         sharedCertificateContext == other.sharedCertificateContext &&
         sharedFirebaseContext == other.sharedFirebaseContext &&
         sameTexts(localizationOverrides, other.localizationOverrides) && imageOverrides == other.imageOverrides &&
         requestTimeout == other.requestTimeout && enableCertificatePinning == other.enableCertificatePinning &&
         samePins(certificatePins, other.certificatePins) && enableNFC == other.enableNFC &&
         enableFaceVerification == other.enableFaceVerification &&
         enableDocumentScanning == other.enableDocumentScanning && enableAnalytics == other.enableAnalytics;
}

}  // namespace Quellora
