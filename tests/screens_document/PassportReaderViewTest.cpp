/*
 * Tests `PassportReaderView` hosted in `PassportPreviewScreen`, whose shared `Handles` expose the
 * bound `complete` and `hint` state to the test. `SetUp` clears the analysis queue factory and the
 * shared `Passport` record before each test. Because of that, tests wait with `runMainUntil` on a
 * log line or state change instead of running analysis queues by hand. The cases cover the frame
 * size gate, and an accepted page that stores its scan and MRZ and clears earlier chip data. They
 * also cover a failed page that leaves the record alone, and an exit during an accepted page's
 * analysis that waits for it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "chip/lds/NFCPassportModel.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/HostedNode.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Views.h"
#include "screens/document/PassportReaderView.h"
#include "tests/documents/MRZSamples.h"
#include "tests/screens_document/PreviewHarness.h"

namespace Quellora::test {
namespace {
using namespace platform::ui;
namespace fixtures = Quellora::testing::fixtures;
using Coordinator = PassportReaderView::Coordinator;
// Log source that `h.logged` filters on.
constexpr const char* kSource = "PassportReaderView";

struct PassportPreviewScreen {
  // Filled on every `body` run and shared by all copies of the screen.
  struct Handles {
    std::optional<StateHandle<bool>> complete;
    std::optional<StateHandle<std::string>> hint;
  };
  std::shared_ptr<Handles> handles = std::make_shared<Handles>();
  View body(Ctx& ctx) const {
    auto done = ctx.state<bool>("complete", false);
    auto hint = ctx.state<std::string>("hint", "");
    // Starts as "untouched". Only the binding is handed to the view.
    auto instruction = ctx.state<std::string>("instruction", "untouched");
    handles->complete = done;
    handles->hint = hint;
    return PassportReaderView{.hintText = hint.binding(), .instructionText = instruction.binding(), .isProcessingComplete = done.binding()};
  }
};

std::shared_ptr<Coordinator> coordinatorOf(ScreenHost& host) {
  auto& node = dynamic_cast<HostedNode&>(host.find(byKind("Hosted")).one().node());
  // Locks the weak coordinator of the single hosted preview controller.
  return std::static_pointer_cast<Coordinator>(std::dynamic_pointer_cast<PreviewControllerView>(node.view)->coordinator.lock());
}

// A passport page carrying the specimen MRZ lines, placed at `widthShare` of a frame of `size`.
platform::imaging::Image pageFrame(cv::Size size, double widthShare) {
  fixtures::PassportFields fields;
  fields.mrz = {mrzsamples::kSpecimenLine1, mrzsamples::kSpecimenLine2};
  return fixtureFrame(fixtures::Documents::passportPage(fields), size, widthShare, 7);
}

// The passport preview analyses on a thread of its own (its success waits for the main
// queue); the test runs the main queue until the analysis it waits for has answered.
class PassportReaderViewTest : public ::testing::Test {
 protected:
  // `Passport::shared()` outlives tests, so the scan, MRZ and chip data are cleared before each
  // one.
  void SetUp() override {
    documentpreview::setAnalysisQueueFactory({});
    Passport::shared().reset();
    Passport::shared().setPassportMRZData(std::nullopt);
    Passport::shared().setPassportRFIDData(nullptr);
  }
  void TearDown() override { Passport::shared().setPassportRFIDData(nullptr); }

  // Runs the main queue until `done` holds (checked after each item it runs).
  void runMainUntil(PreviewHarness& h, ScreenHost& host, const std::function<bool()>& done) {
    // Runs main-queue items until `done` holds, then lets the harness and host settle.
    platform::Services::current().mainQueue()->runUntil(done);
    h.runQueues();
    host.runUntilIdle();
  }
};

TEST_F(PassportReaderViewTest, AcceptedPageStoresItsMRZAndClearsEarlierChipData) {
  PreviewHarness h;
  documentpreview::setAnalysisQueueFactory({});
  Passport::shared().setPassportRFIDData(std::make_shared<NFCPassportModel>());  // from an earlier read
  PassportPreviewScreen screen;
  ScreenHost host(View(screen), {.size = Size{393, 852}});
  h.runQueues();
  host.runUntilIdle();
  h.runQueues();
  auto coordinator = coordinatorOf(host);
  auto engine = coordinator->engine();
  ASSERT_TRUE(engine->captureSession()->isRunning());

  engine->currentFrame.set(pageFrame({1000, 700}, 0.7));  // at the size gate: dropped
  // Waits for the size-gate log line, since the analysis answers off this thread.
  runMainUntil(h, host, [&] { return h.logged(kSource, "DEBUG Frame quality insufficient: (1000.0, 700.0)"); });
  EXPECT_TRUE(h.logged(kSource, "DEBUG Frame quality insufficient: (1000.0, 700.0)"));
  // A dropped frame leaves the hint empty.
  EXPECT_EQ(screen.handles->hint->get(), "");

  engine->currentFrame.set(pageFrame({1920, 1080}, 0.7));
  runMainUntil(h, host, [&] { return screen.handles->complete->get(); });
  EXPECT_TRUE(h.logged(kSource, "INFO Validation result: Valid"));
  EXPECT_TRUE(h.logged(kSource, "DEBUG Camera stopped immediately after validation"));
  EXPECT_TRUE(h.logged(kSource, "INFO Scan complete - image size: (1920.0, 1080.0)"));
  EXPECT_FALSE(engine->captureSession()->isRunning());
  EXPECT_TRUE(screen.handles->complete->get());
  EXPECT_EQ(screen.handles->hint->get(), "Valid");
  Passport& passport = Passport::shared();
  ASSERT_TRUE(passport.passportScan());
  ASSERT_TRUE(passport.passportMRZData());
  // The key for the chip read is taken from the stored MRZ.
  EXPECT_EQ(passport.passportMRZData()->mrzKeyForRFID(), std::optional<std::string>("L898902C3674081221204159"));
  // The chip data from the earlier read is cleared by the accepted page.
  EXPECT_EQ(passport.passportRFIDData(), nullptr);

  // Completed: an update starts nothing, and later frames are not analysed.
  h.runQueues();
  host.runUntilIdle();
  // Once complete, an update defers and no second session start happens.
  EXPECT_TRUE(h.logged(kSource, "DEBUG Camera setup not complete OR processing is complete in updateUIViewController, deferring startRunning."));
  EXPECT_EQ(h.sessionStarts, 1);
}

TEST_F(PassportReaderViewTest, FailedPageShowsItsHintAndLeavesTheSharedRecord) {
  PreviewHarness h;
  documentpreview::setAnalysisQueueFactory({});
  PassportPreviewScreen screen;
  ScreenHost host(View(screen), {.size = Size{393, 852}});
  h.runQueues();
  host.runUntilIdle();
  h.runQueues();
  auto engine = coordinatorOf(host)->engine();
  // A plain grey frame with no document in it.
  engine->currentFrame.set(platform::imaging::Image(platform::imaging::makeBitmap(cv::Mat(720, 1280, CV_8UC3, cv::Scalar(80, 80, 80)))));
  // Waits for any hint at all, which the failed analysis sets.
  runMainUntil(h, host, [&] { return !screen.handles->hint->get().empty(); });
  EXPECT_NE(screen.handles->hint->get(), "Valid");
  EXPECT_FALSE(Passport::shared().passportScan());
  EXPECT_FALSE(Passport::shared().passportMRZData());
  EXPECT_FALSE(screen.handles->complete->get());
  EXPECT_TRUE(engine->captureSession()->isRunning());
}

// Set by the detached thread once the pending analysis has returned.
std::atomic<bool> analysisEnded = false;

// Made by the test just before it exits, so it goes first among the static objects.
struct MadeBeforeTheExit {
  // Prints which state the analysis was in when static objects began to be destroyed.
  ~MadeBeforeTheExit() { std::fputs(analysisEnded ? "gone after the analysis\n" : "gone under the analysis\n", stderr); }
};

// An exit while a page the kit will accept is analysed: the analysis ends without waiting
// for the main queue, which runs no more, so the exit waits for it (and not its whole grace).
TEST_F(PassportReaderViewTest, AnExitUnderAnAcceptedPageEndsItsAnalysisBeforeAnyStaticObjectGoes) {
  // The threadsafe style runs the death test in a freshly started child process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        alarm(60);
        PreviewHarness h;
        PassportPreviewScreen screen;
        ScreenHost host(View(screen), {.size = Size{393, 852}});
        h.runQueues();
        host.runUntilIdle();
        h.runQueues();
        coordinatorOf(host)->engine()->currentFrame.set(pageFrame({1920, 1080}, 0.7));
        ASSERT_EQ(h.analysisQueues.size(), 1u);
        std::thread([queue = h.analysisQueues.front()] {
          queue->runPending();
          analysisEnded = true;
        }).detach();
        while (!h.logged(kSource, "DEBUG Analyzing new frame")) std::this_thread::yield();
        static MadeBeforeTheExit made;
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "gone after the analysis");
}

}  // namespace
}  // namespace Quellora::test
