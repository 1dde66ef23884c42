/*
 * Tests the document screens. `ScanIDFrontView` is checked for its success flash and the timing of
 * its completion. Its card outline and rotated banner are checked for their geometry.
 * `SelectDocumentTypeView` is checked for its header padding and card taps, `ScanIDIntroView` for
 * its tip grid, and each intro screen for clearing the other document's shared record. Every test
 * builds a `PreviewHarness` before its `ScreenHost`. Screens with a camera preview are driven by
 * setting frames on the engine that `idCoordinatorOf` reaches.
 */
#include <gtest/gtest.h>

#include <vector>

#include "components/ScreenAlertPresenter.h"
#include "platform/ui/HostedNode.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Views.h"
#include "screens/document/DocumentReaderView.h"
#include "screens/document/ScanIDFrontView.h"
#include "screens/document/ScanIDIntroView.h"
#include "screens/document/ScanPassportIntroView.h"
#include "screens/document/ScanPassportView.h"
#include "screens/document/SelectDocumentTypeView.h"
#include "tests/documents/MRZSamples.h"
#include "tests/screens_document/PreviewHarness.h"

namespace Quellora::test {
namespace {
using namespace platform::ui;
using DocumentType = QuelloraVerificationView::DocumentType;
namespace fixtures = Quellora::testing::fixtures;

// Walks every hosted node and returns the coordinator of the first whose view is a preview
// controller. It returns nullptr when there is none, which tests use to see that the preview has
// left.
std::shared_ptr<DocumentReaderView::Coordinator> idCoordinatorOf(ScreenHost& host) {
  const Found hosted = host.find(byKind("Hosted"));
  for (const auto& ref : hosted.all()) {
    auto& node = dynamic_cast<HostedNode&>(ref.node());
    if (auto controller = std::dynamic_pointer_cast<PreviewControllerView>(node.view))
      return std::static_pointer_cast<DocumentReaderView::Coordinator>(controller->coordinator.lock());
  }
  return nullptr;
}

// True only when all four components, alpha included, are above 0.9.
bool whiteish(const ColorComponents& c) { return c.r > 0.9 && c.g > 0.9 && c.b > 0.9 && c.a > 0.9; }

TEST(DocumentScreensTest, FrontCaptureFlashesAndCompletesOnceAfterTheFlash) {
  PreviewHarness h;
  int completions = 0;
  ScreenHost host(View(ScanIDFrontView{.onComplete = [&] { ++completions; }, .onBack = {}}), {.size = Size{393, 852}});
  h.runQueues();
  host.runUntilIdle();
  h.runQueues();
  auto coordinator = idCoordinatorOf(host);
  ASSERT_TRUE(coordinator);
  ASSERT_TRUE(coordinator->engine()->captureSession()->isRunning());
  // A valid front frame is analysed, and the host then shows the success state.
  coordinator->engine()->currentFrame.set(fixtureFrame(fixtures::Documents::idFront(), {1920, 1080}, 0.75));
  h.analyse();
  host.runUntilIdle();
  EXPECT_EQ(host.find(byText("Success!")).count(), 1u);
  EXPECT_EQ(host.find(byText("Front captured successfully")).count(), 1u);
  EXPECT_FALSE(idCoordinatorOf(host));  // the preview left with the capture tree
  EXPECT_FALSE(coordinator->engine()->captureSession()->isRunning());
  // No completion by 1.7 s. One after 0.15 s more (1.85 s in all). None more after a further 3 s,
  // by which time the success text is gone.
  host.advance(1.7);
  EXPECT_EQ(completions, 0);
  host.advance(0.15);
  EXPECT_EQ(completions, 1);
  host.advance(3);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(host.find(byText("Success!")).count(), 0u);
}

TEST(DocumentScreensTest, CardOutlineAndRotatedBanner) {
  PreviewHarness h;
  ScreenHost host(View(ScanIDFrontView{}), {.size = Size{393, 852}});
  h.runQueues();
  host.runUntilIdle();
  auto outline = host.find(byId("cardOutline")).one();
  // The outline is 309 by 483 at 0.4 opacity.
  EXPECT_NEAR(outline.frame().size.width, 309, 1e-6);
  EXPECT_NEAR(outline.frame().size.height, 483, 1e-6);
  EXPECT_NEAR(outline.effectiveOpacity(), 0.4, 1e-9);
  const Rect area = host.find(byId("captureArea")).one().frame();
  const double centreX = area.origin.x + area.size.width / 2, centreY = area.origin.y + area.size.height / 2;
  // The outline sits 30 to the right of the capture area's centre.
  const Rect drawnOutline = outline.drawnBounds();
  EXPECT_NEAR(drawnOutline.origin.x + drawnOutline.size.width / 2, centreX + 30, 1e-6);
  EXPECT_NEAR(drawnOutline.origin.y + drawnOutline.size.height / 2, centreY, 1e-6);
  // The banner is laid out 160 below the centre, then turned a quarter clockwise with
  // its offset: it is drawn upright, 160 to the left of the centre.
  auto banner = host.find(byId("hintBanner")).one();
  const Rect drawn = banner.drawnBounds();
  EXPECT_NEAR(drawn.origin.x + drawn.size.width / 2, centreX - 160, 1.0);
  EXPECT_NEAR(drawn.origin.y + drawn.size.height / 2, centreY, 1.0);
  // After the quarter turn the banner is taller than wide, and its drawn height equals its
  // laid-out width.
  EXPECT_GT(drawn.size.height, drawn.size.width);
  EXPECT_NEAR(drawn.size.height, banner.frame().size.width, 1.0);
  // The white panel shows there and not where the unturned banner would be.
  EXPECT_TRUE(whiteish(host.pixel(drawn.origin.x + 8, centreY)));
  EXPECT_FALSE(whiteish(host.pixel(centreX, centreY + 160)));
}

TEST(DocumentScreensTest, ChoiceHeaderPaddingFollowsTheTopInset) {
  PreviewHarness h;
  // Each pair is a top inset and its expected header y. The four pairs fit max(60, inset + 16): 0
  // and 20 give 60, 47 gives 63, and 59 gives 75.
  for (const auto& [inset, padding] : std::vector<std::pair<double, double>>{{0, 60}, {20, 60}, {47, 63}, {59, 75}}) {
    // A fresh host for each inset, with a 34-point bottom inset.
    ScreenHost host(View(SelectDocumentTypeView{}), {.size = Size{393, 852}, .insets = EdgeInsets{inset, 0, 34, 0}});
    EXPECT_NEAR(host.find(byId("documentTypeHeader")).one().frame().origin.y, padding, 1e-6) << inset;
  }
}

TEST(DocumentScreensTest, ChoiceCardsReportTheirKind) {
  PreviewHarness h;
  std::vector<int> chosen;
  int backs = 0;
  // Records each chosen type's raw value.
  ScreenHost host(View(SelectDocumentTypeView{.onSelect = [&](DocumentType t) { chosen.push_back(t.rawValue()); },
                                              .onBack = [&] { ++backs; }}),
                  {.size = Size{393, 852}});
  // Each card's outline is drawn over it, and taps pass through it to the card.
  const Found outlines = host.find(byId("documentCardOutline"));
  ASSERT_EQ(outlines.count(), 2u);
  // Each of the two outlines has an Overlay node as its parent. `dump` prints the tree on failure.
  for (const NodeRef& outline : outlines.all()) EXPECT_EQ(outline.parent()->kind(), "Overlay") << host.dump();
  EXPECT_TRUE(host.tap(host.find(byId("stateIdCard")).one()).handled);
  // Tapping the label inside the Passport card selects that card.
  host.tap(host.find(byText("Passport")).one());  // the card's label
  host.tap(host.find(byId("backButton")).one());
  // The ID card gives 1 (photoID) and Passport gives 2, in tap order, with one back tap.
  EXPECT_EQ(chosen, (std::vector<int>{1, 2}));
  EXPECT_EQ(backs, 1);
  // Without callbacks the taps do nothing.
  ScreenHost bare(View(SelectDocumentTypeView{}), {.size = Size{393, 852}});
  // Without callbacks the tap is still reported as handled.
  EXPECT_TRUE(bare.tap(bare.find(byId("stateIdCard")).one()).handled);
}

TEST(DocumentScreensTest, IntroTipsHeaderSpansBothColumns) {
  PreviewHarness h;
  // A 375-point-wide screen.
  ScreenHost host(View(ScanIDIntroView{}), {.size = Size{375, 852}});
  host.runUntilIdle();
  const Rect header = host.find(byId("tipsHeader")).one().frame();
  const Rect first = host.find(byId("tip_noGlare")).one().frame();
  const Rect second = host.find(byId("tip_layFlat")).one().frame();
  EXPECT_NEAR(second.origin.x, first.origin.x + first.size.width, 1.0);  // two columns side by side
  // The heading is centred over both columns, not over the first.
  EXPECT_NEAR(header.origin.x + header.size.width / 2, (first.origin.x + second.origin.x + second.size.width) / 2, 1.0);
  EXPECT_LE(first.size.width, 180 + 1e-6);  // W(180) on a 375-point screen
  EXPECT_EQ(host.find(byId("tipsGrid")).count(), 1u);
}

TEST(DocumentScreensTest, IntroScreensResetTheOtherRecord) {
  PreviewHarness h;
  // The passport record is filled with a scan and the parsed specimen MRZ.
  Passport::shared().setPassportScan(std::make_shared<ScannedImage>());
  Passport::shared().setPassportMRZData(parsePassportMRZ(mrzsamples::kSpecimenLine1, mrzsamples::kSpecimenLine2));
  // The ID intro clears the passport scan but keeps its MRZ data.
  ScreenHost idIntro(View(ScanIDIntroView{}), {.size = Size{393, 852}});
  idIntro.runUntilIdle();
  EXPECT_FALSE(Passport::shared().passportScan());
  EXPECT_TRUE(Passport::shared().passportMRZData());  // kept by the reset
  // MRZ data is cleared by hand, since the reset keeps it.
  Passport::shared().setPassportMRZData(std::nullopt);

  // In the same way, the passport intro clears the ID's front scan.
  PhotoID::shared().setFrontScan(std::make_shared<ScannedImage>());
  ScreenHost passportIntro(View(ScanPassportIntroView{}), {.size = Size{393, 852}});
  passportIntro.runUntilIdle();
  EXPECT_FALSE(PhotoID::shared().frontScan());
}

}  // namespace
}  // namespace Quellora::test
