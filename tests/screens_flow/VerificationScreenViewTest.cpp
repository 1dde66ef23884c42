/*
 * Drives VerificationScreenView through a ScreenHost and checks the rendered tree for both
 * outcomes. A success renders a name line, a member line and a card of ScoreRows, whose values and
 * StatusBadges are found by the id of their row. A failure, or no result at all, renders only a
 * heading, an icon, a reason and a Close button. Every fixture helper narrows its search to one
 * row first and calls one(), so each expects exactly one match inside that row. The second and
 * third constructor arguments are closures, counted here to see which one a Done tap calls.
 */
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "FlowViewsFixture.h"
#include "platform/ui/ShapeStyle.h"
#include "screens/flow/ScoreRow.h"
#include "screens/flow/StatusBadge.h"
#include "screens/flow/VerificationScreenView.h"
#include "theme/ColorManager.h"

namespace Quellora::test {
namespace {

using namespace platform::ui;

// Badge fills and the colours of numeric values are compared against these two system colours.
const Color kGreen = Color::system("systemGreen");
const Color kRed = Color::system("systemRed");

// Sets every optional field, so each test can reset the fields it wants missing or overwrite just
// one. The negative anti-spoofing score shows that signs are kept.
VerificationResult passed() {
  VerificationResult result;
  result.isSuccessful = true;
  result.accountNumber = "M-20391";
  result.firstName = "Ada";
  result.lastName = "Lovelace";
  result.documentStatus = "Pass";
  result.faceMatchScore = 91;
  result.documentScore = 88;
  result.antiSpoofingFaceScore = -4;
  result.personScore = 97;
  result.personResult = "Pass";
  result.personRating = "Medium";
  return result;
}

class VerificationScreenViewTest : public FlowViewsTest {
 protected:
  // Text of the scoreValue node inside the given row; one() requires exactly one row and exactly
  // one value node in it.
  static std::string value(const ScreenHost& host, const std::string& row) {
    return host.find(byId("scoreValue").within(host.find(byId(row)).one())).one().text();
  }
  static NodeRef badge(const ScreenHost& host, const std::string& row) {
    return host.find(byId("StatusBadge").within(host.find(byId(row)).one())).one();
  }
  // Fill of the RoundedRectangle inside a row's badge, as an optional, so an unfilled shape
  // compares unequal to any ShapeStyle.
  static std::optional<ShapeStyle> badgeFill(const ScreenHost& host, const std::string& row) {
    return host.find(byKind("RoundedRectangle").within(badge(host, row))).one().fill();
  }
  // Accepts an id that names either a Text node itself or a container holding exactly one Text,
  // and returns that text in both cases.
  static std::string textIn(const ScreenHost& host, const std::string& id) {
    const NodeRef node = host.find(byId(id)).one();
    return node.kind() == "Text" ? node.text() : host.find(byKind("Text").within(node)).one().text();
  }
  static void tapDone(ScreenHost& host) {
    tap(host, byKind("Button").within(host.find(byId("doneButton")).one()));
  }
  static std::string badgeText(const ScreenHost& host, const std::string& row) {
    return host.find(byKind("Text").within(badge(host, row))).one().text();
  }
};

// The rating row takes the current scheme's primaryButtonColor while numeric rows such as
// faceMatchRow are green, and a success has no failureMessage node.
TEST_F(VerificationScreenViewTest, ASuccessShowsNameMemberAndTheCardOfScores) {
  ScreenHost host(View(VerificationScreenView{passed(), nullptr, nullptr}));
  EXPECT_EQ(count(host, byText("Verification Complete")), 1u);
  EXPECT_EQ(host.find(byId("resultIcon")).count(), 1u);
  EXPECT_EQ(count(host, byImage("checkmark.circle.fill")), 1u);
  EXPECT_EQ(textIn(host, "nameLine"), "Ada Lovelace");
  EXPECT_EQ(textIn(host, "memberLine"), "Member ID: M-20391");
  EXPECT_EQ(badgeText(host, "documentStatusRow"), "Pass");
  EXPECT_EQ(badgeFill(host, "documentStatusRow"), ShapeStyle(kGreen));
  EXPECT_EQ(value(host, "faceMatchRow"), "91");
  EXPECT_EQ(value(host, "documentScoreRow"), "88");
  EXPECT_EQ(value(host, "antiSpoofingRow"), "-4");
  EXPECT_EQ(value(host, "personScoreRow"), "97");
  EXPECT_EQ(value(host, "personRatingRow"), "Medium");
  const NodeRef rating = host.find(byId("scoreValue").within(host.find(byId("personRatingRow")).one())).one();
  EXPECT_EQ(rating.foreground(), ColorManager::shared().getCurrentScheme().primaryButtonColor());
  EXPECT_EQ(host.find(byId("scoreValue").within(host.find(byId("faceMatchRow")).one())).one().foreground(), kGreen);
  EXPECT_EQ(count(host, byText("Done")), 1u);
  EXPECT_EQ(count(host, byId("failureMessage")), 0u);
}

// Missing status strings become "Unknown" on a red badge, missing numbers "0" and a missing rating
// "N/A". With lastName and accountNumber gone, the name and member lines are left out entirely
// rather than shown in part.
TEST_F(VerificationScreenViewTest, MissingPartsOfASuccessShowUnknownInRedZeroAndNA) {
  VerificationResult result = passed();
  result.documentStatus.reset();
  result.personResult.reset();
  result.documentScore.reset();
  result.antiSpoofingFaceScore.reset();
  result.personScore.reset();
  result.personRating.reset();
  result.lastName.reset();
  result.accountNumber.reset();
  ScreenHost host(View(VerificationScreenView{result, nullptr, nullptr}));
  for (const std::string row : {"documentStatusRow", "personResultRow"}) {
    SCOPED_TRACE(row);
    EXPECT_EQ(badgeText(host, row), "Unknown");
    EXPECT_EQ(badgeFill(host, row), ShapeStyle(kRed));
  }
  EXPECT_EQ(value(host, "documentScoreRow"), "0");
  EXPECT_EQ(value(host, "antiSpoofingRow"), "0");
  EXPECT_EQ(value(host, "personScoreRow"), "0");
  EXPECT_EQ(value(host, "personRatingRow"), "N/A");
  EXPECT_EQ(count(host, byId("nameLine")), 0u);
  EXPECT_EQ(count(host, byId("memberLine")), 0u);
}

// Only letter case is ignored: a leading space, a longer word, "n/a" and the empty string all give
// red. The badge shows the raw input.
TEST_F(VerificationScreenViewTest, OnlyPassInAnyCaseMakesABadgeGreen) {
  struct Case {
    std::string status;
    bool green;
  };
  for (const Case& c : std::vector<Case>{{"Pass", true}, {"PASS", true}, {"pAsS", true}, {"n/a", false},
                                         {"Fail", false}, {"passed", false}, {" Pass", false}, {"", false}}) {
    SCOPED_TRACE(c.status);
    VerificationResult result = passed();
    result.personResult = c.status;
    ScreenHost host(View(VerificationScreenView{result, nullptr, nullptr}));
    EXPECT_EQ(badgeText(host, "personResultRow"), c.status);  // shown unchanged
    EXPECT_EQ(badgeFill(host, "personResultRow"), ShapeStyle(c.green ? kGreen : kRed));
  }
}

TEST_F(VerificationScreenViewTest, ThePersonScoreIsTruncatedAndClampedToTheSigned64BitRange) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double score;
    std::string shown;
  };
  // Each value is truncated toward zero and then clamped; NaN shows 0. For example 87.9 gives 87
  // and -0.5 gives 0. The literal 2^53+1 has no exact double and is stored as 2^53, which is what
  // appears.
  const std::vector<Case> cases{
      {87.9, "87"},
      {-3.7, "-3"},
      {-0.5, "0"},
      {0.4, "0"},
      {9007199254740993.0, "9007199254740992"},
      {-9223372036854775808.0, "-9223372036854775808"},  // -2^63 itself is in range
      {9223372036854775808.0, "9223372036854775807"},    // 2^63 is not
      {1e300, "9223372036854775807"},
      {-1e300, "-9223372036854775808"},
      {inf, "9223372036854775807"},
      {-inf, "-9223372036854775808"},
      {std::nan(""), "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    VerificationResult result = passed();
    result.personScore = c.score;
    ScreenHost host(View(VerificationScreenView{result, nullptr, nullptr}));
    EXPECT_EQ(value(host, "personScoreRow"), c.shown);
    EXPECT_EQ(value(host, "faceMatchRow"), "91");  // the rest of the card still shows
  }
}

// The fallback sentence appears only when there is no result or no errorMessage; an empty
// errorMessage is shown as it is, so the choice depends on presence, not content. No case renders
// detailsCard or the name and member lines.
TEST_F(VerificationScreenViewTest, FailuresShowTheReasonAndNothingOfThePerson) {
  struct Case {
    std::string name;
    std::optional<VerificationResult> result;
    std::string message;
  };
  VerificationResult failed = passed();
  failed.isSuccessful = false;
  failed.errorMessage = "Document expired";
  VerificationResult silent = failed;
  silent.errorMessage.reset();
  VerificationResult empty = failed;
  empty.errorMessage = "";
  const std::vector<Case> cases{
      {"no result", std::nullopt, "We could not verify your identity. Please try again later."},
      {"with a reason", failed, "Document expired"},
      {"without a reason", silent, "We could not verify your identity. Please try again later."},
      {"with an empty reason", empty, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first constructor argument is an optional, so std::nullopt stands for "no result" and
    // still renders the failure screen.
    ScreenHost host(View(VerificationScreenView{c.result, nullptr, nullptr}));
    EXPECT_EQ(count(host, byText("Verification Failed")), 1u);
    EXPECT_EQ(count(host, byImage("xmark.circle.fill")), 1u);
    EXPECT_EQ(textIn(host, "failureMessage"), c.message);
    EXPECT_EQ(count(host, byText("Close")), 1u);
    EXPECT_EQ(count(host, byId("detailsCard")), 0u);
    EXPECT_EQ(count(host, byId("nameLine")), 0u);
    EXPECT_EQ(count(host, byId("memberLine")), 0u);
  }
}

TEST_F(VerificationScreenViewTest, EachDonePressCallsOnCompleteAndNeverOnBack) {
  int completes = 0, backs = 0;
  // The second closure counts completes and the third counts backs.
  ScreenHost host(View(VerificationScreenView{passed(), [&] { ++completes; }, [&] { ++backs; }}));
  tapDone(host);
  tapDone(host);
  EXPECT_EQ(completes, 2);  // the flow hands its result to the host once
  EXPECT_EQ(backs, 0);
  // The button stays enabled after taps, so a second press reaches the closure again.
  EXPECT_TRUE(host.find(byKind("Button").within(host.find(byId("doneButton")).one())).one().isEnabled());

  // With null closures a tap leaves the screen in place, still showing the failure heading.
  ScreenHost bare(View(VerificationScreenView{std::nullopt, nullptr, nullptr}));
  tapDone(bare);
  EXPECT_EQ(count(bare, byText("Verification Failed")), 1u);
}

// wholeScore works on the double directly: values just inside ±2^63 convert exactly, and negative
// zero gives plain 0.
TEST(WholeScore, TruncatesTowardZeroWithinTheRange) {
  EXPECT_EQ(wholeScore(-9223372036854774784.0), -9223372036854774784LL);
  EXPECT_EQ(wholeScore(9223372036854774784.0), 9223372036854774784LL);  // the largest double below 2^63
  EXPECT_EQ(wholeScore(-0.0), 0);
}

}  // namespace
}  // namespace Quellora::test
