/*
 * Tests `DocumentReaderView` hosted in `IDPreviewScreen`, driving it by setting frames on the
 * camera engine that the coordinator holds. Frames are analysed on the harness's analysis queues,
 * and the answers are applied when the main queue runs. Outcomes are read from
 * `PhotoID::shared()`, from log lines under `kSource`, from the bound `complete` state and from
 * the layers of the hosted node. The cases cover which frame is kept, pending frames collapsing to
 * the latest, one engine and one session start across redraws, how the preview draws, dismantling,
 * and the refused-camera alert.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Ctx.h"
#include "platform/ui/HostedNode.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "screens/document/DocumentReaderView.h"
#include "tests/screens_document/PreviewHarness.h"
#include "components/ScreenAlertPresenter.h"
#include "platform/device/SettingsOpener.h"

namespace Quellora::test {
namespace {
using namespace platform::ui;
namespace fixtures = Quellora::testing::fixtures;
using Coordinator = DocumentReaderView::Coordinator;
// Log source that `h.lines` and `h.logged` filter on.
constexpr const char* kSource = "DocumentReaderView";

// A screen holding the preview's bindings; `redraws` forces new preview values.
struct IDPreviewScreen {
  DocumentReaderView::DocumentSide side = DocumentReaderView::DocumentSide::front;
  // The handles sit behind `shared_ptr`s so every copy of the screen that `View` makes writes to
  // the same slots the test reads, even from the const `body`.
  std::shared_ptr<std::optional<StateHandle<int>>> redraws = std::make_shared<std::optional<StateHandle<int>>>();
  std::shared_ptr<std::optional<StateHandle<bool>>> complete = std::make_shared<std::optional<StateHandle<bool>>>();
  View body(Ctx& ctx) const {
    // Setting this state through the saved handle makes the host run `body` again.
    auto count = ctx.state<int>("redraws", 0);
    *redraws = count;
    auto done = ctx.state<bool>("complete", false);
    *complete = done;
    auto instruction = ctx.state<std::string>("instruction", "");
    // A count of -1 takes the preview off the screen.
    return VStack({Text::verbatim(std::to_string(count.get())),
                   If(count.get() >= 0, View(DocumentReaderView{.instructionText = instruction.binding(),
                                                                .isProcessingComplete = done.binding(),
                                                                .documentSide = side})
                                            .frame({.width = 393, .height = 700}))});
  }
};

// Finds the single hosted node, casts its view to the preview controller and locks its weak
// coordinator. The result is null if the coordinator is gone.
std::shared_ptr<Coordinator> coordinatorOf(ScreenHost& host) {
  auto ref = host.find(byKind("Hosted")).one();
  auto& node = dynamic_cast<HostedNode&>(ref.node());
  auto controller = std::dynamic_pointer_cast<PreviewControllerView>(node.view);
  return std::static_pointer_cast<Coordinator>(controller->coordinator.lock());
}

int count(const std::vector<std::string>& lines, const std::string& prefix) {
  int n = 0;
  // `rfind(prefix, 0) == 0` is true only when the line starts with the prefix. For example, "INFO
  // [DocumentReaderView] Validation result: Valid" counts for the prefix "INFO
  // [DocumentReaderView] Validation result: ".
  for (const auto& line : lines) n += line.rfind(prefix, 0) == 0;
  return n;
}

// The preview set up and its session started, as with permission already given.
struct RunningPreview {
  // Queues, then host, then queues again, so the queued set-up and the work it leads to have both
  // run before the coordinator is taken.
  explicit RunningPreview(PreviewHarness& h, DocumentReaderView::DocumentSide side = DocumentReaderView::DocumentSide::front)
      : screen{side}, host(View(screen), {.size = Size{393, 852}}) {
    h.runQueues();
    host.runUntilIdle();
    h.runQueues();
    coordinator = coordinatorOf(host);
  }
  IDPreviewScreen screen;
  ScreenHost host;
  std::shared_ptr<Coordinator> coordinator;
};

const fixtures::Document& idFront() {
  // Built once on first use and shared by every test that asks for it.
  static const fixtures::Document front = fixtures::Documents::idFront();
  return front;
}

TEST(DocumentReaderViewTest, FrontKeepsTheFrameThatPassedWhileLaterFramesWait) {
  PreviewHarness h;
  RunningPreview preview(h);
  auto engine = preview.coordinator->engine();
  ASSERT_TRUE(engine->captureSession()->isRunning());
  EXPECT_EQ(engine->minimumZoomLevel(), 1.0);  // the view's 2.0 does not reach the device

  // The front document fills 0.75 of a 1920x1080 frame, which the kit accepts.
  engine->currentFrame.set(fixtureFrame(idFront(), {1920, 1080}, 0.75));  // validates
  for (auto& queue : h.analysisQueues) queue->runPending();  // the answer waits on the main queue
  // A weaker frame arrives before the main queue has seen the answer.
  engine->currentFrame.set(fixtureFrame(idFront(), {1280, 720}, 0.75));
  // The second, smaller frame is analysed too, before the main queue applies the first answer.
  for (auto& queue : h.analysisQueues) queue->runPending();
  h.runQueues();
  preview.host.runUntilIdle();

  auto scan = PhotoID::shared().frontScan();
  ASSERT_TRUE(scan && scan->capturedImage());
  EXPECT_EQ(scan->capturedImage()->size().width, 1920);
  EXPECT_FALSE(PhotoID::shared().backScan());
  // Only one validation result is logged, so the later frame brought no second verdict.
  EXPECT_EQ(count(h.lines(kSource), "INFO [DocumentReaderView] Validation result: "), 1);
  EXPECT_TRUE(h.logged(kSource, "INFO [DocumentReaderView] Validation result: Valid"));
  EXPECT_TRUE((*preview.screen.complete)->get());
  // A valid front scan stops the session and marks the processing complete.
  EXPECT_FALSE(engine->captureSession()->isRunning());
  auto& node = dynamic_cast<HostedNode&>(preview.host.find(byKind("Hosted")).one().node());
  auto hint = std::dynamic_pointer_cast<TextLayer>(node.view->layer->find("hintTextLayer"));
  ASSERT_TRUE(hint);
  EXPECT_EQ(hint->text, "Valid");
}

TEST(DocumentReaderViewTest, PendingFramesKeepOnlyTheLatest) {
  PreviewHarness h;
  RunningPreview preview(h, DocumentReaderView::DocumentSide::back);
  auto engine = preview.coordinator->engine();
  // Five frames of widths 100 to 500 are set one after another. Each replaces the one still
  // pending, so the count stays at 1.
  for (int width = 100; width <= 500; width += 100) {
    engine->currentFrame.set(platform::imaging::Image(platform::imaging::makeBitmap(cv::Mat(80, width, CV_8UC3, cv::Scalar(90, 90, 90)))));
    EXPECT_EQ(preview.coordinator->pendingFrames(), 1u);
  }
  engine->currentFrame.set(std::nullopt);  // empty values are dropped
  // `analyse` runs a single analysis, on the 500-wide frame, the last one set.
  EXPECT_EQ(h.analyse(), 1u);
  EXPECT_EQ(preview.coordinator->pendingFrames(), 0u);
  EXPECT_EQ(count(h.lines(kSource), "DEBUG [DocumentReaderView] Analyzing new frame"), 1);
  EXPECT_TRUE(h.logged(kSource, "INFO [DocumentReaderView] Processing back scan"));
  auto scan = PhotoID::shared().backScan();
  ASSERT_TRUE(scan && scan->capturedImage());
  EXPECT_EQ(scan->capturedImage()->size().width, 500);
  EXPECT_FALSE(PhotoID::shared().frontScan());
  EXPECT_EQ(scan->exitOrientation(), platform::imaging::Orientation::leftMirrored);  // held in portrait
  // A back scan alone does not complete the processing, and the session keeps running.
  EXPECT_FALSE((*preview.screen.complete)->get());
  EXPECT_TRUE(engine->captureSession()->isRunning());
}

TEST(DocumentReaderViewTest, RedrawsDuringSetUpKeepOneEngineAndStartOneSession) {
  PreviewHarness h;
  IDPreviewScreen screen;
  ScreenHost host(View(screen), {.size = Size{393, 852}});
  // Taken before any queued set-up has run.
  auto coordinator = coordinatorOf(host);
  // The set-up is queued and not yet run: the screen redraws meanwhile.
  for (int i = 1; i <= 3; ++i) {
    (*screen.redraws)->set(i);
    host.runUntilIdle();
  }
  EXPECT_EQ(coordinatorOf(host), coordinator);
  // The first draw and the three redraws each log the deferral, hence at least 4.
  EXPECT_GE(count(h.lines(kSource), "DEBUG Camera setup not yet complete in updateUIViewController, deferring startRunning."), 4);
  // Now the set-up runs and the session starts.
  h.runQueues();
  host.runUntilIdle();
  h.runQueues();
  // Later redraws find the session running and start no second one.
  for (int i = 4; i <= 6; ++i) {
    (*screen.redraws)->set(i);
    host.runUntilIdle();
    h.runQueues();
  }
  EXPECT_EQ(h.sessionStarts, 1);
  EXPECT_TRUE(coordinator->engine()->captureSession()->isRunning());
  EXPECT_TRUE(h.logged(kSource, "DEBUG Session already running in updateUIViewController."));
  EXPECT_TRUE(h.logged(kSource, "DEBUG Camera already authorized"));
  EXPECT_TRUE(h.logged(kSource, "DEBUG DocumentReaderView received camera setup completion. isCameraSetupComplete = true"));
  // The preview shows the engine that runs.
  auto& node = dynamic_cast<HostedNode&>(host.find(byKind("Hosted")).one().node());
  auto preview = std::dynamic_pointer_cast<CameraPreviewLayer>(node.view->layer->find("previewLayer"));
  ASSERT_TRUE(preview);
  // The preview layer shows the same session the coordinator's engine runs.
  EXPECT_EQ(preview->session(), coordinator->engine()->captureSession());
}

TEST(DocumentReaderViewTest, PreviewShowsEachFrameTurnedToPortraitFillingItsLayerAndRedraws) {
  PreviewHarness h;
  RunningPreview preview(h);
  // A sensor frame (landscape) whose left half is red and right half blue: on a
  // portrait preview the left of the sensor is the top of the screen.
  cv::Mat frame(180, 320, CV_8UC3, cv::Scalar(255, 0, 0));
  frame(cv::Rect(0, 0, 160, 180)).setTo(cv::Scalar(0, 0, 255));
  const uint64_t before = preview.host.generation();
  preview.coordinator->engine()->currentFrame.set(platform::imaging::Image(platform::imaging::makeBitmap(frame)));
  h.runQueues();
  // The new picture alone asks the host to draw again.
  EXPECT_GT(preview.host.generation(), before);
  const Rect shown = preview.host.find(byKind("Hosted")).one().frame();
  // The probes stay inside a band 0.875 of the shown height, centred vertically.
  const double height = shown.size.height * 0.875, top = shown.origin.y + (shown.size.height - height) / 2;
  struct Probe {
    const char* where;
    double x, y;
    bool red;
  };
  // Each probe sits 4 points in from a corner of that band. The top must be red and the bottom
  // blue.
  for (const Probe& p : {Probe{"top left", 4, top + 4, true}, Probe{"top right", shown.size.width - 4, top + 4, true},
                         Probe{"bottom left", 4, top + height - 4, false},
                         Probe{"bottom right", shown.size.width - 4, top + height - 4, false}}) {
    // `p.y` already includes the band's top, and only x is offset by the frame origin.
    const auto c = preview.host.pixel(shown.origin.x + p.x, p.y);
    EXPECT_GT(p.red ? c.r : c.b, 0.9) << p.where;  // filled to the corners: no black band
    EXPECT_LT(p.red ? c.b : c.r, 0.1) << p.where;
  }
}

TEST(DocumentReaderViewTest, DismantleStopsTheSessionAndQueuedFramesAreDropped) {
  PreviewHarness h;
  RunningPreview preview(h);
  auto coordinator = preview.coordinator;
  // One frame is left pending before the preview is removed.
  coordinator->engine()->currentFrame.set(fixtureFrame(idFront(), {1280, 720}, 0.75));
  (*preview.screen.redraws)->set(-1);  // the preview goes; one frame still waits
  preview.host.runUntilIdle();
  // Analysing after the dismantle runs nothing for that frame: no analysis line is logged and no
  // front scan is stored.
  h.analyse();
  EXPECT_FALSE(coordinator->engine()->captureSession()->isRunning());
  EXPECT_EQ(count(h.lines(kSource), "DEBUG [DocumentReaderView] Analyzing new frame"), 0);
  EXPECT_FALSE(PhotoID::shared().frontScan());
}

TEST(DocumentReaderViewTest, RefusedCameraShowsTheAlertAndLeavesThePreviewDark) {
  // The prompt is refused, so the user denies the undetermined permission.
  PreviewHarness h(platform::camera::AuthorizationStatus::notDetermined);
  h.authorization->setPromptAnswer(false);
  IDPreviewScreen screen;
  ScreenHost host(View(screen), {.size = Size{393, 852}});
  auto presenter = ScreenAlertPresenter::install(host);
  for (int i = 0; i < 3; ++i) {
    h.runQueues();
    host.runUntilIdle();
  }
  auto alert = host.alert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(host.find(byText("Camera Access Needed")).count(), 1u);
  EXPECT_EQ(host.find(byText("Settings")).count(), 1u);
  EXPECT_EQ(host.find(byText("Cancel")).count(), 1u);
  EXPECT_TRUE(h.logged(kSource, "WARN Camera access denied by user"));
  EXPECT_TRUE(h.logged(kSource, "WARN Camera access denied, setup not called."));
  // Because setup was not called, no configuration is committed and no session starts.
  EXPECT_EQ(coordinatorOf(host)->engine()->captureSession()->committedConfigurations(), 0);
  EXPECT_EQ(h.sessionStarts, 0);
  // Beside the alert the preview stays dark.
  const Rect preview = host.find(byKind("Hosted")).one().frame();
  // Sampled 10 points in from the left edge, a quarter of the way down. The colour sum below 0.1
  // means it is dark.
  const auto c = host.pixel(preview.origin.x + 10, preview.origin.y + preview.size.height / 4);
  EXPECT_LT(c.r + c.g + c.b, 0.1);
  // "Settings" opens the app's settings page.
  platform::SettingsOpener::shared().reset();
  EXPECT_TRUE(host.tap(host.find(byText("Settings").within(*alert)).one()).handled);
  host.runUntilIdle();
  EXPECT_FALSE(host.alert());
  EXPECT_EQ(platform::SettingsOpener::shared().opened(), std::vector<std::string>{"app-settings:"});
  // Cleared again so no later test sees this URL.
  platform::SettingsOpener::shared().reset();
  presenter->detach();
}

}  // namespace
}  // namespace Quellora::test
