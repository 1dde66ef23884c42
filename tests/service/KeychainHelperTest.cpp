/*
 * Exercises KeychainHelper over the item store that TestServices installs. It covers plain items,
 * push tokens whose keys depend on the environment, migration of a legacy token, shortened tokens
 * in the log, the order of token lookup, a store whose items cannot be opened, clearing tokens,
 * and NativeKeychainStorage. The fixture holds two helpers, one on the default service and one on
 * the legacy service, to show that the two services keep separate items. printed() captures
 * standard output so a test can check the helper's exact console lines.
 */
#include <gtest/gtest.h>

#include "platform/Services.h"
#include "platform/keychain/KeychainStore.h"
#include "quellora/Environment.h"
#include "service/KeychainHelper.h"
#include "testing/support/TestServices.h"

using namespace Quellora;

namespace {
class KeychainHelperTest : public ::testing::Test {
 protected:
  // Runs `action` and returns what it printed.
  template <class F>
  std::string printed(F&& action) {
    ::testing::internal::CaptureStdout();
    // Everything the action writes to stdout between the start and end of the capture goes into
    // the returned string.
    action();
    return ::testing::internal::GetCapturedStdout();
  }

  // The push-token lookup with its console lines swallowed.
  std::optional<std::string> lookUp(const std::string& environment) {
    ::testing::internal::CaptureStdout();
    auto token = sdk.getFCMToken(environment);
    ::testing::internal::GetCapturedStdout();
    return token;
  }

  // Members initialise in declaration order, so the test services exist before either helper is
  // constructed.
  Quellora::testing::TestServices services;
  KeychainHelper sdk;
  // This helper uses the legacy service name, while sdk uses the default one.
  KeychainHelper legacy{std::string(KeychainHelper::legacyService)};
};
}  // namespace

TEST_F(KeychainHelperTest, StoresReadsReplacesAndRemoves) {
  // A missing key reads as an empty optional, and removing a missing key does not throw.
  EXPECT_FALSE(sdk.getData("missing"));
  EXPECT_NO_THROW(sdk.remove("missing"));

  // set takes the value first and the key second, so the second call replaces "first" under the
  // key "member".
  sdk.set("first", "member");
  sdk.set("second", "member");
  EXPECT_EQ(sdk.getString("member"), "second");
  EXPECT_FALSE(legacy.getString("member"));  // services are separate

  // 0xFF and 0xFE are never valid UTF-8, so the raw bytes read back while getString and value give
  // nothing.
  sdk.set(Bytes{0xFF, 0xFE}, "binary");
  EXPECT_EQ(sdk.getData("binary"), (Bytes{0xFF, 0xFE}));
  EXPECT_FALSE(sdk.getString("binary"));
  EXPECT_FALSE(sdk.value("binary"));

  // An empty string is stored as an item in its own right, and setValue with nullopt deletes the
  // item.
  sdk.setValue("empty", "");
  EXPECT_EQ(sdk.value("empty"), "");
  sdk.setValue("empty", std::nullopt);
  EXPECT_FALSE(sdk.getData("empty"));
}

TEST_F(KeychainHelperTest, EveryEnvironmentHasItsOwnItems) {
  // Each environment gets its own key, for example "verification-dev" holding "member-dev".
  for (Environment environment : allEnvironments()) {
    sdk.set("member-" + std::string(rawValue(environment)), "verification-" + std::string(rawValue(environment)));
  }
  for (Environment environment : allEnvironments()) {
    EXPECT_EQ(sdk.getString("verification-" + std::string(rawValue(environment))),
              "member-" + std::string(rawValue(environment)));
  }
  // Items persist in the store, not in the helper.
  EXPECT_EQ(KeychainHelper().getString("verification-dev"), "member-dev");
}

TEST_F(KeychainHelperTest, PushTokenKeysFoldCaseButNotAliases) {
  // saveFCMToken takes the token first and the environment second. The key is "fcm_token_" plus
  // the environment in lower case, so "Sandbox" gives "fcm_token_sandbox".
  const std::string out = printed([&] { sdk.saveFCMToken("token-A", "Sandbox"); });
  EXPECT_EQ(out,
            "\U0001F511 [KeychainHelper] Saving FCM token for environment: Sandbox\n"
            "\U0001F511 [KeychainHelper] \u2705 FCM token saved successfully\n");
  EXPECT_EQ(sdk.getString("fcm_token_sandbox"), "token-A");
  EXPECT_EQ(lookUp("sandbox"), "token-A");
  // "sandbox-env" is not mapped to sandbox, so it finds nothing.
  EXPECT_FALSE(lookUp("sandbox-env"));

  // "SANDBOX" folds to the same key, so the saved item goes away.
  printed([&] { sdk.removeFCMToken("SANDBOX"); });
  EXPECT_FALSE(sdk.getData("fcm_token_sandbox"));
}

