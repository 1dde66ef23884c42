/*
 * Tests the id-collection screen with the facade configured for sandbox and the id included.
 * `screen()` builds the view with counters for completions and back presses. The tests cover when
 * continue is enabled, the trimming of the stored value, pre-fill from the keychain, the printed
 * log line with a shortened id, a failing keychain, the error banner, the icon's tint, and the
 * delayed focus. Focus cancellation is tested through `Removable`, whose state binding the test
 * can reach in order to take the screen off.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FlowViewsFixture.h"
#include "platform/ui/Ctx.h"
#include "screens/flow/CollectOktaIDView.h"
#include "service/LogRedaction.h"
#include "theme/ColorManager.h"
#include "quellora/SDKColorScheme.h"

namespace Quellora::test {
namespace {

using namespace platform::ui;
using Env = QuelloraVerificationView::QuelloraEnvironment;

// Hosts the screen so that a test can take it off screen again.
struct Removable {
  // The binding is written on every body call, so after the first render the test holds the live
  // `shown` state and can set it to false.
  std::shared_ptr<std::optional<Binding<bool>>> shown;
  View content;
  View body(Ctx& ctx) const {
    // The state starts true. When it is set to false, `If` drops the content and the screen leaves
    // the tree.
    auto state = ctx.state<bool>("shown", true);
    *shown = state.binding();
    return If(state.get(), content);
  }
};

class CollectOktaIDViewTest : public FlowViewsTest {
 protected:
  CollectOktaIDViewTest() { configure(Environment::sandbox, true); }

  // `Env::production` is what the view is given, but the tests read and write the id under the
  // facade's configured environment, first sandbox and then QA in one test.
  View screen(std::optional<std::string> errorMessage = std::nullopt) {
    return View(CollectOktaIDView{std::move(errorMessage), Env::production, [this] { ++completes; },
                                  [this] { ++backs; }});
  }
  static NodeRef continueButton(const ScreenHost& host) {
    // Picks the Button inside the node tagged `continueButton`, so the enabled state read is that
    // of the control itself.
    return host.find(byKind("Button").within(host.find(byId("continueButton")).one())).one();
  }
  static void type(ScreenHost& host, const std::string& text) {
    // `ASSERT_TRUE` in a void helper returns from the helper only; the calling test carries on.
    ASSERT_TRUE(host.type(host.find(byKind("TextField")).one(), text));
  }
  // What the continue press printed.
  static std::string pressContinue(ScreenHost& host) {
    ::testing::internal::CaptureStdout();
    host.tap(continueButton(host));
    return ::testing::internal::GetCapturedStdout();
  }

  int completes = 0;
  int backs = 0;
};

TEST_F(CollectOktaIDViewTest, TheFieldIsCheckedTrimmedFromTheStartAndAgainAtContinue) {
  struct Case {
    std::string name;
    std::optional<std::string> prestored;
    std::string typed;
    bool enabled;
    std::optional<std::string> stored;  // after a press of continue
  };
  // Each case names an input and the expected results. For example, " \t00uA1\n" is trimmed of the
  // tab, spaces and newline to "00uA1", which enables continue and is stored. "  ab" trims to two
  // letters and stays disabled. Three emoji with skin tones count as enough.
  const std::vector<Case> cases{
      {"untouched and nothing stored", std::nullopt, "", false, std::nullopt},
      {"two letters", std::nullopt, "ab", false, std::nullopt},
      {"three letters", std::nullopt, "abc", true, "abc"},
      {"three spaces", std::nullopt, "   ", false, std::nullopt},
      {"spaces before two letters", std::nullopt, "  ab", false, std::nullopt},
      {"one space before two letters", std::nullopt, " ab", false, std::nullopt},
      {"padded id", std::nullopt, " \t00uA1\n", true, "00uA1"},
      {"three emoji with skin tones", std::nullopt, "👍🏽👋🏿🙌🏻", true, "👍🏽👋🏿🙌🏻"},
      {"stored id", "00uABC123", "", true, "00uABC123"},
      {"stored empty text", "", "", false, ""},
      {"stored two letters", "ab", "", false, "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh in-memory keychain and a zeroed counter, so an earlier case's stored
    // id or completion cannot leak in.
    platform::Services::current().setKeychain(platform::KeychainStore::inMemory());
    completes = 0;
    if (c.prestored) storeOktaID(*c.prestored, Environment::sandbox);
    ScreenHost host(screen());
    // An empty pre-stored value is not searched for as a text; an empty string would not identify
    // the field.
    if (c.prestored && !c.prestored->empty()) {
      EXPECT_EQ(count(host, byText(*c.prestored)), 1u);  // pre-filled
    }
    if (!c.typed.empty()) type(host, c.typed);
    EXPECT_EQ(continueButton(host).isEnabled(), c.enabled);
    // Continue is pressed even when disabled, to check that a disabled press stores nothing and
    // does not complete.
    pressContinue(host);
    EXPECT_EQ(storedOktaID(Environment::sandbox), c.stored);
    EXPECT_EQ(completes, c.enabled ? 1 : 0);
  }
}

TEST_F(CollectOktaIDViewTest, TypingTheThirdLetterEnablesContinue) {
  ScreenHost host(screen());
  type(host, "ab");
  EXPECT_FALSE(continueButton(host).isEnabled());
  type(host, "c");
  EXPECT_TRUE(continueButton(host).isEnabled());
}

TEST_F(CollectOktaIDViewTest, AStoredIdIsLoggedTruncatedAndCompletesOnce) {
  // The 35-character login, and that login with one more character, stretch `truncatedId` beyond
  // the short ids.
  const std::string email = "first.last.person@example-domain.io";  // an e-mail login as the id
  ASSERT_EQ(email.size(), 35u);
  // `completes` is not reset inside the loop, so the expected count rises by one per id.
  int expected = 0;
  for (const std::string& id : {std::string("abc"), std::string("00uABCDE"), std::string("00uABCDEFG"), email + "x"}) {
    SCOPED_TRACE(id);
    platform::Services::current().setKeychain(platform::KeychainStore::inMemory());  // no id to prefill
    ScreenHost host(screen());
    type(host, id);
    const std::string printed = pressContinue(host);
    EXPECT_EQ(printed, "📝 Okta ID collected and stored in keychain: " + truncatedId(id) + "\n");
    EXPECT_EQ(printed.find(id), std::string::npos);
    EXPECT_EQ(storedOktaID(Environment::sandbox), id);
    EXPECT_EQ(completes, ++expected);
    EXPECT_EQ(count(host, byId("storeFailed")), 0u);
  }
}

TEST_F(CollectOktaIDViewTest, AFailedStoreIsShownLoggedTruthfullyAndTheScreenStays) {
  ScreenHost host(screen());
  type(host, "00uABCDEFGHIJKLMNOP");
  // The keychain is broken after typing, so the pre-fill worked and only the store fails.
  breakKeychain();
  const std::string printed = pressContinue(host);
  EXPECT_EQ(completes, 0);
  EXPECT_EQ(printed.find("collected and stored"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("00uABCDEFGH"), std::string::npos) << printed;  // never the whole id
  // `rfind` starting at 0 only matches at the start, so this checks that the line begins with the
  // shortened id and the error name.
  EXPECT_EQ(printed.rfind("❌ Okta ID could not be stored in keychain: 00uA… (unableToStore(", 0), 0u)
      << printed;
  EXPECT_EQ(count(host, byText("Your Okta ID could not be saved. Please try again.")), 1u);
  EXPECT_EQ(count(host, byId("CollectOktaIDView")), 1u);
  EXPECT_TRUE(continueButton(host).isEnabled());  // the user may try again

  // With a working keychain again, the same press completes and the failure note goes away.
  platform::Services::current().setKeychain(platform::KeychainStore::inMemory());
  pressContinue(host);
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(count(host, byId("storeFailed")), 0u);
}

TEST_F(CollectOktaIDViewTest, AnUnreadableKeychainLeavesTheFieldEmpty) {
  // The keychain breaks before the screen is built, so the pre-fill read fails and the field shows
  // only its placeholder.
  breakKeychain();
  ScreenHost host(screen());
  EXPECT_EQ(count(host, byText("e.g. 00u1a2b3c4D5e6F7g8")), 1u);  // the placeholder
  EXPECT_FALSE(continueButton(host).isEnabled());
}

TEST_F(CollectOktaIDViewTest, PreFillAndStoreFollowTheFacadesEnvironmentAtEachStep) {
  storeOktaID("00uSANDBOX", Environment::sandbox);
  ScreenHost host(screen());
  EXPECT_EQ(count(host, byText("00uSANDBOX")), 1u);
  // Reconfiguring for QA after the pre-fill makes the press store under QA, which shows that each
  // step reads the facade's current environment.
  configure(Environment::QA, true);
  pressContinue(host);
  EXPECT_EQ(storedOktaID(Environment::QA), "00uSANDBOX");
  EXPECT_EQ(completes, 1);
}

TEST_F(CollectOktaIDViewTest, TheBannerShowsForAnyErrorMessageAndBackStoresNothing) {
  // An empty message counts as present: any engaged optional shows the banner, but never the
  // message text itself.
  for (const std::optional<std::string>& message :
       std::vector<std::optional<std::string>>{std::nullopt, "", "okta said no"}) {
    ScreenHost host(screen(message));
    EXPECT_EQ(count(host, byId("failureBanner")), message ? 1u : 0u);
    EXPECT_EQ(count(host, byText("Registration Failed")), message ? 1u : 0u);
    EXPECT_EQ(count(host, byText("okta said no")), 0u);  // its text is never shown
  }
  ScreenHost host(screen());
  // The typed id must not be stored when back is pressed.
  type(host, "00uBACK");
  tap(host, byId("backButton"));
  EXPECT_EQ(backs, 1);
  EXPECT_EQ(storedOktaID(Environment::sandbox), std::nullopt);
}

TEST_F(CollectOktaIDViewTest, TheTintedIconKeepsItsPersonApartFromItsDisc) {
  ScreenHost host(screen());
  const Rect icon = host.find(byImage("okta_id_icon")).one().frame();
  const ColorComponents tint = *ColorManager::shared().getCurrentScheme().secondaryColor().components();
  const auto isTint = [&tint](const ColorComponents& c) {
    // A pixel counts as tint when the summed absolute differences of its red, green and blue
    // channels stay under 0.1.
    return std::abs(c.r - tint.r) + std::abs(c.g - tint.g) + std::abs(c.b - tint.b) < 0.1;
  };
  // Inside the disc, a drawn template shows the tint and, around the person, what lies behind.
  const double cx = icon.origin.x + icon.size.width / 2, cy = icon.origin.y + icon.size.height / 2;
  // The disc is 0.4 of the icon's smaller side, sampled every half point. For a 40 by 40 icon, the
  // radius is 16 and about 3,200 samples fall inside it.
  const double radius = std::min(icon.size.width, icon.size.height) * 0.4;
  int tinted = 0, other = 0;
  for (double y = cy - radius; y <= cy + radius; y += 0.5) {
    for (double x = cx - radius; x <= cx + radius; x += 0.5) {
      if (std::hypot(x - cx, y - cy) > radius) continue;
      (isTint(host.pixel(x, y)) ? tinted : other) += 1;
    }
  }
  EXPECT_GT(tinted, 0);
  // More than a tenth of the disc must be untinted, so the person shape is not a solid tinted
  // disc.
  EXPECT_GT(other, (tinted + other) / 10) << "the disc is tinted whole";
}

TEST_F(CollectOktaIDViewTest, TheFieldTakesFocusHalfASecondAfterAppearing) {
  ScreenHost host(screen());
  // Focus must not come at 0.4 s but must come by 0.5 s.
  host.advance(0.4);
  EXPECT_FALSE(host.focused());
  host.advance(0.1);
  ASSERT_TRUE(host.focused());
  EXPECT_EQ(host.focused()->kind(), "TextField");
}

TEST_F(CollectOktaIDViewTest, LeavingBeforeTheFocusTimerCancelsIt) {
  auto shown = std::make_shared<std::optional<Binding<bool>>>();
  ScreenHost host(View(Removable{shown, screen()}));
  // The removal must cancel exactly one of the timers pending at this point: the focus timer.
  const size_t pending = services.clock().pendingTimers();
  ASSERT_GE(pending, 1u);
  (*shown)->set(false);
  host.runUntilIdle();
  EXPECT_EQ(count(host, byId("CollectOktaIDView")), 0u);
  EXPECT_EQ(services.clock().pendingTimers(), pending - 1);
  host.advance(1.0);
  EXPECT_FALSE(host.focused());
}

}  // namespace
}  // namespace Quellora::test
