/*
 * Renders the verification result screen at 393 by 852 points with a passed result and checks the
 * layout of every score row. In each row the label must stay on a single line, and the value must
 * sit flush with the row's right edge with a clear gap before it.
 */
#include "FlowViewsFixture.h"
#include "screens/flow/VerificationScreenView.h"

namespace Quellora::test {
namespace {

using namespace platform::ui;

class ScoreRowLayoutTest : public FlowViewsTest {};

// Each score label sits on one line at its full width, the row's space going
// between the label and its value.
TEST_F(ScoreRowLayoutTest, LabelsKeepOneLineBesideTheSpace) {
  VerificationResult result;
  result.isSuccessful = true;
  result.documentStatus = "Pass";
  result.personResult = "Pass";
  result.personRating = "Medium";
  ScreenHost host(View(VerificationScreenView{result, nullptr, nullptr}), {.size = Size{393, 852}});
  for (const char* row : {"faceMatchRow", "documentScoreRow", "antiSpoofingRow", "personScoreRow", "personRatingRow"}) {
    SCOPED_TRACE(row);
    const NodeRef shown = host.find(byId(row)).one();
    // The first Text inside a row is taken as its label.
    const NodeRef label = host.find(byKind("Text").within(shown).nth(0)).one();
    const NodeRef value = host.find(byId("scoreValue").within(shown)).one();
    EXPECT_EQ(label.lineCount(), 1) << label.text();
    // At least 8 points must separate the label's right edge from the value's left edge.
    EXPECT_LT(label.frame().origin.x + label.frame().size.width + 8, value.frame().origin.x) << host.dump();
    EXPECT_NEAR(value.frame().origin.x + value.frame().size.width, shown.frame().origin.x + shown.frame().size.width,
                0.5);
  }
  EXPECT_EQ(host.find(byText("Person Search Rating")).one().lineCount(), 1);
}

}  // namespace
}  // namespace Quellora::test
