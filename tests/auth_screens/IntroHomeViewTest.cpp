#include <gtest/gtest.h>

#include <string>

#include "components/RelativeSize.h"
#include "platform/Services.h"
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
  IntroHomeViewTest() { platform::Services::current().setKeychain(platform::KeychainStore::inMemory()); }

  static platform::UserDefaults& defaults() { return *platform::Services::current().userDefaults(); }
  static void storeMemberId(const std::string& key, const std::string& id) {
    KeychainHelper(std::string(KeychainHelper::legacyService)).set(id, key);
  }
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
  storeMemberId("verification-qa-env", "M-1");
  ScreenHost host(IntroHomeView{});
  host.runUntilIdle();
  EXPECT_EQ(host.find(byId("authNeeded")).count(), 0u);
  EXPECT_TRUE(host.find(byText("intro_buttonAuthenticate")).one().isEnabled());
  tapEntry(host, "authenticateEntry");
  EXPECT_EQ(authenticationViews(host), 0u);  // stored for another environment

  defaults().set("appEnvironment", "qa-env");
  host.runUntilIdle();
  tapEntry(host, "authenticateEntry");
  ASSERT_EQ(authenticationViews(host), 1u);
  EXPECT_FALSE(showsHome(host));
}

TEST_F(IntroHomeViewTest, AKeychainThatFailsToReadShowsHomeWithoutAMemberId) {
  defaults().set("accountFullName", "Ada");
  platform::Services::current().setKeychain(platform::KeychainStore::open(services.home() / "keys", Bytes(3)));
  ScreenHost host(IntroHomeView{});
  host.runUntilIdle();
  ASSERT_TRUE(showsHome(host));
  tapEntry(host, "authenticateEntry");
  EXPECT_TRUE(showsHome(host));
  EXPECT_EQ(authenticationViews(host), 0u);
}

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
  EXPECT_NEAR(font->requestedSize, getRelativeHeight(32), 0.01);
  const auto entry = host.find(byId("authenticateEntry")).one().frame();
  EXPECT_LT(entry.origin.y + entry.size.height, 852);
}

}  // namespace
}  // namespace Quellora

namespace Quellora {
namespace {

using namespace platform::ui;

// The home screen over the reference service: an authentication round and back.
class IntroHomeAuthenticationTest : public testing::AuthScreensFixture {};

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
  host.advance(0.5);
  ASSERT_TRUE(settle(host, [&] { return shows(host, "successView"); }));
  host.advance(1.0);
  const bool home = settle(host, [&] { return shows(host, "verifyEntry"); });
  const std::string lines = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(home);
  EXPECT_NE(lines.find("✅ Authentication successful: "), std::string::npos) << lines;
  EXPECT_NE(lines.find("   Account: MEMB…\n"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("Account: MEMBER-123456"), std::string::npos) << lines;
}

}  // namespace
}  // namespace Quellora
