#include "quellora/SDKConfiguration.h"

#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "CustomizationTestSupport.h"
#include "sdk/DecodingError.h"
#include "sdk/EncodingError.h"

using namespace Quellora;
using Kind = DecodingError::Kind;

namespace {

TEST(SDKConfiguration, PresetsAndValidationOrder) {
  const auto dev = SDKConfiguration::development("key");
  EXPECT_EQ(dev.environment, Environment::development);
  EXPECT_TRUE(dev.enableLogging);
  EXPECT_EQ(dev.logLevel, LogLevel::debug);
  const SDKConfiguration plain("", Environment::sandbox);
  EXPECT_EQ(plain.validate(), std::vector<std::string>{"API key is required"});
  EXPECT_TRUE(plain.debugDescription().ends_with("\n- Validation: ⚠️ 1 issues"));  // kept: "1 issues"
  auto production = SDKConfiguration::production("key", 0, -5);
  EXPECT_EQ(production.environment, Environment::production);
  EXPECT_EQ(production.validate(),
            (std::vector<std::string>{"Client ID must be positive", "Client group ID must be positive"}));
  production.requestTimeout = 0;
  production.handleFirebaseNotifications = false;
  EXPECT_EQ(production.validate().size(), 4u);
  EXPECT_EQ(production.validate().back(), "Custom FCM token required when not handling Firebase notifications");
  production.customFcmToken = "";
  EXPECT_EQ(production.validate().size(), 3u);  // an empty token counts as given
  production.requestTimeout = std::nan("");
  EXPECT_EQ(production.validate().size(), 3u);  // a time-out that is not a number is not positive
}

TEST(SDKConfiguration, DescriptionNeverShowsTheKey) {
  for (const std::string key : {"abcd", "sk_live_0123456789abcdefghijklmnopqrstuv", "Z", "ä€𝄞ä€𝄞ä€𝄞ä€𝄞"}) {
    SDKConfiguration configuration(key, Environment::Sandbox);
    const std::string text = configuration.debugDescription();
    EXPECT_NE(text.find("- API Key: set\n"), std::string::npos) << text;
    for (size_t at = 0; at + 4 <= key.size(); ++at) {  // no four bytes of the key in a row
      EXPECT_EQ(text.find(key.substr(at, 4)), std::string::npos) << key.substr(at, 4);
    }
    EXPECT_EQ(text.find(key), std::string::npos);
  }
  const std::string none = SDKConfiguration("", Environment::sandbox).debugDescription();
  EXPECT_NE(none.find("- API Key: not set\n"), std::string::npos);
}

TEST(SDKConfiguration, DescriptionLines) {
  SDKConfiguration c("key", Environment::Sandbox);
  c.logLevel = LogLevel::warning;
  c.localizationOverrides = {{"a", "b"}};
  EXPECT_EQ(c.debugDescription(),
            "SDK Configuration:\n- API Key: set\n- Environment: Sandbox\n- Client ID: 1\n- Client Group ID: 1\n"
            "- Logging: disabled\n- Log Level: 2\n- Firebase Handling: SDK\n- FCM Token: none\n- Bundle ID: none\n"
            "- Timeout: 30.0s\n- Certificate Pinning: enabled\n- NFC: enabled\n- Face Verification: enabled\n"
            "- Document Scanning: enabled\n- Analytics: enabled\n- Localization Overrides: 1 strings\n"
            "- Image Overrides: none\n- Validation: ✅ valid");
  EXPECT_EQ(c.getFirebaseDebugInfo(),
            "Firebase Configuration:\n- SDK Handles Notifications: true\n- Custom FCM Token: ❌ not provided\n"
            "- Shared Context: true\n- Token Length: 0 characters");
  c.customFcmToken = std::string(150, 'x') + "é✓";
  EXPECT_TRUE(c.getFirebaseDebugInfo().ends_with("- Token Length: 152 characters"));
}

TEST(SDKConfiguration, UpdatesPrintOnlyWhenLogging) {
  SDKConfiguration c("key", Environment::qa);
  c.logLevel = LogLevel::error;
  ::testing::internal::CaptureStdout();
  c.updateFCMToken("token");
  c.updateLogging(false);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(c.logLevel, LogLevel::error);
  ::testing::internal::CaptureStdout();
  c.updateLogging(true, LogLevel::info);
  c.updateFCMToken(std::nullopt);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "📝 SDK Configuration: Logging enabled\n📱 SDK Configuration: FCM token updated\n");
  EXPECT_EQ(c.logLevel, LogLevel::info);
  EXPECT_FALSE(c.customFcmToken);
}

