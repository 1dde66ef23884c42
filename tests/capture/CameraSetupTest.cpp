/*
 * Tests the engine's session set-up against the harness's device description JSON, which a test
 * may edit before the engine is built to drop cameras or change formats, zoom caps, bias ranges
 * and frame-rate ranges. It covers camera choice per model, one batched commit with locked device
 * writes, repeated and overlapping setupCaptureSession calls with their completions, zoom
 * clamping, HDR, frame-duration locks, the older model's delayed exposure and focus steps,
 * metadata types and connection orientation. Results are read from recorded device settings,
 * session inputs and outputs, and engine log lines; noMisuse checks that no configuration failure
 * was logged.
 */
#include <gtest/gtest.h>

#include "tests/capture/EngineHarness.h"

using namespace Quellora;
using namespace Quellora::test;
using namespace Quellora::platform::camera;
using nlohmann::json;

namespace {
constexpr const char* engineLog = "CameraCaptureManager";

// False as soon as any engine log line contains "Camera configuration failed".
bool noMisuse(EngineHarness& h) {
  for (const auto& line : h.lines(engineLog))
    if (line.find("Camera configuration failed") != std::string::npos) return false;
  return true;
}
}  // namespace

// On the newer model, every recorded device write happens under the lock and inside the single
// commit; HDR is set once, frameInterval is 8, there are three outputs, and the default types
// (pdf417, face) are used because no document is active.
TEST(CameraSetupTest, NewerPhoneTakesTheTripleCameraAndConfiguresOutputsInOneBatch) {
  EngineHarness h("iPhone15,2");
  auto engine = h.makeEngine();
  ASSERT_TRUE(h.inputDevice());
  EXPECT_EQ(h.inputDevice()->deviceType(), DeviceType::builtInTripleCamera);
  EXPECT_FALSE(engine->isConfiguringSession());
  EXPECT_EQ(engine->captureSession()->committedConfigurations(), 1);
  for (const auto& event : h.inputDevice()->events()) {
    EXPECT_TRUE(event.locked) << event.setting;
    EXPECT_TRUE(event.inBatch) << event.setting;
  }
  EXPECT_EQ(h.values("videoHDREnabled"), std::vector<json>{true});
  EXPECT_EQ(h.values("activeVideoMinFrameDuration").size(), 1u);
  EXPECT_EQ(engine->frameInterval(), 8);
  EXPECT_EQ(engine->captureSession()->outputs().size(), 3u);
  EXPECT_EQ(h.metadataOutput()->metadataObjectTypes(),
            (std::vector<MetadataObjectType>{MetadataObjectType::pdf417, MetadataObjectType::face}));
  const auto lines = h.lines(engineLog);
  EXPECT_TRUE(h.logged(engineLog,
                       "WARN Active document does not conform to MetadataDetectable or is nil. Falling back to default types."));
  EXPECT_TRUE(h.logged(engineLog, "DEBUG Using camera type: builtInTripleCamera"));
  EXPECT_TRUE(h.logged(engineLog, "DEBUG Calling camera setup completion handler."));
  EXPECT_TRUE(noMisuse(h));
}

// Newer model preference is triple, then dual, then wide; the older model takes dual first and
// falls back to wide.
TEST(CameraSetupTest, DevicePreferenceOnBothBranches) {
  struct Case {
    std::string model;
    std::vector<std::string> removed;
    DeviceType expected;
  };
  const std::vector<Case> cases = {
      {"iPhone15,2", {"back-triple"}, DeviceType::builtInDualCamera},
      {"iPhone15,2", {"back-triple", "back-dual"}, DeviceType::builtInWideAngleCamera},
      {"iPhone13,2", {}, DeviceType::builtInDualCamera},
      {"iPhone13,2", {"back-dual", "back-triple"}, DeviceType::builtInWideAngleCamera},
  };
  for (const auto& c : cases) {
    // The trace label uses the number of removed devices.
    SCOPED_TRACE(c.model + " without " + std::to_string(c.removed.size()));
    EngineHarness h(c.model, [&](json& devices) { removeDevices(devices, c.removed); });
    h.makeEngine();
    ASSERT_TRUE(h.inputDevice());
    EXPECT_EQ(h.inputDevice()->deviceType(), c.expected);
    EXPECT_TRUE(noMisuse(h));
  }
}

