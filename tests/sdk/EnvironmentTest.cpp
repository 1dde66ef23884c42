/*
 * Tests the ten Environment cases in declaration order. Each case has a raw value, a display name
 * and a URL token, and round-trips through fromRawValue and JSON. Every environment has two
 * spellings that share a name and token but differ in raw value. Also checks the AppConstants
 * values restored by resetForTesting.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "quellora/AppConstants.h"
#include "quellora/Environment.h"

using namespace Quellora;

TEST(Environment, TableOfRawValuesNamesAndTokens) {
  struct Row {
    Environment environment;
    const char* raw;
    const char* display;
    const char* token;
  };
  const Row rows[] = {
      {Environment::development, "development", "Development", "dev"},
      {Environment::production, "production", "Production", ""},
      {Environment::qa, "qa", "QA", "qa"},
      {Environment::staging, "staging", "Staging", "stage"},
      {Environment::sandbox, "sandbox", "Sandbox", "sandbox"},
      {Environment::Development, "dev", "Development", "dev"},
      {Environment::Production, "prod", "Production", ""},
      {Environment::QA, "qa-env", "QA", "qa"},
      {Environment::Staging, "stage", "Staging", "stage"},
      {Environment::Sandbox, "sandbox-env", "Sandbox", "sandbox"},
  };
  // Row i must match index i of allEnvironments, so a new case needs a row in the same position.
  ASSERT_EQ(allEnvironments().size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.raw);
    EXPECT_EQ(allEnvironments()[i], row.environment);  // declaration order
    EXPECT_EQ(rawValue(row.environment), row.raw);
    EXPECT_EQ(displayName(row.environment), row.display);
    EXPECT_EQ(urlToken(row.environment), row.token);
    // fromRawValue returns an optional, while JSON conversion throws type_error for an unknown
    // string or a non-string.
    EXPECT_EQ(fromRawValue<Environment>(row.raw), row.environment);
    nlohmann::json json = row.environment;
    EXPECT_EQ(json, row.raw);
    EXPECT_EQ(json.get<Environment>(), row.environment);
  }
}

// Matching is exact, with no case folding or trimming. caseName gives the enumerator's identifier,
// which differs from rawValue (QA's raw value is "qa-env").
TEST(Environment, RawValuesAreExactAndCaseSensitive) {
  EXPECT_EQ(fromRawValue<Environment>("sandbox-env"), Environment::Sandbox);
  EXPECT_EQ(fromRawValue<Environment>("sandbox"), Environment::sandbox);
  for (const char* bad : {"Sandbox", "Development", "DEV", "", " dev"}) {
    EXPECT_FALSE(fromRawValue<Environment>(bad)) << bad;
  }
  EXPECT_THROW(nlohmann::json("Sandbox").get<Environment>(), nlohmann::json::type_error);
  EXPECT_THROW(nlohmann::json(3).get<Environment>(), nlohmann::json::type_error);
  EXPECT_EQ(caseName(Environment::QA), "QA");
  EXPECT_EQ(caseName(Environment::sandbox), "sandbox");
}

// After reset both ids are 1, logging is at debug level, the four service URLs equal the mobile
// default and the certificate URL is the registration default.
TEST(AppConstants, InitialValuesBeforeConfigure) {
  AppConstants::resetForTesting();
  EXPECT_EQ(AppConstants::clientId(), 1);
  EXPECT_EQ(AppConstants::clientGroupId(), 1);
  EXPECT_EQ(AppConstants::logLevel(), LogLevel::debug);
  for (const auto& url : {AppConstants::verificationBaseUrl(), AppConstants::authenticationBaseUrl(),
                          AppConstants::approvalRequestUrl(), AppConstants::approvalResponseUrl()}) {
    EXPECT_EQ(url, AppConstants::defaultMobileUrl());
  }
  EXPECT_EQ(AppConstants::loadCertificateUrl(), AppConstants::defaultRegistrationUrl());
  // The registration default follows the mobile default by the "mobile" -> "registration" rule.
  std::string derived = AppConstants::defaultMobileUrl();
  // Replaces the first six-character "mobile". If it is absent, find returns npos and replace
  // throws std::out_of_range.
  derived.replace(derived.find("mobile"), 6, "registration");
  EXPECT_EQ(AppConstants::defaultRegistrationUrl(), derived);
  // No object-store credential ships with the kit.
  EXPECT_EQ(AppConstants::accessKey(), "");
  EXPECT_EQ(AppConstants::secretKey(), "");
  EXPECT_EQ(AppConstants::bucket(), "");
}
