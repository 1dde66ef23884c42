#include "quellora/LocalizationManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

#include "quellora/LocalizationKeys.h"
#include "quellora/SDKLocalizedText.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Text.h"
#include "testing/support/TestServices.h"

using namespace Quellora;
using namespace Quellora::platform::ui;
namespace fs = std::filesystem;
using K = LocalizationKeys;

namespace {

void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

class LocalizationManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { LocalizationManager::resetForTesting(); }
  void TearDown() override { LocalizationManager::resetForTesting(); }
  LocalizationManager& manager() { return LocalizationManager::shared(); }
  // The host's table and its QuelloraSDK.bundle table (the main bundle is the test home).
  void writeTables(const std::string& host, const std::string& kit) {
    write(services.home() / "en.lproj" / "Localizable.strings", host);
    write(services.home() / "QuelloraSDK.bundle" / "en.lproj" / "Localizable.strings", kit);
  }
  Quellora::testing::TestServices services;
};

TEST(LocalizationKeys, ListsTheKeysInOrderAndMatchesExactly) {
  const auto keys = LocalizationKeys::allKeys();
  ASSERT_EQ(keys.size(), 115u);
  EXPECT_EQ(keys.front(), "welcome_title");
  EXPECT_EQ(keys.back(), "complete");
  EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), 115u);
  EXPECT_EQ(K::permissionNFCTitle, "permission_nfc_title");
  EXPECT_EQ(K::permissionNFCMessage, "permission_nfc_message");
  EXPECT_EQ(K::stepNFCRead, "step_nfc_read");
  EXPECT_EQ(K::holdPhoneToPassport, "hold_phone_to_passport");
  for (const auto& key : keys) {
    for (char c : key) EXPECT_TRUE((c >= 'a' && c <= 'z') || c == '_') << key;
  }
  struct Case {
    const char* text;
    bool valid;
  };
  for (const Case& c : {Case{"permission_nfc_title", true}, Case{"ok", true}, Case{"permissionNFCTitle", false},
                        Case{"Welcome_title", false}, Case{"welcome_titlE", false}, Case{"", false}}) {
    EXPECT_EQ(LocalizationKeys::isValidKey(c.text), c.valid) << c.text;
  }
}

TEST_F(LocalizationManagerTest, SixLayersInOrder) {
  writeTables("\"layer_host\" = \"from host\";\n\"welcome_title\" = \"Host welcome\";\n"
              "\"layer_kit\" = \"host wins over kit\";\n\"echo\" = \"echo\";\n",
              "\"layer_kit_only\" = \"from kit bundle\";\n\"error_title\" = \"kit error\";\n"
              "\"success_title\" = \"kit success\";\n\"echo\" = \"kit echo\";\n");
  manager().addOverride("layer_host", "overridden");
  // 1 override beats the host table
  EXPECT_EQ(manager().string("layer_host", "fb"), "overridden");
  // 2 host table beats the English texts
  EXPECT_EQ(manager().string(std::string(K::welcomeTitle), "fb"), "Host welcome");
  EXPECT_EQ(manager().string("layer_kit", "fb"), "host wins over kit");
  // 3 English texts beat the kit bundle
  EXPECT_EQ(manager().string(std::string(K::errorTitle), "fb"), "Error");
  // 4 the kit bundle, for keys without an English text
  EXPECT_EQ(manager().string(std::string(K::successTitle), "fb"), "kit success");
  EXPECT_EQ(manager().string("layer_kit_only", std::nullopt), "from kit bundle");
  // a host entry equal to its key is passed over
  EXPECT_EQ(manager().string("echo", "fb"), "kit echo");
  // 5 fallback (also empty), 6 the key
  EXPECT_EQ(manager().string("nowhere", "fb"), "fb");
  EXPECT_EQ(manager().string("nowhere", ""), "");
  EXPECT_EQ(manager().string("nowhere", std::nullopt), "nowhere");

  manager().addOverride("empty", "");
  EXPECT_EQ(manager().string("empty", "fb"), "");
  EXPECT_TRUE(manager().hasOverride("empty"));
  EXPECT_EQ(manager().successTitle(), "Verification Complete");
  manager().addOverride(std::string(K::successTitle), "ignored");
  EXPECT_EQ(manager().successTitle(), "Verification Complete");
  manager().addOverride(std::string(K::verificationSuccessTitle), "Done!");
  EXPECT_EQ(manager().successTitle(), "Done!");
}

