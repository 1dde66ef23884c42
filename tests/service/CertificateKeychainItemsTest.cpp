/*
 * Checks how CertificateKeychainItems maps each Environment to the keychain account, private-key
 * tag and label of its client certificate. Environments come in two spellings. The table maps each
 * capitalised value to its lower-case naming environment, whose items it shares. The second test
 * checks the same rule over allEnvironments() without a table.
 */
#include <gtest/gtest.h>

#include "service/CertificateKeychainItems.h"

using namespace Quellora;

// Both forms of a deployment name the same items, so that the enrolment that
// writes them and the identity load that reads them meet for every environment.
TEST(CertificateKeychainItems, NamesForAllTenEnvironments) {
  const struct {
    Environment environment;
    Environment naming;
    const char* account;
    const char* tag;
    const char* label;
  } rows[] = {
      {Environment::development, Environment::development, "client-cert-development",
       "com.quellora.certificate.key.development", "Quellora Certificate (Development)"},
      {Environment::production, Environment::production, "client-cert-production",
       "com.quellora.certificate.key.production", "Quellora Certificate (Production)"},
      {Environment::qa, Environment::qa, "client-cert-qa", "com.quellora.certificate.key.qa",
       "Quellora Certificate (QA)"},
      {Environment::staging, Environment::staging, "client-cert-staging", "com.quellora.certificate.key.staging",
       "Quellora Certificate (Staging)"},
      {Environment::sandbox, Environment::sandbox, "client-cert-sandbox", "com.quellora.certificate.key.sandbox",
       "Quellora Certificate (Sandbox)"},
      {Environment::Development, Environment::development, "client-cert-development",
       "com.quellora.certificate.key.development", "Quellora Certificate (Development)"},
      {Environment::Production, Environment::production, "client-cert-production",
       "com.quellora.certificate.key.production", "Quellora Certificate (Production)"},
      {Environment::QA, Environment::qa, "client-cert-qa", "com.quellora.certificate.key.qa",
       "Quellora Certificate (QA)"},
      {Environment::Staging, Environment::staging, "client-cert-staging", "com.quellora.certificate.key.staging",
       "Quellora Certificate (Staging)"},
      {Environment::Sandbox, Environment::sandbox, "client-cert-sandbox", "com.quellora.certificate.key.sandbox",
       "Quellora Certificate (Sandbox)"},
  };
  // Fails when an environment is added to allEnvironments() without a table row, instead of
  // leaving it untested.
  ASSERT_EQ(std::size(rows), allEnvironments().size());
  for (const auto& row : rows) {
    // caseName labels each failure with the enumerator under test, which the two spellings need in
    // order to be told apart.
    SCOPED_TRACE(caseName(row.environment));
    EXPECT_EQ(CertificateKeychainItems::namingEnvironment(row.environment), row.naming);
    const auto items = CertificateKeychainItems::forEnvironment(row.environment);
    EXPECT_EQ(items.environment, row.naming);
    EXPECT_EQ(items.certificateAccount, row.account);
    EXPECT_EQ(items.privateKeyTag, row.tag);
    EXPECT_EQ(items.label, row.label);
  }
  // The tag without an environment suffix is exposed separately from the per-environment names.
  EXPECT_EQ(CertificateKeychainItems::legacyPrivateKeyTag, "com.quellora.certificate.key");
}

TEST(CertificateKeychainItems, EveryEnvironmentNamesItemsTheWayItsOwnNamingEnvironmentDoes) {
  for (Environment environment : allEnvironments()) {
    const auto items = CertificateKeychainItems::forEnvironment(environment);
    // Asking again with the naming environment must give the same three names.
    const auto again = CertificateKeychainItems::forEnvironment(items.environment);
    EXPECT_EQ(items.certificateAccount, again.certificateAccount);
    EXPECT_EQ(items.privateKeyTag, again.privateKeyTag);
    EXPECT_EQ(items.label, again.label);
    // The two spellings also share a display name.
    EXPECT_EQ(displayName(items.environment), displayName(environment));
  }
}