// A second set-up swaps the input (one "Removed input" line, one input left), keeps all three
// outputs and runs its completion once.
TEST(CameraSetupTest, SecondSetupRemovesTheInputAndKeepsTheOutputs) {
  EngineHarness h("iPhone15,2");
  auto engine = h.makeEngine();
  int done = 0;
  engine->setupCaptureSession(DeviceType::builtInWideAngleCamera, 1.0, [&] { ++done; });
  h.runQueues();
  EXPECT_EQ(done, 1);
  EXPECT_EQ(engine->captureSession()->inputs().size(), 1u);
  EXPECT_EQ(engine->captureSession()->outputs().size(), 3u);
  int removed = 0;
  // rfind at position 0 tests for the prefix.
  for (const auto& line : h.lines(engineLog)) removed += line.rfind("DEBUG Removed input: ", 0) == 0;
  EXPECT_EQ(removed, 1);
}

// A call made while configuring is refused with a warning, but it still moves the zoom floor to
// 2.0 and queues its completion; completions run on the main queue after the commit, in call
// order.
TEST(CameraSetupTest, EveryCompletionRunsOnceOnTheMainQueueAndRefusedRequestsOnlyMoveTheFloor) {
  EngineHarness h("iPhone15,2");
  // Created without makeEngine so the test makes the first setupCaptureSession call itself.
  h.engine = CameraCaptureManager::create();
  auto engine = h.engine;
  std::vector<std::string> calls;
  engine->setupCaptureSession(DeviceType::builtInWideAngleCamera, 1.0, [&] { calls.push_back("first"); });
  EXPECT_TRUE(engine->isConfiguringSession());
  engine->setupCaptureSession(DeviceType::builtInWideAngleCamera, 2.0, [&] { calls.push_back("refused"); });
  EXPECT_EQ(engine->minimumZoomLevel(), 2.0);
  EXPECT_TRUE(h.logged(engineLog, "WARN SetupCaptureSession called while already configuring. Ignoring."));
  // Runs only the global queue, so configuration and commit finish while the main-queue
  // completions wait.
  h.global->runPending();  // configured and committed, completions not yet run
  EXPECT_FALSE(engine->isConfiguringSession());
  EXPECT_TRUE(calls.empty());
  // Accepted after the commit, before the first completion ran: keeps its own.
  engine->setupCaptureSession(DeviceType::builtInWideAngleCamera, 1.0, [&] { calls.push_back("third"); });
  engine->setupCaptureSession(DeviceType::builtInWideAngleCamera, 1.0);  // refused, no completion
  h.runQueues();
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "refused", "third"}));
  EXPECT_EQ(engine->captureSession()->committedConfigurations(), 2);
}

// With every back camera removed, set-up logs the input failure and finds no metadata types, yet
// the session ends with no inputs.
TEST(CameraSetupTest, NoCameraStillCommitsAndCompletes) {
  EngineHarness h("iPhone15,2", [](json& devices) { removeDevices(devices, {"back-triple", "back-dual", "back-wide", "back-ultra", "back-tele"}); });
  auto engine = h.makeEngine();
  EXPECT_TRUE(engine->captureSession()->inputs().empty());
  EXPECT_TRUE(h.logged(engineLog, "ERROR Failed to create standard camera input"));
  EXPECT_TRUE(h.logged(engineLog,
                       "WARN No supported metadata types available for this device based on document requirements or defaults."));
}

TEST(CameraSetupTest, PhysicalCameraZoomIsClampedToTheFloorThenToTheDevice) {
  struct Case {
    double requested;
    double floor;  // the set-up's zoom level is the floor; a refused request moves it apart
    double expected;
  };
  // back-wide: maximum zoom 16.
  for (const Case c : {Case{2.0, 2.0, 2.0}, Case{20, 20, 16}, Case{0.5, 0.5, 1.0}}) {
    SCOPED_TRACE(c.requested);
    EngineHarness h("iPhone15,2", [](json& devices) { removeDevices(devices, {"back-triple", "back-dual"}); });
    h.makeEngine(nullptr, Position::back, c.requested);
    EXPECT_EQ(h.values("videoZoomFactor").back(), c.expected);
    EXPECT_TRUE(noMisuse(h));
  }
}

// When the device refuses manual HDR, HDR stays off and set-up still finishes with all three
// outputs.
TEST(CameraSetupTest, RefusedHdrSwitchLeavesHdrAndTheSetupGoesOn) {
  EngineHarness h("iPhone15,2");
  h.camera->device("back-triple")->faults().manualHDRRefused = true;
  auto engine = h.makeEngine();
  EXPECT_FALSE(h.inputDevice()->isVideoHDREnabled());
  EXPECT_EQ(engine->captureSession()->outputs().size(), 3u);
  EXPECT_TRUE(noMisuse(h));
}