TEST(SDKConfiguration, JsonRoundTripAndStrictDecoding) {
  SDKConfiguration full("secret-key", Environment::QA);
  full.baseUrl = "https://example.test";
  full.logLevel = LogLevel::warning;
  full.customFcmToken = "tok";
  full.hostAppBundleIdentifier = "com.example.host";
  full.localizationOverrides = {{"welcome_title", "Hi"}};
  full.imageOverrides = Quellora::testing::usualOverrides();
  full.imageOverrides->brandLogo = "logo";
  full.certificatePins = std::vector<std::string>{"pin1"};
  full.requestTimeout = 12.5;
  const nlohmann::json encoded = full.encode();
  EXPECT_EQ(encoded["apiKey"], "secret-key");  // the host's own document keeps the key
  EXPECT_EQ(encoded["environment"], "qa-env");
  EXPECT_EQ(encoded["logLevel"], 2);
  EXPECT_EQ(SDKConfiguration::decode(encoded), full);

  const nlohmann::json preset = SDKConfiguration("k", Environment::sandbox).encode();
  EXPECT_FALSE(preset.contains("baseUrl"));
  EXPECT_FALSE(preset.contains("logLevel"));
  auto nulls = preset;
  nulls["baseUrl"] = nullptr;
  nulls["imageOverrides"] = nullptr;
  EXPECT_FALSE(SDKConfiguration::decode(nulls).baseUrl);

  struct Case {
    const char* key;
    nlohmann::json value;  // null: removed
    Kind kind;
  };
  const Case cases[] = {
      {"enableAnalytics", nullptr, Kind::keyNotFound},
      {"environment", "nowhere", Kind::dataCorrupted},
      {"logLevel", 4, Kind::dataCorrupted},
      {"clientId", "1", Kind::typeMismatch},
      {"clientId", 1.5, Kind::typeMismatch},
      {"localizationOverrides", {{"a", 1}}, Kind::typeMismatch},
      {"requestTimeout", "30", Kind::typeMismatch},
      {"certificatePins", {1, 2}, Kind::typeMismatch},
      {"imageOverrides", {{"enableCaching", true}}, Kind::keyNotFound},
  };
  for (const Case& c : cases) {
    auto json = preset;
    if (c.value.is_null()) json.erase(c.key); else json[c.key] = c.value;
    try {
      SDKConfiguration::decode(json);
      ADD_FAILURE() << c.key << " decoded";
    } catch (const DecodingError& error) {
      EXPECT_EQ(error.kind(), c.kind) << c.key << ": " << error.what();
    }
  }
  EXPECT_THROW(SDKConfiguration::decode(nlohmann::json::array()), DecodingError);

  auto neither = preset;  // the first fault in field order is reported
  neither.erase("apiKey");
  neither["environment"] = "nowhere";
  try {
    SDKConfiguration::decode(neither);
    ADD_FAILURE() << "decoded";
  } catch (const DecodingError& error) {
    EXPECT_EQ(error.kind(), Kind::keyNotFound);
    EXPECT_EQ(error.codingPath(), "apiKey");
  }
}

TEST(SDKConfiguration, NumbersThatAreNotFiniteFailTheEncodeNamingTheField) {
  for (const double timeout : {std::nan(""), double(INFINITY), -double(INFINITY)}) {
    SDKConfiguration configuration("key", Environment::sandbox);
    configuration.requestTimeout = timeout;
    try {
      configuration.encode();
      ADD_FAILURE() << timeout << " encoded";
    } catch (const EncodingError& error) {
      EXPECT_EQ(error.codingPath(), "requestTimeout");
    }
  }
}

}  // namespace
