/*
 * Exercises the capture engine's per-frame path through EngineHarness, which builds the engine for
 * a phone model string and feeds it sample buffers, scripted vision results, sensor readings and
 * elapsed time. On the model the tests treat as newer, frames reach currentFrame once every
 * frameInterval plus one deliveries. On the older model, every second frame is analysed, its
 * observations are sent, and the zoom is steered toward the document. Thermal state, ISO and
 * h.advance drive the intervals, the low-light checks and the pacing of the zoom. The last test
 * runs in a child process and checks that exit waits for a frame's task before static objects are
 * destroyed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "capture/ImageOrientation.h"
#include "platform/Task.h"
#include "platform/camera/FramePipeline.h"
#include "platform/vision/OpenCVVisionBackend.h"
#include "testing/fixtures/Frame.h"
#include "tests/capture/EngineHarness.h"
#include "tests/platform/vision/VisionFrames.h"

using namespace Quellora;
using namespace Quellora::test;
using namespace Quellora::platform::camera;
using platform::DeviceOrientation;
using platform::ThermalState;
using platform::imaging::Orientation;
using nlohmann::json;

namespace {
// Log channel that h.logged and h.lines search for the engine's messages.
constexpr const char* engineLog = "CameraCaptureManager";

// Box corner at (0.1, 0.1) with the given normalized size; the tests take its coverage as width
// times height, so documentBox(0.2, 0.5) covers 0.1.
platform::vision::RectangleObservation documentBox(double width, double height) {
  platform::vision::RectangleObservation o;
  o.boundingBox = {{0.1, 0.1}, {width, height}};
  o.confidence = 0.9;
  return o;
}
}  // namespace

// The default newer-model interval is 8, so every ninth delivery publishes and frameCount is back
// to 0 at that turn.
TEST(CameraFramesTest, NewerPhonePublishesOneFrameInIntervalPlusOne) {
  EngineHarness h("iPhone15,2");
  auto engine = h.makeEngine();
  ASSERT_EQ(engine->frameInterval(), 8);
  std::vector<int> published;
  int number = 0;
  // The subscriber reads the loop variable by reference, so it records which delivery published;
  // empty frame values are skipped.
  auto sub = engine->currentFrame.subscribe([&](const auto& frame) {
    if (frame) published.push_back(number);
  });
  for (number = 1; number <= 27; ++number) {
    h.deliver(h.frame());
    // 9 is the interval 8 plus one.
    if (number % 9 == 0) {
      EXPECT_EQ(engine->frameCount(), 0);
    }
  }
  EXPECT_EQ(published, (std::vector<int>{9, 18, 27}));
  // A gap at the publishing turn resets the count and publishes nothing.
  for (int i = 0; i < 8; ++i) h.deliver(h.frame());
  h.deliver(SampleBuffer{});
  EXPECT_EQ(engine->frameCount(), 0);
  EXPECT_EQ(published.size(), 3u);
}

// Six threads each push 900 identical frames, so 5400 deliveries must give exactly 5400 / 9 = 600
// publishes, with none lost or doubled under contention.
TEST(CameraFramesTest, ConcurrentFramesArePublishedExactlyOneInIntervalPlusOne) {
  EngineHarness h("iPhone15,2");
  auto engine = h.makeEngine();
  std::atomic<int> published = 0;
  // An atomic counter, because the subscriber runs on each delivering thread.
  auto sub = engine->currentFrame.subscribe([&](const auto&) { ++published; });
  const auto sample = h.frame(4, 4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&] {
      auto video = VideoDataOutput::create();
      Connection connection(UsageMode::strict);
      for (int i = 0; i < 900; ++i) engine->captureOutput(*video, sample, connection);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(published, 6 * 900 / 9);
}

// Checks the device-to-image orientation table: portrait, the flat positions and unknown all give
// right, landscapeLeft gives up and landscapeRight gives down.
TEST(CameraFramesTest, PublishedFrameRecordsTheOrientationOfTheMoment) {
  const std::vector<std::pair<DeviceOrientation, Orientation>> table = {
      {DeviceOrientation::portrait, Orientation::right},      {DeviceOrientation::portraitUpsideDown, Orientation::left},
      {DeviceOrientation::landscapeLeft, Orientation::up},    {DeviceOrientation::landscapeRight, Orientation::down},
      {DeviceOrientation::faceUp, Orientation::right},        {DeviceOrientation::faceDown, Orientation::right},
      {DeviceOrientation::unknown, Orientation::right}};
  for (const auto& [device, image] : table) EXPECT_EQ(imageOrientation(device), image);

  EngineHarness h("iPhone15,2");
  auto engine = h.makeEngine();
  // Set before the frames, so the ninth (published) frame must record down as its exit
  // orientation.
  h.orientation->setOrientation(DeviceOrientation::landscapeRight);
  for (int i = 0; i < 9; ++i) h.deliver(h.frame());
  EXPECT_EQ(engine->scannedImage()->exitOrientation(), Orientation::down);
  ASSERT_TRUE(engine->currentFrame.value());
  EXPECT_EQ(engine->currentFrame.value()->size().width, 16);
}

// On the newer model a thermal change moves only frameInterval (serious gives 15, the unnamed
// value 7 gives 10), while olderDeviceFrameInterval stays 2; on the older model critical gives 5
// and fair gives 3, with frameInterval left at 6.
TEST(CameraFramesTest, ThermalChangesMoveOnlyTheIntervalOfTheDeviceClass) {
  EngineHarness newer("iPhone15,2");
  auto engine = newer.makeEngine();
  newer.thermal->setThermalState(ThermalState::serious);
  // runQueues lets the queued handling of the thermal change run before the interval is read.
  newer.runQueues();
  EXPECT_EQ(engine->frameInterval(), 15);
  EXPECT_EQ(engine->olderDeviceFrameInterval(), 2);
  EXPECT_TRUE(newer.logged(engineLog, "DEBUG Adjusted newer device frame interval to 15 for thermal state: " +
                                          platform::describe(ThermalState::serious)));
  // A state value outside the named cases must still map to an interval, here 10.
  newer.thermal->setThermalState(ThermalState(7));
  newer.runQueues();
  EXPECT_EQ(engine->frameInterval(), 10);

  EngineHarness older("iPhone13,2");
  auto olderEngine = older.makeEngine();
  older.thermal->setThermalState(ThermalState::critical);
  older.runQueues();
  EXPECT_EQ(olderEngine->olderDeviceFrameInterval(), 5);
  EXPECT_EQ(olderEngine->frameInterval(), 6);
  older.thermal->setThermalState(ThermalState::fair);
  older.runQueues();
  EXPECT_EQ(olderEngine->olderDeviceFrameInterval(), 3);
}

// Each threshold is strict: the newer model counts ISO 801 as low light and 800 as not; the older
// model does the same at 501 and 500.
TEST(CameraFramesTest, LowLightThresholdsPerDeviceClass) {
  for (const auto& [model, dark, light] : std::vector<std::tuple<std::string, double, double>>{
           {"iPhone15,2", 801, 800}, {"iPhone13,2", 501, 500}}) {
    SCOPED_TRACE(model);
    EngineHarness h(model);
    auto engine = h.makeEngine();
    h.inputDevice()->scriptISO(dark);
    EXPECT_TRUE(engine->enhancedLowLightDetection());
    h.inputDevice()->scriptISO(light);
    EXPECT_FALSE(engine->isLowLightCondition());
  }
}

// Coverage bands: below 0.15 gives 2.5, from 0.15 below 0.3 gives 2.3, from 0.3 below 0.5 gives
// 2.1, and 0.5 or more gives 2.0, as does NaN.
TEST(CameraFramesTest, ZoomTargetByCoverage) {
  EngineHarness h("iPhone15,2");
  auto engine = h.makeEngine();
  for (const auto& [coverage, zoom] : std::vector<std::pair<double, double>>{
           {0.1, 2.5}, {0.15, 2.3}, {0.29, 2.3}, {0.3, 2.1}, {0.49, 2.1}, {0.5, 2.0}, {0.8, 2.0}, {std::nan(""), 2.0}})
    EXPECT_EQ(engine->calculateOptimalZoom(coverage), zoom) << coverage;
  // The set-up zoom level becomes a floor, so coverage 0.1 then yields 3.0 instead of 2.5.
  engine->setupCaptureSession(DeviceType::builtInWideAngleCamera, 3.0);
  h.runQueues();
  EXPECT_EQ(engine->calculateOptimalZoom(0.1), 3.0);
}

TEST(CameraFramesTest, NewerZoomSmoothsOnVirtualCamerasOnlyAndWaitsBetweenSteps) {
  EngineHarness h("iPhone15,2");
  auto engine = h.makeEngine();
  const platform::CGRect small{{0.1, 0.1}, {0.2, 0.5}};  // coverage 0.1
  engine->adjustZoomBasedOnDocumentSize(small);  // too soon after creation
  EXPECT_EQ(h.inputDevice()->videoZoomFactor(), 1.0);
  h.advance(0.31);
  engine->adjustZoomBasedOnDocumentSize(small);
  EXPECT_DOUBLE_EQ(h.inputDevice()->videoZoomFactor(), 1.3);
  h.advance(0.2);
  engine->adjustZoomBasedOnDocumentSize(small);
  EXPECT_DOUBLE_EQ(h.inputDevice()->videoZoomFactor(), 1.3);
  // A call without a document is made; nothing is checked after it.
  engine->adjustZoomBasedOnDocumentSize(std::nullopt);

  // With triple and dual removed the engine runs on a physical camera, where the same request
  // leaves the zoom at 1.0.
  EngineHarness physical("iPhone15,2", [](json& devices) { removeDevices(devices, {"back-triple", "back-dual"}); });
  auto wide = physical.makeEngine();
  physical.advance(1.0);
  wide->adjustZoomBasedOnDocumentSize(small);
  EXPECT_EQ(physical.inputDevice()->videoZoomFactor(), 1.0);
}

// The older model jumps straight to the target (2.5 for coverage 0.1), raised to the floor and
// then capped by the format's maximum: cap 2 gives 2.0 even with floor 3, cap 10 with floor 1
// gives 2.5, and cap 10 with floor 3 gives 3.0.
TEST(CameraFramesTest, OlderZoomJumpsToTheTargetWithinTheCapAndTheDevice) {
  struct Case {
    double maxZoom;
    double floor;
    double expected;
  };
  for (const Case c : {Case{2.0, 1.0, 2.0}, Case{10, 1.0, 2.5}, Case{10, 3.0, 3.0}, Case{2.0, 3.0, 2.0}}) {
    SCOPED_TRACE(std::to_string(c.maxZoom) + "/" + std::to_string(c.floor));
    EngineHarness h("iPhone13,2", [&](json& devices) {
      for (auto& f : deviceNamed(devices, "back-dual")["formats"]) f["videoMaxZoomFactor"] = c.maxZoom;
    });
    // The first set-up requests min(floor, cap), so its zoom stays within the device's range.
    auto engine = h.makeEngine(nullptr, Position::back, std::min(c.floor, c.maxZoom));
    engine->setupCaptureSession(DeviceType::builtInWideAngleCamera, c.floor);  // moves the floor only
    engine->setupCaptureSession(DeviceType::builtInWideAngleCamera, c.floor);
    h.runQueues();
    // 0.6 s is past the wait the older model keeps between zoom steps.
    h.advance(0.6);
    engine->adjustZoomBasedOnDocumentSize(platform::CGRect{{0, 0}, {0.2, 0.5}});
    EXPECT_EQ(h.inputDevice()->videoZoomFactor(), c.expected);
    // The log prints the zoom with one decimal.
    EXPECT_TRUE(h.logged(engineLog, "DEBUG Adjusted zoom for older device: " +
                                        (c.expected == 2.0 ? std::string("2.0") : c.expected == 2.5 ? "2.5" : "3.0")));
    for (const auto& line : h.lines(engineLog)) EXPECT_EQ(line.find("Camera configuration failed"), std::string::npos);
  }
}

// With olderDeviceFrameInterval 2, frames 2 and 4 of five are analysed and published; frameCount
// keeps counting to 5 instead of resetting.
TEST(CameraFramesTest, OlderPhoneProcessesEveryKthFrameAnalysesAndSteersTheZoom) {
  EngineHarness h("iPhone13,2");
  auto engine = h.makeEngine();
  h.vision->setDocuments({documentBox(0.2, 0.5), documentBox(0.9, 0.9)});
  h.vision->setFaces({{{{0.3, 0.3}, {0.1, 0.1}}, 0.9}});
  int sent = 0;
  auto sub = engine->objectObservationsSubject().subscribe([&](const auto&) { ++sent; });
  int frames = 0;
  auto frameSub = engine->currentFrame.subscribe([&](const auto&) { ++frames; });
  // Moves time past the settling wait so the first analysed document can steer the zoom.
  h.advance(0.6);
  for (int i = 0; i < 5; ++i) h.deliver(h.frame());
  EXPECT_EQ(engine->frameCount(), 5);
  EXPECT_EQ(frames, 2);  // frames 2 and 4
  EXPECT_EQ(sent, 2);
  // Two documents plus one face make three observations.
  EXPECT_EQ(engine->objectObservations().size(), 3u);
  EXPECT_TRUE(engine->scannedImage()->capturedImage());
  EXPECT_EQ(engine->scannedImage()->exitOrientation(), Orientation::right);
  // The first document (coverage 0.1) steered the zoom, once within 0.5 s.
  EXPECT_EQ(h.values("videoZoomFactor").back(), 2.5);
  EXPECT_EQ(h.values("videoZoomFactor").size(), 2u);  // set-up and one step

  // Nothing found: the earlier observations stay and nothing is sent.
  h.vision->setDocuments({});
  h.vision->setFaces({});
  h.deliver(h.frame());
  h.deliver(h.frame());
  EXPECT_EQ(sent, 2);
  EXPECT_EQ(engine->objectObservations().size(), 3u);
}

// When the active document's barcode is already processed, the older model still publishes and
// captures frame 2 but makes no document request.
TEST(CameraFramesTest, OlderPhoneStopsAnalysingOnceTheActiveDocumentsBarcodeIsRead) {
  auto document = std::make_shared<TestDocument>();
  EngineHarness h("iPhone13,2");
  auto engine = h.makeEngine(document);
  h.vision->setDocuments({documentBox(0.5, 0.5)});
  document->setBarcodeProcessed(true);
  int frames = 0;
  auto frameSub = engine->currentFrame.subscribe([&](const auto&) { ++frames; });
  h.deliver(h.frame());
  h.deliver(h.frame());
  EXPECT_EQ(frames, 1);
  EXPECT_TRUE(engine->scannedImage()->capturedImage());
  EXPECT_EQ(h.vision->requestCount(platform::vision::ScriptedVisionBackend::Request::documents), 0);
  // After the reset, the next analysed frame (the second delivery) makes exactly one document
  // request.
  engine->resetCaptureSession();  // clears the active document's flag
  h.runQueues();
  EXPECT_FALSE(document->barcodeProcessed());
  h.deliver(h.frame());
  h.deliver(h.frame());
  EXPECT_EQ(h.vision->requestCount(platform::vision::ScriptedVisionBackend::Request::documents), 1);
}

// The demo's older-phone run with real analyses: a licence back moving into
// view steers the zoom to 2.3 and the centre crop makes the card fill the
// frame; every zoomed frame that still holds the whole symbol finds it. (The
// card keeps growing while the zoom stays at 2.0 or more, so in the later
// frames the symbol's start and stop patterns lie outside the crop.)
TEST(CameraFramesTest, OlderPhoneKeepsFindingTheBarcodeAfterTheZoomStep) {
  EngineHarness h("iPhone13,2");
  // Replaces the scripted vision results with the OpenCV backend, so real detection runs on the
  // composed frames.
  platform::Services::current().setVision(std::make_shared<platform::vision::OpenCVVisionBackend>());
  auto engine = h.makeEngine(std::make_shared<TestDocument>("Demo", false, false));
  // One entry per analysed frame: the zoom at delivery, whether the barcode rectangle lay fully
  // inside the centre crop, and whether a Barcode observation came back.
  struct Analysed {
    double zoom;
    bool symbolInView;
    bool barcode;
  };
  std::vector<Analysed> analysed;
  Analysed current{};
  // `current` is filled before each delivery, so each pushed copy pairs the analysis with its own
  // frame's zoom and view.
  auto sub = engine->objectObservationsSubject().subscribe([&](const std::vector<DetectedObject>& found) {
    current.barcode = std::any_of(found.begin(), found.end(), [](const auto& o) { return o.type == "Barcode"; });
    analysed.push_back(current);
  });
  const auto& back = platform::vision::test::VisionDocuments::idBack();
  const cv::Size source(1280, 720);
  h.advance(0.6);  // past the zoom's settling time
  for (int i = 0; i < 30; ++i) {
    Quellora::testing::fixtures::FrameOptions options;
    // Over 30 frames the card's width share grows from 0.45 to 0.74 and its perspective falls from
    // 0.06 to 0.002.
    options.widthShare = 0.45 + 0.01 * i;
    options.perspective = 0.06 - 0.002 * i;
    options.seed = uint64_t(i + 1);
    const auto composed = Quellora::testing::fixtures::Frames::compose(back, options);
    current.zoom = h.inputDevice()->videoZoomFactor();
    // The visible crop is the 1280x720 source divided by the zoom; at 2.3 it is about 556.5 x
    // 313.0 px, centred.
    const cv::Size2f crop(float(source.width / current.zoom), float(source.height / current.zoom));
    const cv::Rect2f view((source.width - crop.width) / 2, (source.height - crop.height) / 2, crop.width, crop.height);
    // The intersection equals the barcode rectangle only when that rectangle lies wholly inside
    // the view.
    current.symbolInView = (view & *composed.barcode) == *composed.barcode;
    SampleBuffer sample;
    sample.imageBuffer =
        makePixelBuffer(prepareFrame(composed.image, FrameGeometry{{1920, 1080}, current.zoom}), PixelFormat::nv12FullRange);
    h.deliver(sample);
    // Steps time by one frame at 30 fps, so the zoom's wait can elapse during the run.
    h.advance(1.0 / 30);
  }
  int zoomedWithSymbol = 0;
  for (const auto& frame : analysed) {
    // Frames at zoom 1.0 or with the symbol cut by the crop are not checked.
    if (frame.zoom <= 1.0 || !frame.symbolInView) continue;
    ++zoomedWithSymbol;
    EXPECT_TRUE(frame.barcode) << "zoom " << frame.zoom;
  }
  // Keeps the test from passing when no frame qualifies.
  EXPECT_GE(zoomedWithSymbol, 1);
}

// On both models, 27 deliveries of unusable buffers (none, a 5x3 NV12 buffer whose odd size does
// not split into half-resolution chroma, and a 0x0 BGRA buffer) must publish, capture and observe
// nothing.
TEST(CameraFramesTest, FramesWithoutUsablePixelsChangeNothing) {
  for (const std::string model : {"iPhone13,2", "iPhone15,2"}) {
    SCOPED_TRACE(model);
    EngineHarness h(model);
    auto engine = h.makeEngine();
    h.vision->setDocuments({documentBox(0.5, 0.5)});
    SampleBuffer odd;
    odd.imageBuffer = PixelBuffer(PixelFormat::nv12FullRange, 5, 3);
    SampleBuffer empty;
    empty.imageBuffer = PixelBuffer(PixelFormat::bgra8, 0, 0);
    for (int i = 0; i < 9; ++i) {
      h.deliver(SampleBuffer{});
      h.deliver(odd);
      h.deliver(empty);
    }
    EXPECT_FALSE(engine->currentFrame.value());
    EXPECT_FALSE(engine->scannedImage()->capturedImage());
    EXPECT_TRUE(engine->objectObservations().empty());
  }
}

namespace {
// Set while the subscriber is inside a frame's work; it is atomic because the delivering thread
// writes it and the main thread and destructor read it.
std::atomic<bool> frameInHand = false;

// A static object made by a frame's work, after the engine started.
struct MadeByAFrame {
  // The message goes to stderr, which EXPECT_EXIT matches; "gone under a frame's work" would mean
  // the static was destroyed while the frame task still ran.
  ~MadeByAFrame() { std::fputs(frameInHand ? "gone under a frame's work\n" : "gone after the frames\n", stderr); }
};

// A function-local static built on first call from inside a frame's work, so it is constructed
// after the engine and destroyed before it at exit.
MadeByAFrame& madeByAFrame() {
  static MadeByAFrame made;
  return made;
}
}  // namespace

// The engine's work on a frame is a task: an exit cancels it and waits for it
// before static objects (a library's among them) go.
TEST(CameraFramesTest, AnExitEndsTheFrameInHandBeforeAnyStaticObjectGoes) {
  // The threadsafe style re-executes the test binary for the child, so the child starts without
  // the parent's threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child bounds itself with alarm(60), waits until the ninth frame is inside the subscriber,
  // and then exits while that frame is still in hand.
  EXPECT_EXIT(
      {
        alarm(60);
        EngineHarness h("iPhone15,2");
        auto engine = h.makeEngine();
        auto sub = engine->currentFrame.subscribe([](const auto&) {
          madeByAFrame();
          // Set after the static exists, so the main thread exits only once the static has been
          // constructed.
          frameInHand = true;
          while (!platform::Task::currentIsCancelled()) std::this_thread::yield();
          frameInHand = false;
        });
        std::thread([&h] {
          // A detached thread delivers the nine frames, so the ninth is published into the
          // spinning subscriber.
          for (int i = 0; i < 9; ++i) h.deliver(h.frame());
        }).detach();
        while (!frameInHand) std::this_thread::yield();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "gone after the frames");
}
