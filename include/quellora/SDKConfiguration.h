#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "quellora/Environment.h"
#include "quellora/Export.h"
#include "quellora/LogLevel.h"
#include "quellora/SDKImageOverrides.h"

namespace Quellora {

// How a host wants the kit set up. ThemeManager forwards the image overrides,
// text overrides and logging flag; the other fields are only kept.
struct QUELLORA_API SDKConfiguration {
  std::string apiKey;
  std::optional<std::string> baseUrl;
  Environment environment = Environment::production;
  int64_t clientId = 1;
  int64_t clientGroupId = 1;
  bool enableLogging = false;
  std::optional<LogLevel> logLevel;
  bool handleFirebaseNotifications = true;
  std::optional<std::string> customFcmToken;
  std::optional<std::string> hostAppBundleIdentifier;
  bool sharedCertificateContext = true;
  bool sharedFirebaseContext = true;
  std::map<std::string, std::string> localizationOverrides;
  std::optional<SDKImageOverrides> imageOverrides;
  double requestTimeout = 30;
  bool enableCertificatePinning = true;
  std::optional<std::vector<std::string>> certificatePins;
  bool enableNFC = true;
  bool enableFaceVerification = true;
  bool enableDocumentScanning = true;
  bool enableAnalytics = true;

  SDKConfiguration(std::string apiKey, Environment environment);
  static SDKConfiguration development(std::string apiKey);
  static SDKConfiguration production(std::string apiKey, int64_t clientId, int64_t clientGroupId);

  // The problems found, in rule order; empty when valid.
  std::vector<std::string> validate() const;
  bool isValid() const { return validate().empty(); }
  // Several lines; the API key shows only as "set" or "not set".
  std::string debugDescription() const;
  void printDebugInfo() const;
  std::string getFirebaseDebugInfo() const;
  void updateFCMToken(std::optional<std::string> token);
  void updateLogging(bool enabled, std::optional<LogLevel> level = std::nullopt);

  // Field by field; texts compare canonically ("é" equals "e" + U+0301).
  bool operator==(const SDKConfiguration& other) const;

  // Throws DecodingError: every non-optional key is required; the optional ones
  // may be missing or null. Absent optionals are left out of the encoding.
  static SDKConfiguration decode(const nlohmann::json& json);
  // Throws EncodingError naming the first number that is not finite.
  nlohmann::json encode() const;
};

}  // namespace Quellora
