/*
 * Checks which of four step rows VerificationSteps shows and how it lays them out. stepRow_3
 * depends on the includeOktaID flag given to configure and on whether the keychain holds a
 * non-empty id stored under the same Environment value the facade was configured with. The
 * environment passed to the screen plays no part in this. Rows are decided once, when the screen
 * is first drawn. Layout cases vary the host's width and top inset, and taps are counted in the
 * fixture's completes and backs fields.
 */
#include <optional>
#include <string>
#include <vector>

#include "FlowViewsFixture.h"
#include "platform/ui/ImageNode.h"
#include "screens/flow/VerificationSteps.h"

namespace Quellora::test {
namespace {

using namespace platform::ui;
using Env = QuelloraVerificationView::QuelloraEnvironment;

class VerificationStepsTest : public FlowViewsTest {
 protected:
  // The closures increment this fixture's counters, so a test reads completes and backs after
  // tapping.
  View screen(Env environment = Env::sandbox) {
    return View(VerificationSteps{environment, [this] { ++completes; }, [this] { ++backs; }});
  }
  // Collects, in order, the ids present exactly once; a row that is missing or drawn twice is left
  // out, so comparing with kWithOkta or kWithoutOkta catches both faults.
  static std::vector<std::string> rows(const ScreenHost& host) {
    std::vector<std::string> ids;
    for (const char* id : {"stepRow_1", "stepRow_2", "stepRow_3", "stepRow_4"})
      if (host.find(byId(id)).count() == 1) ids.push_back(id);
    return ids;
  }
  int completes = 0;
  int backs = 0;
};

const std::vector<std::string> kWithOkta{"stepRow_1", "stepRow_2", "stepRow_3", "stepRow_4"};
const std::vector<std::string> kWithoutOkta{"stepRow_1", "stepRow_2", "stepRow_4"};

// Environment::sandbox and Environment::Sandbox are distinct values, so an id stored under one
// does not count for a facade configured with the other. An empty stored id counts as nothing
// stored.
TEST_F(VerificationStepsTest, TheOktaRowFollowsTheFlagAndTheItemOfTheFacadesEnvironment) {
  struct Case {
    std::string name;
    bool includeOktaID;
    Environment facade;
    std::optional<std::pair<std::string, Environment>> stored;
    bool brokenKeychain;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases{
      {"flag off", false, Environment::sandbox, std::nullopt, false, kWithoutOkta},
      {"flag off, keychain unreadable", false, Environment::sandbox, std::nullopt, true, kWithoutOkta},
      {"nothing stored", true, Environment::sandbox, std::nullopt, false, kWithOkta},
      {"stored for this environment", true, Environment::sandbox, {{"00uXYZ", Environment::sandbox}}, false,
       kWithoutOkta},
      {"stored empty", true, Environment::sandbox, {{"", Environment::sandbox}}, false, kWithOkta},
      {"stored under the other form", true, Environment::sandbox, {{"00uXYZ", Environment::Sandbox}}, false, kWithOkta},
      {"stored under the capitalised form", true, Environment::Sandbox, {{"00uXYZ", Environment::Sandbox}}, false,
       kWithoutOkta},
      // The kit cannot use a keychain it cannot read: no Okta step is offered.
      {"keychain unreadable", true, Environment::sandbox, std::nullopt, true, kWithoutOkta},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh in-memory keychain for each case keeps ids stored by earlier cases from carrying
    // over.
    platform::Services::current().setKeychain(platform::KeychainStore::inMemory());
    configure(c.facade, c.includeOktaID);
    if (c.stored) storeOktaID(c.stored->first, c.stored->second);
    if (c.brokenKeychain) breakKeychain();
    // The screen's own environment plays no part.
    ScreenHost host(screen(Env::production));
    EXPECT_EQ(rows(host), c.expected);
    // The closing row keeps its own texts whether or not the Okta row is listed.
    const NodeRef closing = host.find(byId("stepRow_4")).one();
    EXPECT_EQ(host.find(byText("Get your result").within(closing)).count(), 1u);
    EXPECT_EQ(host.find(byText("We check your documents and show you the outcome.").within(closing)).count(), 1u);
  }
}

// Only the stepRow_3 icon has isTemplate false, so it keeps its own colours while the other three
// take a tint.
TEST_F(VerificationStepsTest, OnlyTheOktaIconKeepsItsOwnColours) {
  configure(Environment::qa, true);
  ScreenHost host(screen());
  for (const auto& [row, image, isTemplate] : std::vector<std::tuple<std::string, std::string, bool>>{
           {"stepRow_1", "scan_face_icon", true},
           {"stepRow_2", "doc_scan_icon", true},
           {"stepRow_3", "okta_id_icon", false},
           {"stepRow_4", "done_icon", true}}) {
    SCOPED_TRACE(row);
    const NodeRef icon = host.find(byImage(image).within(host.find(byId(row)).one())).one();
    // The node behind the reference must be an ImageNode; if it is not, the assertion stops this
    // case before isTemplate is read.
    const auto* node = dynamic_cast<const ImageNode*>(icon.shared().get());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->isTemplate, isTemplate);
  }
}

// The id stored after the first drawing does not remove stepRow_3, even after running until idle.
TEST_F(VerificationStepsTest, ARowStoredWhileShownAppearsOnlyAtTheNextDrawing) {
  configure(Environment::sandbox, true);
  ScreenHost host(screen());
  EXPECT_EQ(rows(host), kWithOkta);
  storeOktaID("00uABCDEFGHIJ", Environment::sandbox);
  host.runUntilIdle();
  EXPECT_EQ(rows(host), kWithOkta);
}

// Each tap calls its closure once: two taps on Get Started give 2. With null closures, tapping
// both buttons leaves the VerificationSteps node in place.
TEST_F(VerificationStepsTest, EachPressCallsItsCallbackAndUnsetCallbacksDoNothing) {
  configure(Environment::sandbox, false);
  ScreenHost host(screen());
  tap(host, byText("Get Started"));
  tap(host, byText("Get Started"));
  tap(host, byText("Back"));
  EXPECT_EQ(completes, 2);
  EXPECT_EQ(backs, 1);

  ScreenHost bare(View(VerificationSteps{Env::sandbox, nullptr, nullptr}));
  tap(bare, byText("Get Started"));
  tap(bare, byText("Back"));
  EXPECT_EQ(count(bare, byId("VerificationSteps")), 1u);
}

TEST_F(VerificationStepsTest, IconsAndColumnFollowTheReadersWidthAndTheHeaderTheTopInset) {
  configure(Environment::sandbox, false);
  struct Case {
    double width;
    double topInset;
    double icon;
    double columnMax;
    double headerTop;
  };
  // Icons are 70 at widths 390 and 1024 but 57.6 at 320. The column bound is 351 at 390 (0.9 ×
  // 390), 288 at 320 (0.9 × 320) and 400 at 1024.
  for (const Case& c : std::vector<Case>{{390, 59, 70, 351, 75}, {320, 20, 57.6, 288, 60}, {1024, 59, 70, 400, 75}}) {
    SCOPED_TRACE(c.width);
    ScreenHost host(screen(), {.size = Size{c.width, 844}, .insets = EdgeInsets{c.topInset, 0, 34, 0}});
    const Found icons = host.find(byId("stepIcon"));
    // Three icons, because the flag is off and stepRow_3 is absent.
    ASSERT_EQ(icons.count(), 3u);
    for (const NodeRef& icon : icons.all()) {
      EXPECT_NEAR(icon.frame().size.width, c.icon, 0.01);
      EXPECT_NEAR(icon.frame().size.height, c.icon, 0.01);
    }
    EXPECT_LE(host.find(byId("stepsColumn")).one().frame().size.width, c.columnMax + 0.01);
    EXPECT_NEAR(host.find(byId("backButton")).one().frame().origin.y, c.headerTop, 0.5);
  }
}

}  // namespace
}  // namespace Quellora::test
