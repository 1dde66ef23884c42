/*
 * Drives the verification data screen from the shared verification outcome and the stored account
 * name, and checks its texts, badge colours, drawn contrast, score formatting and callbacks. Each
 * test publishes the outcome on the shared response before hosting the screen, because the screen
 * reads it once when built. The stored name, by contrast, is read again whenever it changes.
 * Helpers find a node by id and read its text or the fill of its status shape, and the fixture
 * counts calls to the screen's go-next callback.
 */
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "FlowViewsFixture.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Environment.h"
#include "platform/ui/ShapeStyle.h"
#include "quellora/VerificationResponse.h"
#include "screens/flow/VerificationDataView.h"
#include "testing/support/DrawnContrast.h"
#include "theme/ColorConstants.h"

namespace Quellora::test {
namespace {

using namespace platform::ui;

class VerificationDataViewTest : public FlowViewsTest {
 protected:
  // The shared outcome is cleared both before and after each test, so no outcome carries over
  // between tests through the singleton.
  VerificationDataViewTest() { VerificationResponse::shared()->setOutcome({}); }
  ~VerificationDataViewTest() override { VerificationResponse::shared()->setOutcome({}); }

  static platform::UserDefaults& defaults() { return *platform::Services::current().userDefaults(); }
  static VerificationResponse::Outcome verified() {
    VerificationResponse::Outcome outcome;
    outcome.accountNumber = "M-20391";
    outcome.documentStatus = "Pass";
    outcome.personResult = "Pass";
    outcome.personRating = "Medium";
    outcome.personScore = 87.9;
    outcome.documentScore = 88;
    outcome.faceMatchCore = 91;
    outcome.antiSpoofingFaceScore = 77;
    return outcome;
  }
  // Each call to the screen's go-next callback adds one to nexts. The button-shapes accessibility
  // setting changes how the badges are drawn.
  View screen(bool showButtonShapes = false) {
    return View(VerificationDataView{[this] { ++nexts; }}).environment(env::accessibilityShowButtonShapes, showButtonShapes);
  }
  static std::string text(const ScreenHost& host, const std::string& id) {
    const NodeRef node = host.find(byId(id)).one();
    // An id may sit on a Text itself or on a container that holds exactly one Text, since one()
    // requires a single match.
    return node.kind() == "Text" ? node.text() : host.find(byKind("Text").within(node)).one().text();
  }
  static std::string badgeText(const ScreenHost& host, const std::string& id) {
    return host.find(byKind("Text").within(host.find(byId(id)).one())).one().text();
  }
  // The status colour: the innermost rounded fill (button form) or the plain rectangle.
  static std::optional<ShapeStyle> badgeFill(const ScreenHost& host, const std::string& id, const std::string& kind) {
    const Found shapes = host.find(byKind(kind).within(host.find(byId(id)).one()));
    // Shapes come back in tree order, so the last one is taken as the innermost.
    return shapes.all().back().fill();
  }
  int nexts = 0;
};

const ShapeStyle kGreen(ColorConstants::LightGreen900());
const ShapeStyle kRed(Color::system("systemRed"));

TEST_F(VerificationDataViewTest, BeforeAnyVerificationItShowsPlaceholdersZerosAndUnknownInRed) {
  ScreenHost host(screen());
  EXPECT_EQ(text(host, "nameLine"), "verify_details_fullName");  // the host table has no entry
  EXPECT_EQ(text(host, "memberLine"), "verify_details_memberLabel # - verify_details_dummyAccountNumber");
  // With no outcome set, every score reads 0 and the rating is empty.
  for (const std::string id : {"faceMatchValue", "antiSpoofingValue", "documentScoreValue", "personScoreValue"}) {
    EXPECT_EQ(text(host, id), "0") << id;
  }
  EXPECT_EQ(text(host, "personRatingValue"), "");
  // A missing status is not reported as passed.
  for (const std::string id : {"documentBadge", "riskBadge"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(badgeText(host, id), "Unknown");
    EXPECT_EQ(badgeFill(host, id, "RoundedRectangle"), kRed);
  }
}

TEST_F(VerificationDataViewTest, ItShowsTheLastVerificationWithBadgesColouredByTheirValue) {
  struct Case {
    std::string status;
    ShapeStyle fill;
  };
  // Only a status equal to Pass, ignoring case, is green. A leading space, a longer word, n/a or
  // Fail all turn the badge red.
  for (const Case& c : std::vector<Case>{{"Pass", kGreen}, {"PASS", kGreen}, {"n/a", kRed}, {" Pass", kRed},
                                         {"Passed", kRed}, {"Fail", kRed}}) {
    for (const bool shapes : {false, true}) {
      SCOPED_TRACE(c.status + (shapes ? " with button shapes" : ""));
      VerificationResponse::Outcome outcome = verified();
      outcome.documentStatus = c.status;
      outcome.personResult = c.status;
      VerificationResponse::shared()->setOutcome(outcome);
      ScreenHost host(screen(shapes));
      // With button shapes on, the badge text is padded with two spaces on each side, and the
      // status colour is drawn on a plain Rectangle instead of a RoundedRectangle.
      const std::string shown = shapes ? "  " + c.status + "  " : c.status;
      EXPECT_EQ(badgeText(host, "documentBadge"), shown);
      EXPECT_EQ(badgeText(host, "riskBadge"), shown);
      const std::string kind = shapes ? "Rectangle" : "RoundedRectangle";
      EXPECT_EQ(badgeFill(host, "documentBadge", kind), c.fill);
      EXPECT_EQ(badgeFill(host, "riskBadge", kind), c.fill);
    }
  }
  ScreenHost host(screen());
  EXPECT_EQ(text(host, "memberLine"), "verify_details_memberLabel # - M-20391");
  EXPECT_EQ(text(host, "faceMatchValue"), "91");
  EXPECT_EQ(text(host, "antiSpoofingValue"), "77");
  EXPECT_EQ(text(host, "documentScoreValue"), "88");
  // 87.9 shows as 87, so the fraction is dropped rather than rounded.
  EXPECT_EQ(text(host, "personScoreValue"), "87");
  EXPECT_EQ(text(host, "personRatingValue"), "Medium");
  EXPECT_EQ(host.find(byKind("Text").within(host.find(byId("personRatingValue")).one())).one().foreground(),
            ColorConstants::Yellow900());
}

// The drawn text of an element against what lies behind it: the pixel inside the text's
// frame that contrasts most with the frame's top-left pixel.
double drawnContrast(const ScreenHost& host, const std::string& id) {
  const Rect frame = host.find(byKind("Text").within(host.find(byId(id)).one())).one().frame();
  // The half-point offset samples the middle of the frame's top-left pixel, which is taken as the
  // background.
  const ColorComponents behind = host.pixel(frame.origin.x + 0.5, frame.origin.y + 0.5);
  return testing::contrastRatio(behind, testing::mostContrasting(host, frame, behind));
}

TEST_F(VerificationDataViewTest, ScoresAndBadgeTextsStandOutFromWhatIsBehindThem) {
  VerificationResponse::shared()->setOutcome(verified());
  ScreenHost host(screen(), {.scale = 3});
  // Bold text of 14 points is large text: at least 3:1.
  for (const std::string id : {"faceMatchValue", "antiSpoofingValue", "documentScoreValue", "personScoreValue",
                               "personRatingValue", "documentBadge", "riskBadge"}) {
    EXPECT_GE(drawnContrast(host, id), 3.0) << id;
  }
}

TEST_F(VerificationDataViewTest, ThePersonScoreDropsItsFractionAndStaysInTheSigned64BitRange) {
  struct Case {
    double score;
    std::string shown;
  };
  // For example, -3.7 truncates toward zero to -3, 1e19 clamps to the largest signed 64-bit value,
  // negative infinity clamps to the smallest, and NaN shows as 0.
  for (const Case& c : std::vector<Case>{{-3.7, "-3"}, {0.4, "0"}, {1e19, "9223372036854775807"},
                                         {-INFINITY, "-9223372036854775808"}, {NAN, "0"}}) {
    SCOPED_TRACE(c.shown);
    VerificationResponse::Outcome outcome = verified();
    outcome.personScore = c.score;
    VerificationResponse::shared()->setOutcome(outcome);
    ScreenHost host(screen());
    EXPECT_EQ(text(host, "personScoreValue"), c.shown);
  }
}

TEST_F(VerificationDataViewTest, ValuesAreTakenOnceButTheStoredNameIsFollowed) {
  VerificationResponse::shared()->setOutcome(verified());
  ScreenHost host(screen());
  VerificationResponse::Outcome later = verified();
  later.faceMatchCore = 12;
  later.documentStatus = "Fail";
  // This outcome is published after the screen was built, so the face-match value and the document
  // badge keep the first outcome's 91 and Pass.
  VerificationResponse::shared()->setOutcome(later);
  // Only the stored account name is followed: once the host runs until idle, the name line shows
  // the new value.
  defaults().set("accountFullName", "Ada Lovelace");
  host.runUntilIdle();
  EXPECT_EQ(text(host, "faceMatchValue"), "91");
  EXPECT_EQ(badgeText(host, "documentBadge"), "Pass");
  EXPECT_EQ(text(host, "nameLine"), "Ada Lovelace");
  defaults().set("accountFullName", "");
  host.runUntilIdle();
  EXPECT_EQ(text(host, "nameLine"), "");  // a stored empty name is shown as it is
}

TEST_F(VerificationDataViewTest, TheTitleAndBackHomeCallOnGoNextAndTheBadgesDoNothing) {
  ScreenHost host(screen());
  tap(host, byText("Next").within(host.find(byId("documentTitleButton")).one()));
  tap(host, byText("button_backHome"));  // the host table has no entry
  // Tapping a badge does not call go-next, so the two button taps alone give nexts of 2.
  host.tap(host.find(byId("documentBadge")).one());
  EXPECT_EQ(nexts, 2);

  // With no callback the same taps do nothing, and the screen is still the one node with its id.
  ScreenHost bare(View(VerificationDataView{nullptr}));
  tap(bare, byText("Next"));
  tap(bare, byText("button_backHome"));
  EXPECT_EQ(count(bare, byId("VerificationDataView")), 1u);
}

}  // namespace
}  // namespace Quellora::test