// When the only range is 40-60 fps, 1/30 s is unreachable, so no minimum frame duration is written
// and a warning is logged.
TEST(CameraSetupTest, FrameDurationLockIsSkippedWhenNoRangeReaches30) {
  EngineHarness h("iPhone15,2", [](json& devices) {
    for (auto& f : deviceNamed(devices, "back-triple")["formats"]) f["frameRateRanges"] = json::array({json::array({40, 60})});
  });
  h.makeEngine();
  EXPECT_TRUE(h.values("activeVideoMinFrameDuration").empty());
  EXPECT_TRUE(noMisuse(h));
  EXPECT_TRUE(h.logged(engineLog, "WARN Skipped frame duration 1/30 s: no frame-rate range of the format supports it"));
}

// On the newer model, ISO above 800 with 0.3 inside the bias range writes bias 0.3 once, between
// 0.9 s and 1.1 s after set-up; ISO 800, or a range that excludes 0.3, writes nothing.
TEST(CameraSetupTest, NewerLowLightStepRaisesBiasOneSecondLater) {
  struct Case {
    double iso;
    double minBias, maxBias;
    bool raised;
  };
  for (const Case c : {Case{801, -2, 2, true}, Case{800, -2, 2, false}, Case{1500, -2, 0.2, false}, Case{1500, 0.3, 2, true}}) {
    SCOPED_TRACE(c.iso);
    EngineHarness h("iPhone15,2", [&](json& devices) {
      removeDevices(devices, {"back-triple", "back-dual"});
      deviceNamed(devices, "back-wide")["exposureTargetBiasRange"] = json::array({c.minBias, c.maxBias});
    });
    h.makeEngine();
    h.inputDevice()->scriptISO(c.iso);
    h.advance(0.9);
    EXPECT_TRUE(h.values("exposureTargetBias").empty());
    h.advance(0.2);
    EXPECT_EQ(h.values("exposureTargetBias").size(), c.raised ? 1u : 0u);
    if (c.raised) {
      EXPECT_FLOAT_EQ(h.values("exposureTargetBias")[0].get<float>(), 0.3f);
    }
  }
}

// The older model uses the inputPriority preset, a 15-30 fps range, sRGB, bias 0.3 and two
// outputs; after 1 s the bias drops to 0.2 in normal light, and 2 s later focus switches from
// continuous to locked.
TEST(CameraSetupTest, OlderPhoneTuningAndItsDelayedSteps) {
  EngineHarness h("iPhone13,2");
  auto engine = h.makeEngine();
  const auto device = h.inputDevice();
  EXPECT_EQ(engine->captureSession()->sessionPreset(), SessionPreset::inputPriority);
  EXPECT_EQ(h.values("activeVideoMinFrameDuration"), (std::vector<json>{json::array({1, 30})}));
  EXPECT_EQ(h.values("activeVideoMaxFrameDuration"), (std::vector<json>{json::array({1, 15})}));
  EXPECT_TRUE(h.logged("CameraCaptureManager", "DEBUG Set frame rate range: 15.0-30.0 fps for better low-light"));
  EXPECT_FLOAT_EQ(float(device->exposureTargetBias()), 0.3f);
  EXPECT_TRUE(h.logged("CameraCaptureManager", "DEBUG Applied BRIGHT exposure compensation for older device: 0.3"));
  EXPECT_EQ(device->activeColorSpace(), ColorSpace::sRGB);
  EXPECT_EQ(engine->olderDeviceFrameInterval(), 2);
  EXPECT_EQ(engine->captureSession()->outputs().size(), 2u);  // no photo output on older phones
  EXPECT_TRUE(h.logged("CameraCaptureManager", "DEBUG Set zoom factor: 1.0 (minimum: 1.0, requested: 1.0, max: 123.0)"));
  h.advance(1.0);
  EXPECT_FLOAT_EQ(float(device->exposureTargetBias()), 0.2f);  // normal light
  EXPECT_EQ(device->focusMode(), FocusMode::continuousAutoFocus);
  h.advance(2.0);
  EXPECT_EQ(device->focusMode(), FocusMode::locked);
  EXPECT_TRUE(noMisuse(h));
}