TEST_F(LocalizationManagerTest, KitBundleIsReadAgainAtEachLookup) {
  writeTables("", "\"late\" = \"first\";\n");
  EXPECT_EQ(manager().string("late", std::nullopt), "first");
  write(services.home() / "QuelloraSDK.bundle" / "en.lproj" / "Localizable.strings", "\"late\" = \"second\";\n");
  EXPECT_EQ(manager().string("late", std::nullopt), "second");
}

TEST_F(LocalizationManagerTest, HostileFormatsComeBackUnformatted) {
  struct Case {
    std::string text;
    std::vector<platform::FormatArgument> arguments;
    std::string expected;
  };
  const Case cases[] = {
      {"%d of %@", {3, "five"}, "3 of five"},
      {"100%% sure", {1}, "100% sure"},
      {"written %n", {1}, "written %n"},
      {"%@%@", {"one"}, "%@%@"},
      {"%1$s", {42}, "%1$s"},
      {"%99999s", {"x"}, "%99999s"},
      {"%3$d", {1, 2}, "%3$d"},
      {"%s and %s", {"a", "b"}, "a and b"},
  };
  for (const Case& c : cases) {
    manager().addOverride("hostile", c.text);
    EXPECT_EQ(manager().string("hostile", std::nullopt, c.arguments), c.expected) << c.text;
  }
  // Without arguments nothing is formatted; a missing key formats the fallback.
  manager().addOverride("percent", "50% off %d");
  EXPECT_EQ(manager().string("percent", std::nullopt), "50% off %d");
  EXPECT_EQ(manager().string("nowhere", std::string("%d left"), {7}), "7 left");
}

TEST_F(LocalizationManagerTest, ControlCharactersAreKeptVerbatim) {
  const std::string key = "k\x01\n\t";
  const std::string value = "v\x1b[31m\r\n";
  manager().addOverride(key, value);
  EXPECT_EQ(manager().string(key, std::nullopt), value);
}

TEST_F(LocalizationManagerTest, LocaleAndDebugInfo) {
  EXPECT_EQ(manager().getDebugInfo().substr(0, 46), "Localization Manager Debug Info:\n\nConfiguratio");
  const std::string fresh = manager().getDebugInfo();
  EXPECT_NE(fresh.find("- Active Overrides: 0\n- Logging: disabled\n\nOverrides:\n- None\n\nDefault Strings: 62 loaded"),
            std::string::npos)
      << fresh;
  const std::string before = manager().string(std::string(K::cancel), std::nullopt);
  manager().setLocale({"de_DE"});
  EXPECT_EQ(manager().currentLanguageCode.value(), "de");
  EXPECT_EQ(manager().string(std::string(K::cancel), std::nullopt), before);
  for (const char* odd : {"", "C", "../..", "\x01x", "1234", "verylonglanguage_US"}) {
    manager().setLocale({odd});
    EXPECT_EQ(manager().currentLanguageCode.value(), "en") << odd;
  }
  manager().setOverrides({{"b", "2"}, {"a", "1"}});
  EXPECT_NE(manager().getDebugInfo().find("Overrides:\n- a = 1\n- b = 2\n"), std::string::npos);
}

TEST_F(LocalizationManagerTest, PrintsOnlyWithLoggingOn) {
  ::testing::internal::CaptureStdout();
  manager().setOverrides({{"a", "1"}});
  manager().string("a", std::nullopt);
  manager().removeOverride("none");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  manager().setLogging(true);
  ::testing::internal::CaptureStdout();
  manager().setOverrides({});
  manager().removeOverride("none");
  manager().string("nowhere", std::nullopt);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "📝 LocalizationManager: Set 0 overrides\n📝 LocalizationManager: Override removed - none\n"
            "❌ LocalizationManager: No string found for 'nowhere'\n");
}