TEST_F(KeychainHelperTest, LegacyTokenIsCopiedToTheScopedKeyAndKept) {
  const std::string token = "legacy-token-0123456789abcdef";
  // The legacy service keeps the token under the camel-case key "fcmToken".
  legacy.set(token, "fcmToken");

  std::optional<std::string> found;
  // The first lookup finds no scoped item, so it falls back to the legacy item and copies it to
  // "fcm_token_qa". The log shows 20 characters, "legacy-token-" (13) plus "0123456" (7), followed
  // by "...".
  const std::string first = printed([&] { found = sdk.getFCMToken("qa"); });
  EXPECT_EQ(found, token);
  EXPECT_EQ(first,
            "\U0001F511 [KeychainHelper] Looking for FCM token for environment: qa\n"
            "\U0001F511 [KeychainHelper] \u2705 Found legacy FCM token in legacy service (camel): "
            "legacy-token-0123456... \u2014 migrating\n");
  EXPECT_EQ(sdk.getString("fcm_token_qa"), token);
  // The legacy item is left in place after copying.
  EXPECT_EQ(legacy.getString("fcmToken"), token);

  // The second lookup is answered by the scoped copy.
  const std::string second = printed([&] { found = sdk.getFCMToken("qa"); });
  EXPECT_EQ(found, token);
  EXPECT_NE(second.find("Found environment-scoped FCM token: legacy-token-0123456...\n"), std::string::npos);
}

TEST_F(KeychainHelperTest, ATokenIsShortenedForTheLogOnCharacterBoundaries) {
  // 19 ASCII letters plus "é" make 20 characters in 21 bytes. Cutting at 20 bytes would split the
  // "é", so the log keeps the whole 20th character.
  sdk.set("abcdefghijklmnopqrs\u00e9-tail", "fcm_token_qa");  // the "é" spans bytes 19 and 20
  const std::string lines = printed([&] { sdk.getFCMToken("qa"); });
  EXPECT_NE(lines.find("Found environment-scoped FCM token: abcdefghijklmnopqrs\u00e9...\n"), std::string::npos)
      << lines;
}

TEST_F(KeychainHelperTest, LookupOrderPrefersTheScopedToken) {
  const std::pair<const KeychainHelper*, const char*> places[] = {
      {&sdk, "fcm_token"}, {&sdk, "fcmToken"}, {&legacy, "fcm_token_staging"}, {&legacy, "fcm_token"}};
  // Each place stores "from-<key>" under its key, so the returned value shows which place
  // answered.
  for (const auto& [store, key] : places) store->set(std::string("from-") + key, key);
  std::optional<std::string> found;
  printed([&] { found = sdk.getFCMToken("staging"); });
  // With no scoped token for staging, the unscoped "fcm_token" in the default service wins, even
  // over the legacy service's "fcm_token_staging".
  EXPECT_EQ(found, "from-fcm_token");  // place b wins over c-f
  sdk.set("scoped", "fcm_token_staging");
  printed([&] { found = sdk.getFCMToken("staging"); });
  EXPECT_EQ(found, "scoped");
  // Production has no scoped item, so the lookup falls back to the default service's unscoped
  // token.
  printed([&] { found = sdk.getFCMToken("production"); });
  EXPECT_EQ(found, "from-fcm_token");
}

TEST_F(KeychainHelperTest, UnreadableStoreEndsTheLookupWithoutAnswer) {
  sdk.set("token", "fcm_token_sandbox");
  legacy.set("legacy", "fcm_token");
  // The same database under another device key: every item fails to open.
  platform::Services::current().setKeychain(
      platform::KeychainStore::open(services.home() / "Keychain", Bytes(32, 0x42)));

  // found starts out non-empty, so EXPECT_FALSE proves the lookup actually assigned an empty
  // result.
  std::optional<std::string> found = std::string("unset");
  const std::string out = printed([&] { found = sdk.getFCMToken("sandbox"); });
  EXPECT_FALSE(found);
  EXPECT_NE(out.find("\u274C Error retrieving FCM token: unableToRead(-26275)"), std::string::npos);
  // A read failure stops the lookup before any legacy fallback or migration.
  EXPECT_EQ(out.find("migrating"), std::string::npos);

  // getData reports the failure as a KeychainError carrying the kind and status seen in the log
  // line.
  try {
    sdk.getData("fcm_token_sandbox");
    ADD_FAILURE() << "read an item sealed under another key";
  } catch (const KeychainHelper::KeychainError& error) {
    EXPECT_EQ(error.kind(), KeychainHelper::KeychainError::Kind::unableToRead);
    EXPECT_EQ(error.status(), -26275);
  }
  // value turns the same failure into an empty result instead of throwing.
  EXPECT_FALSE(sdk.value("fcm_token_sandbox"));
}

TEST_F(KeychainHelperTest, ClearAllRemovesOnlyTheFixedNames) {
  for (const char* name : {"sandbox", "uat", "staging", "production", "development", "qa", "sandbox-env"}) {
    sdk.set("t", std::string("fcm_token_") + name);
  }
  // Only "sandbox" and "development" are removed; the "qa" and "sandbox-env" tokens remain.
  printed([&] { sdk.clearAllFCMTokens(); });
  EXPECT_FALSE(sdk.getData("fcm_token_sandbox"));
  EXPECT_FALSE(sdk.getData("fcm_token_development"));
  EXPECT_TRUE(sdk.getData("fcm_token_qa"));
  EXPECT_TRUE(sdk.getData("fcm_token_sandbox-env"));
}

TEST_F(KeychainHelperTest, NativeStorageStartsFromTheStoreAndWritesThrough) {
  // The arguments are a default value, an item name and a service. A missing item reads as the
  // default.
  NativeKeychainStorage fresh("default", "name", "com.quellora.sdk");
  EXPECT_EQ(fresh.wrappedValue(), "default");
  fresh.setWrappedValue("Ada");
  // The write reaches the store, so a second instance starts from "Ada".
  EXPECT_EQ(NativeKeychainStorage("default", "name", "com.quellora.sdk").wrappedValue(), "Ada");
}
