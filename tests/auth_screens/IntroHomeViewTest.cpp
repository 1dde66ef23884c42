/*
 * Tests the home screen on a ScreenHost. The checks cover which entries are enabled and what
 * tapping them presents, given the name in user defaults and the member id stored for the current
 * environment. They also cover the layout of the title, the entries and the version label. The
 * helpers find nodes by id, text or view type, and `tapEntry` runs the host until idle so a
 * presented screen is already in the tree when checked. A second suite uses AuthScreensFixture's
 * reference service to run a whole authentication and return home.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "components/RelativeSize.h"
#include "platform/Services.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/keychain/KeychainStore.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Views.h"
#include "quellora/QuelloraAuthenticationView.h"
#include "quellora/QuelloraVerificationView.h"
#include "screens/auth/IntroHomeView.h"
#include "service/KeychainHelper.h"
#include "testing/support/TestServices.h"
#include "tests/auth_screens/AuthScreensFixture.h"

namespace Quellora {
namespace {

using namespace platform::ui;

class IntroHomeViewTest : public ::testing::Test {
 protected:
  // Runs after `services` is built, so each test starts on a fresh in-memory keychain.
  IntroHomeViewTest() { platform::Services::current().setKeychain(platform::KeychainStore::inMemory()); }

  static platform::UserDefaults& defaults() { return *platform::Services::current().userDefaults(); }
  // Writes under the legacy service, the one the home screen reads member ids from.
  static void storeMemberId(const std::string& key, const std::string& id) {
    KeychainHelper(std::string(KeychainHelper::legacyService)).set(id, key);
  }
  // The home screen counts as shown while exactly one verify entry is in the tree; a presented
  // flow takes its place.
  static bool showsHome(const ScreenHost& host) { return host.find(byId("verifyEntry")).count() == 1; }
  static size_t authenticationViews(const ScreenHost& host) {
    return host.find(byType<QuelloraAuthenticationView>()).count();
  }
  static void tapEntry(ScreenHost& host, const std::string& id) {
    host.tap(host.find(byId(id)).one());
    host.runUntilIdle();
  }

  testing::TestServices services;
};

// A member id alone is not enough: without "accountFullName" the "authNeeded" prompt shows, the
// authenticate entry is disabled, and tapping it presents nothing.
TEST_F(IntroHomeViewTest, WithoutAFullNameTheAuthenticateEntryIsGreyAndDoesNothing) {
  storeMemberId("verification-stage", "M-1");
  ScreenHost host(IntroHomeView{});
  host.runUntilIdle();
  EXPECT_EQ(host.find(byId("authNeeded")).count(), 1u);
  EXPECT_FALSE(host.find(byText("intro_buttonAuthenticate")).one().isEnabled());
  tapEntry(host, "authenticateEntry");
  EXPECT_TRUE(showsHome(host));
  EXPECT_EQ(authenticationViews(host), 0u);
}

TEST_F(IntroHomeViewTest, TheAuthenticateEntryNeedsTheMemberIdOfTheCurrentEnvironment) {
  defaults().set("accountFullName", "");  // an empty name counts
  // The id is stored for qa-env while the environment is still the default staging, so the entry
  // is enabled by the name but its tap presents nothing.
  storeMemberId("verification-qa-env", "M-1");
  ScreenHost host(IntroHomeView{});
  host.runUntilIdle();
  EXPECT_EQ(host.find(byId("authNeeded")).count(), 0u);
  EXPECT_TRUE(host.find(byText("intro_buttonAuthenticate")).one().isEnabled());
  tapEntry(host, "authenticateEntry");
  EXPECT_EQ(authenticationViews(host), 0u);  // stored for another environment

  defaults().set("appEnvironment", "qa-env");
  // Idling lets the view reread the environment, so the same stored id now matches and the tap
  // presents one authentication view.
  host.runUntilIdle();
  tapEntry(host, "authenticateEntry");
  ASSERT_EQ(authenticationViews(host), 1u);
  EXPECT_FALSE(showsHome(host));
}

TEST_F(IntroHomeViewTest, AKeychainThatFailsToReadShowsHomeWithoutAMemberId) {
  defaults().set("accountFullName", "Ada");
  // A keychain that fails to read leaves the home screen up with no member id, so the tap presents
  // nothing even with a name stored.
  platform::Services::current().setKeychain(platform::KeychainStore::open(services.home() / "keys", Bytes(3)));
  ScreenHost host(IntroHomeView{});
  host.runUntilIdle();
  ASSERT_TRUE(showsHome(host));
  tapEntry(host, "authenticateEntry");
  EXPECT_TRUE(showsHome(host));
  EXPECT_EQ(authenticationViews(host), 0u);
}

// Verifying needs neither a name nor an id, and the verification view is presented even when the
// stored environment is unknown.
TEST_F(IntroHomeViewTest, TheVerifyEntryPresentsTheFlowInTheStoredEnvironment) {
  defaults().set("appEnvironment", "bogus");  // unknown: Staging
  ScreenHost host(IntroHomeView{});
  host.runUntilIdle();
  tapEntry(host, "verifyEntry");
  EXPECT_FALSE(showsHome(host));
  EXPECT_EQ(host.find(byType<QuelloraVerificationView>()).count(), 1u);
}

// The title lines keep their 32-point design size: a 500-point system font
// would push the entries off the screen.
TEST_F(IntroHomeViewTest, TheTitleKeepsItsDesignSizeAndTheEntriesStayOnScreen) {
  ScreenHost host(IntroHomeView{});
  host.runUntilIdle();
  const auto font = host.find(byText("intro_viewTitle.1")).one().font();
  ASSERT_TRUE(font);
  // The expected size is the 32-point design size scaled by getRelativeHeight, within 0.01.
  EXPECT_NEAR(font->requestedSize, getRelativeHeight(32), 0.01);
  const auto entry = host.find(byId("authenticateEntry")).one().frame();
  // The authenticate entry's bottom edge must stay above 852.
  EXPECT_LT(entry.origin.y + entry.size.height, 852);
}

// A long verify label wraps at its full size; only the authenticate entry keeps
// to one line, shrinking to half its size.
TEST_F(IntroHomeViewTest, OnlyTheAuthenticateEntryKeepsToOneLine) {
  // Writes a strings file into the bundle's en.lproj so both entries read the long label; it is
  // removed after the first layout, and the labels still carry the text, as the later lookups
  // show.
  const auto strings = platform::Services::current().mainBundle()->bundlePath() / "en.lproj";
  std::filesystem::create_directories(strings);
  const std::string longLabel = "Verify your identity with a government document today";
  std::ofstream(strings / "Localizable.strings") << "\"intro_buttonVerify\" = \"" << longLabel << "\";\n"
                                                 << "\"intro_buttonAuthenticate\" = \"" << longLabel << "\";\n";
  ScreenHost host(IntroHomeView{});
  host.runUntilIdle();
  std::filesystem::remove_all(strings);
  const NodeRef verify = host.find(byId("verifyEntry")).one();
  const NodeRef authenticate = host.find(byId("authenticateEntry")).one();
  SCOPED_TRACE(host.dump());
  // Finds the label inside a given entry, which tells the two identical texts apart.
  const auto labelOf = [&](const NodeRef& entry) { return host.find(byText(longLabel).within(entry)).one(); };
  const NodeRef verifyLabel = labelOf(verify);
  EXPECT_GT(verifyLabel.lineCount(), 1);
  // The verify label wraps at full size: its used size equals the requested one.
  EXPECT_DOUBLE_EQ(verifyLabel.font()->usedSize, verifyLabel.font()->requestedSize);
  const NodeRef authenticateLabel = labelOf(authenticate);
  EXPECT_EQ(authenticateLabel.lineCount(), 1);
  // The authenticate label keeps to one line by shrinking below its requested size.
  EXPECT_LT(authenticateLabel.font()->usedSize, authenticateLabel.font()->requestedSize);
}

// The label's 500-point text with its 0.01 scale factor fills the room the column
// leaves below the prompt, wrapping and shrinking to its width and height.
TEST_F(IntroHomeViewTest, TheVersionLabelFillsTheRoomBelowThePromptAndStaysOnScreen) {
  platform::Services::current().setMainBundle(std::make_shared<const platform::Bundle>(
      QUELLORA_TEST_HOST_BUNDLE, nlohmann::json{{"CFBundleShortVersionString", "2.1.0"}, {"CFBundleVersion", "45"}}));
  ScreenHost host(IntroHomeView{});
  host.runUntilIdle();
  const NodeRef label = host.find(byId("VersionView")).one();
  SCOPED_TRACE(host.dump());
  EXPECT_EQ(label.text(), "Version: 2.1.0.45 ");
  EXPECT_FALSE(label.isEllipsized());
  const Rect frame = label.frame();
  const Rect prompt = host.find(byId("authNeeded")).one().frame();
  // The label begins at least getRelativeHeight(40) below the prompt and lies within 0 to 393
  // across and above 852. Its end past 850 and a used size over 40 show it fills the room rather
  // than shrinking far.
  EXPECT_GE(frame.origin.y, prompt.origin.y + prompt.size.height + getRelativeHeight(40));
  EXPECT_GE(frame.origin.x, 0);
  EXPECT_LE(frame.origin.x + frame.size.width, 393);
  EXPECT_LE(frame.origin.y + frame.size.height, 852);
  EXPECT_GT(frame.origin.y + frame.size.height, 850);
  EXPECT_GT(label.font()->usedSize, 40);
}

}  // namespace
}  // namespace Quellora

namespace Quellora {
namespace {

using namespace platform::ui;

// The home screen over the reference service: an authentication round and back.
class IntroHomeAuthenticationTest : public testing::AuthScreensFixture {};

// Sets the sandbox environment and a stored name, enrols an active member, and queues one
// successful biometric check.
TEST_F(IntroHomeAuthenticationTest, AnAuthenticationComesBackHomeAndPrintsTheAccountShortened) {
  platform::Services::current().userDefaults()->set("appEnvironment", "sandbox");
  platform::Services::current().userDefaults()->set("accountFullName", "Ada");
  enrol("MEMBER-123456");
  service->addMember("MEMBER-123456", true);
  biometrics->enqueue({true, std::nullopt, {}});
  ScreenHost host(IntroHomeView{});
  host.runUntilIdle();
  ::testing::internal::CaptureStdout();
  host.tap(host.find(byId("authenticateEntry")).one());
  // 0.5 s covers the delayed start; after success a further second lets the result go out and the
  // view return home.
  host.advance(0.5);
  ASSERT_TRUE(settle(host, [&] { return shows(host, "successView"); }));
  host.advance(1.0);
  const bool home = settle(host, [&] { return shows(host, "verifyEntry"); });
  const std::string lines = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(home);
  EXPECT_NE(lines.find("✅ Authentication successful: "), std::string::npos) << lines;
  // "MEMBER-123456" prints as "MEMB…", and the full number never appears.
  EXPECT_NE(lines.find("   Account: MEMB…\n"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("Account: MEMBER-123456"), std::string::npos) << lines;
}

}  // namespace
}  // namespace Quellora
