/*
 * Checks the developer panel and the version label against a test service environment. The panel's
 * cases are how secrets are masked, when the isDeveloperMode default shows it, which legacy
 * keychain rows it reads, how it lays out inside its card, and how host strings translate it. The
 * fixture resets ColorManager and AppConstants before each test, and AppConstants again after, so
 * client ids set by one test do not reach the next. hostBundle installs a main bundle rooted at
 * the test home, with an optional English strings table. After changing a default, each test calls
 * runUntilIdle before reading the host again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "components/DeveloperModeView.h"
#include "components/VersionView.h"
#include "platform/Services.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Views.h"
#include "quellora/AppConstants.h"
#include "service/KeychainHelper.h"
#include "testing/support/TestServices.h"
#include "theme/ColorManager.h"

using namespace Quellora;
using namespace Quellora::platform::ui;

namespace {
// Shared fixture: a fresh TestServices per test, plus a keychain helper on the legacy service that
// the panel reads from.
class DeveloperPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ColorManager::resetForTesting();
    AppConstants::resetForTesting();
  }
  // Tests call AppConstants::setClientId and setClientGroupId, so the reset also has to happen on
  // the way out.
  void TearDown() override { AppConstants::resetForTesting(); }

  // The panel and the version label both read their flags from these defaults, so tests toggle
  // them here.
  platform::UserDefaults& defaults() { return *platform::Services::current().userDefaults(); }
  // The main bundle with these Info keys and, optionally, an English strings table.
  void hostBundle(nlohmann::json info, const std::string& strings = {}) {
    // An empty table writes no file. The version tests then show the untranslated keys, such as
    // "versionLabel".
    if (!strings.empty()) {
      std::filesystem::create_directories(services.home() / "en.lproj");
      std::ofstream(services.home() / "en.lproj" / "Localizable.strings") << strings;
    }
    // The bundle root is the same home directory that holds en.lproj. Calling this again within
    // one test replaces the main bundle, as the loop in the missing-keys test does.
    platform::Services::current().setMainBundle(std::make_shared<const platform::Bundle>(services.home(), std::move(info)));
  }
  // Collects the strings in the order find returns the Text nodes. The expected vectors below
  // depend on that order matching the panel's top-to-bottom rows.
  std::vector<std::string> texts(const ScreenHost& host) {
    std::vector<std::string> out;
    const auto found = host.find(byKind("Text"));
    for (const auto& node : found.all()) out.push_back(node.text());
    return out;
  }

  // Declared before legacy, so the test services are built before the keychain helper, since
  // members initialise in declaration order.
  Quellora::testing::TestServices services;
  // Tests write the member id under "verification" and the token under "FCMRegistrationToken"
  // through this helper.
  KeychainHelper legacy{std::string(KeychainHelper::legacyService)};
};
}  // namespace

TEST_F(DeveloperPanelTest, MasksSecretsToTheirLastFourCharacters) {
  // Each pair is a secret and its masked form. Empty stays empty. Four characters or fewer become
  // the mask mark alone. Longer input keeps only its last four characters after the mark, so
  // "abcde" keeps "bcde". The five-é case counts characters, not bytes: its expected text keeps
  // four whole two-byte é.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"abc", "\xE2\x80\xA6"},
      {"abcd", "\xE2\x80\xA6"},
      {"abcde", "\xE2\x80\xA6" "bcde"},
      {"fcm-token:APA91bHx9", "\xE2\x80\xA6" "bHx9"},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "\xE2\x80\xA6\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},  // five é
  };
  // Streaming the secret names the failing case in the assertion message.
  for (const auto& [secret, shown] : cases) EXPECT_EQ(DeveloperModeView::masked(secret), shown) << secret;
}

TEST_F(DeveloperPanelTest, HiddenWithoutDeveloperModeAndRedrawnWhenTheFlagChanges) {
  ::testing::internal::CaptureStdout();
  // Built with the flag unset. Capturing stdout shows that a hidden panel prints nothing,
  // including the service lines printed once it is shown.
  ScreenHost host(View(DeveloperModeView{}), {.size = Size{393, 852}});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "nothing printed while hidden";
  EXPECT_EQ(host.find(byText("DEVELOPER MODE")).count(), 0u);

  ::testing::internal::CaptureStdout();
  // Setting the flag and running the host rebuilds the panel, which prints its service lines as it
  // appears.
  defaults().set("isDeveloperMode", true);
  host.runUntilIdle();
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(host.find(byText("DEVELOPER MODE")).count(), 1u);
  EXPECT_NE(printed.find("Auth Service: "), std::string::npos) << printed;
  EXPECT_NE(printed.find("Verification Service: "), std::string::npos) << printed;
  // No keychain items: title, device, model, client ids, environment, the gray token line.
  EXPECT_EQ(texts(host), (std::vector<std::string>{"DEVELOPER MODE", "Device ID: 6F9619FF-8B86-4D11-B42D-00C04FC964FF",
                                                   "Model: iPhone; iOS: 18.2", "ClientId: 1 | ClientGroupId: 1",
                                                   "Environment: sandbox-env",
                                                   "FCM Token: Not available (handled by client app)"}));

  // A known environment name is shown as stored. An unknown one falls back to the same
  // "sandbox-env" text seen when no environment is set.
  defaults().set("appEnvironment", "sandbox");
  host.runUntilIdle();
  EXPECT_EQ(host.find(byText("Environment: sandbox")).count(), 1u);
  defaults().set("appEnvironment", "no-such-environment");
  host.runUntilIdle();
  EXPECT_EQ(host.find(byText("Environment: sandbox-env")).count(), 1u);

  ::testing::internal::CaptureStdout();
  // The captured output is discarded; only the panel's disappearance is checked.
  defaults().set("isDeveloperMode", false);
  host.runUntilIdle();
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(host.find(byText("DEVELOPER MODE")).count(), 0u);
}

TEST_F(DeveloperPanelTest, ShowsMemberIdAndTokenMaskedFromTheLegacyKeychainService) {
  // The argument order is value first, then key.
  legacy.set(std::string("MEMBER-00042917"), "verification");
  legacy.set(std::string("dGhpcy1pcy1hLXB1c2gtdG9rZW4"), "FCMRegistrationToken");
  KeychainHelper::standard().set(std::string("other-service-token"), "FCMRegistrationToken");  // not read
  defaults().set("isDeveloperMode", true);
  // These values replace the "1 | 1" seen by default. TearDown resets them.
  AppConstants::setClientId(7);
  AppConstants::setClientGroupId(1200);
  ::testing::internal::CaptureStdout();
  // The panel reads the keychain and the defaults when the host builds it, so all data is written
  // first.
  ScreenHost host(View(DeveloperModeView{}), {.size = Size{393, 852}});
  ::testing::internal::GetCapturedStdout();

  EXPECT_EQ(texts(host), (std::vector<std::string>{"DEVELOPER MODE", "Device ID: 6F9619FF-8B86-4D11-B42D-00C04FC964FF",
                                                   "Model: iPhone; iOS: 18.2", "ClientId: 7 | ClientGroupId: 1200",
                                                   "Account Number: \xE2\x80\xA6" "2917", "Environment: sandbox-env",
                                                   "FCM Device Token: \xE2\x80\xA6" "rZW4)"}));
  // The whole view dump is searched, not only the visible texts, so the raw member id and token
  // appear in no node of the tree.
  EXPECT_EQ(host.dump().find("MEMBER-00042917"), std::string::npos);
  EXPECT_EQ(host.dump().find("dGhpcy1pcy1hLXB1c2gtdG9rZW4"), std::string::npos);

  // An empty member id keeps its row; an empty token shows the gray line.
  legacy.set(std::string(""), "verification");
  legacy.set(std::string(""), "FCMRegistrationToken");
  ::testing::internal::CaptureStdout();
  // A new host reads the emptied items again. An empty member id still yields its row with nothing
  // after the label, while an empty token switches to the gray line.
  ScreenHost again(View(DeveloperModeView{}), {.size = Size{393, 852}});
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(again.find(byText("Account Number: ")).count(), 1u);
  EXPECT_EQ(again.find(byText("FCM Token: Not available (handled by client app)")).count(), 1u);
}

TEST_F(DeveloperPanelTest, TheTitleFitsTheCardAndNoRowsOverlap) {
  legacy.set(std::string("MEMBER-00042917"), "verification");
  legacy.set(std::string("dGhpcy1pcy1hLXB1c2gtdG9rZW4"), "FCMRegistrationToken");
  defaults().set("isDeveloperMode", true);
  ::testing::internal::CaptureStdout();
  ScreenHost host(View(DeveloperModeView{}), {.size = Size{393, 852}});
  ::testing::internal::GetCapturedStdout();
  // The card is found by its identifier. Every text below must be drawn inside this frame.
  const Rect card = host.find(byId("DeveloperModeView")).one().frame();
  const auto texts = host.find(byKind("Text")).all();
  // Seven texts: the title, plus six rows with both keychain items present (device, model, client
  // ids, account, environment, token).
  ASSERT_EQ(texts.size(), 7u);
  // The title, set at 500 points, shrinks into the card on one line, whole.
  const NodeRef title = texts.front();
  EXPECT_EQ(title.text(), "DEVELOPER MODE");
  EXPECT_EQ(title.lineCount(), 1);
  // The bounds 20 and 60 only show that shrinking happened and kept the title readable. The test
  // does not pin an exact size.
  EXPECT_LT(title.font()->usedSize, 60);
  EXPECT_GT(title.font()->usedSize, 20);
  // Horizontally the whole drawn box must fit the card. Vertically only the bottom edge is checked
  // against both card edges.
  for (const NodeRef& text : texts) {
    const Rect drawn = text.drawnBounds();
    EXPECT_GE(drawn.origin.x, card.origin.x) << text.text();
    EXPECT_LE(drawn.origin.x + drawn.size.width, card.origin.x + card.size.width) << text.text();
    EXPECT_GE(drawn.origin.y + drawn.size.height, card.origin.y) << text.text();
    EXPECT_LE(drawn.origin.y + drawn.size.height, card.origin.y + card.size.height) << text.text();
  }
  // Each row is drawn below the one before it (the token row at 0.6 included).
  for (size_t i = 1; i < texts.size(); ++i) {
    // Drawn bounds are compared, not layout frames, so any scale applied when drawing, such as the
    // token row's 0.6, is taken into account.
    const Rect above = texts[i - 1].drawnBounds(), row = texts[i].drawnBounds();
    EXPECT_GE(row.origin.y, above.origin.y + above.size.height) << texts[i].text();
  }
}

TEST_F(DeveloperPanelTest, RowsAreHostStringsFormattedWithTheirValues) {
  // The table translates the device row and reorders the client-id format with positional
  // specifiers. With ClientId 1 and ClientGroupId 1, "%2$lld / %1$lld" gives "1 / 1".
  hostBundle(nlohmann::json::object(), "\"Device ID: %@\" = \"Geraet: %@\";\n\"ClientId: %lld | ClientGroupId: %lld\" = \"%2$lld / %1$lld\";\n");
  defaults().set("isDeveloperMode", true);
  ::testing::internal::CaptureStdout();
  ScreenHost host(View(DeveloperModeView{}), {.size = Size{393, 852}});
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(host.find(byText("Geraet: 6F9619FF-8B86-4D11-B42D-00C04FC964FF")).count(), 1u);
  EXPECT_EQ(host.find(byText("1 / 1")).count(), 1u);
}

TEST_F(DeveloperPanelTest, CardIsScaledToTheScreen) {
  defaults().set("isDeveloperMode", true);
  ::testing::internal::CaptureStdout();
  ScreenHost host(View(DeveloperModeView{}), {.size = Size{393, 852}});
  ::testing::internal::GetCapturedStdout();
  const Rect card = host.find(byId("DeveloperModeView")).one().frame();
  // The width is checked only to 0.01 points on a 393-point-wide screen.
  EXPECT_NEAR(card.size.width, 367.848, 0.01);
}

TEST_F(DeveloperPanelTest, VersionLabelInItsFourForms) {
  hostBundle({{"CFBundleShortVersionString", "2.1.0"}, {"CFBundleVersion", "45"}});
  ScreenHost host(View(VersionView{}), {.size = Size{393, 852}});
  auto line = [&] { return host.find(byId("VersionView")).one().text(); };
  EXPECT_EQ(line(), "versionLabel: 2.1.0.45 ");
  // Demo mode adds " D" after the version. Developer mode adds " |  Developer Mode" after the
  // trailing space. The two are independent, giving four forms.
  defaults().set("isDemoMode", true);
  host.runUntilIdle();
  EXPECT_EQ(line(), "versionLabel: 2.1.0.45 D ");
  defaults().set("isDeveloperMode", true);
  host.runUntilIdle();
  EXPECT_EQ(line(), "versionLabel: 2.1.0.45 D  |  Developer Mode");
  defaults().set("isDemoMode", false);
  host.runUntilIdle();
  EXPECT_EQ(line(), "versionLabel: 2.1.0.45  |  Developer Mode");
}

TEST_F(DeveloperPanelTest, VersionLabelWithMissingVersionKeysAndAHostTranslation) {
  // A missing key drops its part and its joining dot. With neither key the label is the key, a
  // colon and two spaces, as the empty version and the trailing space still remain.
  const std::pair<nlohmann::json, std::string> infos[] = {
      {{{"CFBundleShortVersionString", "3.0"}}, "versionLabel: 3.0 "},
      {{{"CFBundleVersion", "77"}}, "versionLabel: 77 "},
      {nlohmann::json::object(), "versionLabel:  "},
  };
  for (const auto& [info, expected] : infos) {
    hostBundle(info);
    ScreenHost host(View(VersionView{}), {.size = Size{393, 852}});
    EXPECT_EQ(host.find(byId("VersionView")).one().text(), expected) << info.dump();
  }
  // The expected texts fit the format "%@: %@%@ %@" with arguments label, version, demo mark and
  // developer suffix. Reordered as "%1$@ %2$@%3$@%4$@", this gives "Version" + " " + "3.0" + "" +
  // " |  Developer Mode".
  hostBundle({{"CFBundleShortVersionString", "3.0"}},
             "\"versionLabel\" = \"Version\";\n\"%@: %@%@ %@\" = \"%1$@ %2$@%3$@%4$@\";\n");
  defaults().set("isDeveloperMode", true);
  ScreenHost host(View(VersionView{}), {.size = Size{393, 852}});
  EXPECT_EQ(host.find(byId("VersionView")).one().text(), "Version 3.0 |  Developer Mode");
}