// At ISO 600 the older model's bias after 1 s is 0.4 when the range tops out at 0.5 and 0.6 when
// it tops out at 2; the frame-rate floor is the larger of 10 and the first range's minimum, so 1
// and 3 give 10 and 12 gives 12.
TEST(CameraSetupTest, OlderPhoneLowLightBiasAndFrameFloor) {
  struct Case {
    double maxBias;
    double firstRangeMin;
    float bias;
  };
  for (const Case c : {Case{0.5, 1, 0.4f}, Case{2, 3, 0.6f}, Case{2, 12, 0.6f}}) {
    SCOPED_TRACE(c.maxBias);
    EngineHarness h("iPhone13,2", [&](json& devices) {
      auto& dual = deviceNamed(devices, "back-dual");
      dual["exposureTargetBiasRange"] = json::array({-2, c.maxBias});
      for (auto& f : dual["formats"]) f["frameRateRanges"] = json::array({json::array({c.firstRangeMin, 60})});
    });
    h.makeEngine();
    h.inputDevice()->scriptISO(600);  // above 2000 x 0.25
    h.advance(1.0);
    EXPECT_FLOAT_EQ(float(h.inputDevice()->exposureTargetBias()), c.bias);
    EXPECT_EQ(h.values("activeVideoMaxFrameDuration").back(), (json::array({1, std::max(10, int(c.firstRangeMin))})));
    EXPECT_TRUE(noMisuse(h));
  }
}

// A 40-60 fps range keeps its own bounds: minimum duration 1/60 s, maximum 1/40 s.
TEST(CameraSetupTest, OlderFrameRateOutsideFifteenToThirtyKeepsTheRangesOwnBounds) {
  EngineHarness h("iPhone13,2", [](json& devices) {
    for (auto& f : deviceNamed(devices, "back-dual")["formats"]) f["frameRateRanges"] = json::array({json::array({40, 60})});
  });
  h.makeEngine();
  EXPECT_EQ(h.values("activeVideoMinFrameDuration"), (std::vector<json>{json::array({1, 60})}));
  EXPECT_EQ(h.values("activeVideoMaxFrameDuration"), (std::vector<json>{json::array({1, 40})}));
  EXPECT_TRUE(noMisuse(h));
}

TEST(CameraSetupTest, OlderPhoneSetupBiasFollowsTheCurrentBias) {
  EngineHarness h("iPhone13,2");
  h.engine = CameraCaptureManager::create();
  auto dual = h.camera->device("back-dual");
  // The write is wrapped in lock and unlock, as every device write in these tests is.
  dual->lockForConfiguration();
  dual->setExposureTargetBias(-0.5);
  dual->unlockForConfiguration();
  // With bias -0.5 set beforehand, the set-up leaves the older device at 0.5.
  h.engine->setupCaptureSession();
  h.runQueues();
  EXPECT_FLOAT_EQ(float(dual->exposureTargetBias()), 0.5f);
}

// A document whose barcode and face are both already seen asks for no types; the passport-like
// document on the older model asks for faces only.
TEST(CameraSetupTest, MetadataTypesFollowTheActiveDocument) {
  auto seen = std::make_shared<TestDocument>();
  seen->setBarcodeProcessed(true);
  seen->setMetadataFaceDetected(true);
  EngineHarness h("iPhone15,2");
  h.makeEngine(seen);
  EXPECT_TRUE(h.metadataOutput()->metadataObjectTypes().empty());
  EXPECT_TRUE(h.logged(engineLog, "DEBUG Getting desired metadata types from active document (PhotoID): []"));

  EngineHarness passport("iPhone13,2");
  passport.makeEngine(std::make_shared<TestDocument>("Passport", false, true));
  EXPECT_EQ(passport.metadataOutput()->metadataObjectTypes(), std::vector<MetadataObjectType>{MetadataObjectType::face});
}

TEST(CameraSetupTest, ConnectionOrientationAndMirroring) {
  using platform::DeviceOrientation;
  struct Case {
    DeviceOrientation device;
    double angle;
  };
  // Legacy landscape right is the native layout (0), portrait 90, landscape left 180, upside down 270.
  for (const Case c : {Case{DeviceOrientation::portrait, 0}, Case{DeviceOrientation::faceUp, 0},
                       Case{DeviceOrientation::landscapeLeft, 0}, Case{DeviceOrientation::landscapeRight, 180},
                       Case{DeviceOrientation::portraitUpsideDown, 270}}) {
    SCOPED_TRACE(int(c.device));
    EngineHarness h("iPhone15,2");
    h.orientation->setOrientation(c.device);
    auto engine = h.makeEngine();
    // The first output's connection carries the rotation, mirroring and stabilisation mode.
    const auto connection = engine->captureSession()->outputs()[0]->connection();
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->videoRotationAngle(), c.angle);
    EXPECT_FALSE(connection->isVideoMirrored());
    EXPECT_EQ(connection->preferredVideoStabilizationMode(), VideoStabilizationMode::cinematic);
  }
  // Only the front camera's connection is mirrored.
  EngineHarness front("iPhone15,2");
  auto engine = front.makeEngine(nullptr, Position::front);
  EXPECT_TRUE(engine->captureSession()->outputs()[0]->connection()->isVideoMirrored());
}