TEST_F(LocalizationManagerTest, LookupsAndChangesFromManyThreads) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < 300; ++i) {
        const std::string key = "k" + std::to_string(i % 7);
        if (t % 2) {
          manager().addOverride(key, std::to_string(i));
          manager().removeOverride(key);
        } else {
          manager().string(key, std::string("%d"), {i});
          manager().overrideKeys();
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(manager().overrideCount(), 0u);
}

TEST_F(LocalizationManagerTest, LocalizedTextRedrawsOnLocaleChangeOnly) {
  ScreenHost host(SDKLocalizedText::welcomeTitle());
  EXPECT_EQ(host.find(byText("Welcome")).count(), 1u);
  manager().addOverride(std::string(K::welcomeTitle), "Hello there");
  host.runUntilIdle();
  EXPECT_EQ(host.find(byText("Welcome")).count(), 1u);  // an override change announces nothing
  manager().setLocale({"fr_FR"});
  host.runUntilIdle();
  EXPECT_EQ(host.find(byText("Hello there")).count(), 1u);

  manager().addOverride(std::string(K::welcomeTitle), "From elsewhere");
  std::thread([this] { manager().setLocale({"it_IT"}); }).join();  // redrawn through the main queue
  services.drainMainQueue();
  host.runUntilIdle();
  EXPECT_EQ(host.find(byText("From elsewhere")).count(), 1u);
}

TEST_F(LocalizationManagerTest, LocaleComesFromTheEnvironmentOrIsEnglish) {
  const char* saved[3];
  const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::string keep[3];
  for (int i = 0; i < 3; ++i) {
    saved[i] = std::getenv(names[i]);
    if (saved[i]) keep[i] = saved[i];
    ::unsetenv(names[i]);
  }
  struct Case {
    const char* lang;
    const char* identifier;
    const char* code;
  };
  for (const Case& c : {Case{"de_DE.UTF-8", "de_DE", "de"}, Case{"pt_BR@latin", "pt_BR", "pt"}, Case{"C", "en", "en"},
                        Case{"../../etc", "en", "en"}, Case{"xy", "en", "en"}, Case{"", "en", "en"}}) {
    ::setenv("LANG", c.lang, 1);
    LocalizationManager::resetForTesting();
    EXPECT_EQ(manager().currentLocale.value().identifier, c.identifier) << c.lang;
    EXPECT_EQ(manager().currentLanguageCode.value(), c.code) << c.lang;
  }
  for (int i = 0; i < 3; ++i) {
    if (saved[i]) ::setenv(names[i], keep[i].c_str(), 1); else ::unsetenv(names[i]);
  }
}

TEST_F(LocalizationManagerTest, LocalizedTextFactoriesArgumentsAndAccessibility) {
  EXPECT_EQ(SDKLocalizedText::successTitle().key, "verification_success_title");
  EXPECT_EQ(SDKLocalizedText::successTitle().fallback, "Verification Complete");
  EXPECT_EQ(SDKLocalizedText::processingTitle().localizedString(), "Processing");
  EXPECT_EQ(SDKLocalizedText("none_here", "Fallback").localizedString(), "Fallback");
  manager().addOverride("count", "%d of %d");
  EXPECT_EQ(SDKLocalizedText("count", "", {2, 5}).localizedString(), "2 of 5");
  EXPECT_EQ(SDKLocalizedText("count", "").localizedString(), "%d of %d");
  EXPECT_EQ(sdkLocalized("none_here", std::nullopt), "none_here");
  EXPECT_EQ(sdkLocalized("count", std::nullopt, {1, 2}), "1 of 2");

  manager().addOverride("label_key", "Overridden label");
  ScreenHost host(accessibilityHint(accessibilityLabel(Text::verbatim("x"), "label_key", "fb"), "hint_key", "Hint fb"));
  const NodeRef node = host.find(byText("x")).one();
  EXPECT_EQ(node.accessibilityLabel(), "Overridden label");
  EXPECT_EQ(node.accessibilityHint(), "Hint fb");
}

}  // namespace
