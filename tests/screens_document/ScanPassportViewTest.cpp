/*
 * Tests the passport scan screen over `PreviewHarness`. A test finds the running camera preview's
 * coordinator in the hosted view tree, hands it a specimen passport page, and checks the sound,
 * the success flash, the stored MRZ data, and when completion fires. The fixture clears the
 * harness's analysis-queue factory, so the preview analyses on its own queue. `acceptPage`
 * therefore waits on the main queue until a sound plays instead of calling `analyse()`. Passport
 * records, MRZ data and the chip retry count are cleared around each test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/HostedNode.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Views.h"
#include "screens/document/PassportReaderView.h"
#include "screens/document/ScanPassportView.h"
#include "tests/documents/MRZSamples.h"
#include "tests/screens_document/PreviewHarness.h"

namespace Quellora::test {
namespace {
using namespace platform::ui;
namespace fixtures = Quellora::testing::fixtures;
using Coordinator = PassportReaderView::Coordinator;

// Walks every Hosted node and returns the coordinator of the first one whose view is a
// `PreviewControllerView`. It returns null when no preview is shown or its coordinator has already
// gone, which the tests use to tell that the flash has replaced the camera.
std::shared_ptr<Coordinator> previewOf(ScreenHost& host) {
  const Found hosted = host.find(byKind("Hosted"));
  for (const auto& ref : hosted.all()) {
    // A reference `dynamic_cast` throws `std::bad_cast` if a Hosted node is not a `HostedNode`.
    auto& node = dynamic_cast<HostedNode&>(ref.node());
    if (auto controller = std::dynamic_pointer_cast<PreviewControllerView>(node.view))
      return std::static_pointer_cast<Coordinator>(controller->coordinator.lock());
  }
  return nullptr;
}

platform::imaging::Image specimenPage() {
  fixtures::PassportFields fields;
  fields.mrz = {mrzsamples::kSpecimenLine1, mrzsamples::kSpecimenLine2};
  return fixtureFrame(fixtures::Documents::passportPage(fields), {1920, 1080}, 0.7, 7);
}

// The passport preview analyses on a thread of its own; its answer comes through the main queue.
class ScanPassportViewTest : public ::testing::Test {
 protected:
  ScanPassportViewTest() {
    // `h` is constructed before this body, so this undoes the factory the harness just installed.
    documentpreview::setAnalysisQueueFactory({});
    Passport::shared().reset();
    Passport::shared().setPassportMRZData(std::nullopt);
  }
  ~ScanPassportViewTest() override {
    Passport::shared().reset();
    Passport::shared().setPassportMRZData(std::nullopt);
    Passport::shared().resetNFCRetryCount();
  }

  // Host work can queue more service work, so the queues run again after the host goes idle.
  void settle(ScreenHost& host) {
    h.runQueues();
    host.runUntilIdle();
    h.runQueues();
  }
  // Shows the specimen page to the running preview and waits for the screen's answer.
  void acceptPage(ScreenHost& host) {
    auto preview = previewOf(host);
    ASSERT_TRUE(preview);
    // These asserts end `acceptPage` early if no running preview is shown.
    ASSERT_TRUE(preview->engine()->captureSession()->isRunning());
    preview->engine()->currentFrame.set(specimenPage());
    // The answer comes back through the main queue from another thread, so the main queue is run
    // until the first sound is recorded.
    platform::Services::current().mainQueue()->runUntil([&] { return !h.sounds->played().empty(); });
    settle(host);
  }

  PreviewHarness h;
};

TEST_F(ScanPassportViewTest, AnAcceptedPageSoundsFlashesThePassportAndCompletesOnceAfterTheFlash) {
  int completions = 0;
  ScreenHost host(View(ScanPassportView{[&] { ++completions; }, nullptr}), {.size = Size{393, 852}});
  settle(host);
  acceptPage(host);
  // The screen's 1108, then the flash's own as it comes on.
  EXPECT_EQ(h.sounds->played(), (std::vector<uint32_t>{1108, 1108}));
  EXPECT_EQ(host.find(byText("Success!")).count(), 1u);
  EXPECT_EQ(host.find(byText("Passport captured successfully")).count(), 1u);
  EXPECT_FALSE(previewOf(host)) << "the flash replaces the camera content";
  ASSERT_TRUE(Passport::shared().passportMRZData());
  // Completion is due between 1.7 s and 1.85 s after the flash. The later 3 s advance shows that
  // it fires only once and plays no further sound.
  host.advance(1.7);
  EXPECT_EQ(completions, 0);
  host.advance(0.15);
  EXPECT_EQ(completions, 1);
  host.advance(3);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(h.sounds->played().size(), 2u);
}

TEST_F(ScanPassportViewTest, EveryAppearanceResetsTheChipAttemptsAndWithoutOnCompleteTheCameraComesBack) {
  // The retry count is set before the screen appears, to show that appearing resets it to 0.
  Passport::shared().setNfcRetryCount(2);  // from an earlier chip step
  ScreenHost host(View(ScanPassportView{nullptr, nullptr}), {.size = Size{393, 852}});
  settle(host);
  EXPECT_EQ(Passport::shared().nfcRetryCount(), 0);
  const auto first = previewOf(host);
  acceptPage(host);
  ASSERT_EQ(host.find(byText("Success!")).count(), 1u);
  Passport::shared().setNfcRetryCount(2);
  // With no onComplete, the same 1.85 s brings the camera back with a new preview instead of
  // completing.
  host.advance(1.85);
  settle(host);
  EXPECT_EQ(host.find(byText("Success!")).count(), 0u);
  const auto second = previewOf(host);
  ASSERT_TRUE(second);
  EXPECT_NE(second, first) << "a new preview";
  EXPECT_EQ(Passport::shared().nfcRetryCount(), 0);
  EXPECT_TRUE(second->engine()->captureSession()->isRunning()) << "the completion flag was cleared";
  // Without onBack the chevron changes nothing.
  EXPECT_TRUE(host.tap(host.find(byId("backButton")).one()).handled);
  settle(host);
  EXPECT_EQ(previewOf(host), second);
}

}  // namespace
}  // namespace Quellora::test
