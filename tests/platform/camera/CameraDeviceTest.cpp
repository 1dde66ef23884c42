/*
 * Tests the simulated camera system built from a JSON device catalogue. It checks which devices
 * the catalogue offers and how they are found, and how a bad catalogue names the faulty field. It
 * checks that settings made under the configuration lock are logged as events with their lock,
 * batch and time, that strict mode throws on misuse while lenient mode clamps and logs, and that
 * injected faults and session presets behave as expected. CameraHarness supplies the system and
 * its services and clock, and catalogueFile gives the path of the default catalogue.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "CameraTestSupport.h"
#include "platform/camera/CameraError.h"
#include "platform/camera/MetadataOutput.h"
#include "platform/camera/VideoDataOutput.h"
#include "testing/support/LogCapture.h"

namespace Quellora::platform::camera {
namespace {

nlohmann::json catalogueJson() {
  // The default catalogue is re-read on every call, so each case spoils its own fresh copy.
  std::ifstream in(catalogueFile());
  return nlohmann::json::parse(in);
}

TEST(DeviceCatalogueTest, DefaultCatalogueOffersWideDualTripleAndVirtualDevices) {
  CameraHarness camera;
  const auto triple = camera.system->defaultDevice(DeviceType::builtInTripleCamera, Position::back);
  ASSERT_TRUE(triple);
  EXPECT_TRUE(triple->isVirtualDevice());
  ASSERT_EQ(triple->constituentDevices().size(), 3u);
  EXPECT_EQ(triple->constituentDevices()[1]->uniqueID(), "back-wide");
  // The virtual triple camera switches between its constituents at zoom 2 and zoom 6.
  EXPECT_EQ(triple->virtualDeviceSwitchOverVideoZoomFactors(), (std::vector<double>{2, 6}));
  const auto wide = camera.system->defaultDevice(DeviceType::builtInWideAngleCamera, Position::back);
  ASSERT_TRUE(wide);
  EXPECT_FALSE(wide->isVirtualDevice());
  EXPECT_EQ(wide->localizedName(), "Back Camera");
  EXPECT_EQ(wide->activeFormat().width, 1920);
  EXPECT_EQ(wide->activeFormat().videoSupportedFrameRateRanges.front(), (FrameRateRange{1, 60}));

  // The discovery session filters by device type and position. The front offers only a wide
  // camera, so there is no front triple.
  const DiscoverySession front(*camera.system, {DeviceType::builtInTripleCamera, DeviceType::builtInWideAngleCamera},
                               Position::front);
  ASSERT_EQ(front.devices().size(), 1u);
  EXPECT_EQ(front.devices()[0]->uniqueID(), "front-wide");
  EXPECT_FALSE(camera.system->defaultDevice(DeviceType::builtInTripleCamera, Position::front));
}

TEST(DeviceCatalogueTest, BadCataloguesNameTheFieldAndMakeNoDevice) {
  struct Case {
    const char* name;
    std::function<void(nlohmann::json&)> spoil;
    const char* field;
  };
  // Each case breaks one field. The expected text only has to appear somewhere in the error
  // message, which gives the field's path with its indices.
  const std::vector<Case> cases = {
      {"missing field", [](auto& j) { j["devices"][2].erase("localizedName"); }, "devices[2].localizedName is missing"},
      {"wrong type", [](auto& j) { j["devices"][0]["hasTorch"] = "yes"; }, "devices[0].hasTorch must be true or false"},
      {"empty formats", [](auto& j) { j["devices"][1]["formats"] = nlohmann::json::array(); },
       "devices[1].formats must not be empty"},
      {"bad rate range", [](auto& j) { j["devices"][3]["formats"][0]["frameRateRanges"][0] = {30, 1}; },
       "devices[3].formats[0].frameRateRanges[0]"},
      {"unknown mode", [](auto& j) { j["devices"][2]["focusModes"][1] = "sharp"; }, "devices[2].focusModes[1]"},
      {"unknown constituent", [](auto& j) { j["devices"][0]["constituents"][0] = "nowhere"; },
       "devices[0].constituents"},
      {"format index", [](auto& j) { j["devices"][2]["activeFormat"] = 5; }, "devices[2].activeFormat"},
      {"no devices", [](auto& j) { j["devices"] = nlohmann::json::array(); }, "devices must not be empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    nlohmann::json json = catalogueJson();
    c.spoil(json);
    try {
      // fromJson must throw CatalogueError; returning normally counts as a failure.
      DeviceCatalogue::fromJson(json);
      ADD_FAILURE() << "accepted";
    } catch (const CatalogueError& error) {
      EXPECT_NE(std::string(error.what()).find(c.field), std::string::npos) << error.what();
    }
  }
  // A file that cannot be opened is also reported as a CatalogueError.
  EXPECT_THROW(DeviceCatalogue::load("/nonexistent/catalogue.json"), CatalogueError);
}

TEST(CaptureDeviceTest, TuningIsReadBackFromTheEventLogLockedBatchedAndInOrder) {
  CameraHarness camera;
  const auto device = camera.system->device("back-wide");
  auto session = camera.system->makeSession();
  session->beginConfiguration();
  session->addInput(DeviceInput::create(device));
  // The clock moves 5 ms once before any setting and never again, so every event is stamped with
  // start plus 5 ms.
  camera.services.clock().advance(std::chrono::milliseconds(5));
  device->lockForConfiguration();
  device->setFocusPointOfInterest({0.5, 0.5});
  device->setFocusMode(FocusMode::continuousAutoFocus);
  device->setActiveVideoMinFrameDuration({1, 30});
  device->setActiveVideoMaxFrameDuration({1, 15});
  device->setExposureMode(ExposureMode::continuousAutoExposure);
  device->setExposureTargetBias(1.5);
  device->setWhiteBalanceMode(WhiteBalanceMode::continuousAutoWhiteBalance);
  device->setActiveColorSpace(ColorSpace::sRGB);
  device->setVideoZoomFactor(2.0);
  device->unlockForConfiguration();
  // Settings made between beginConfiguration and commitConfiguration are marked as batched.
  session->commitConfiguration();
  device->lockForConfiguration();
  device->setExposureTargetBias(0.5);  // after the commit: locked, not batched
  device->unlockForConfiguration();

  const std::vector<std::pair<std::string, nlohmann::json>> expected = {
      {"focusPointOfInterest", {0.5, 0.5}},
      {"focusMode", "continuousAutoFocus"},
      {"activeVideoMinFrameDuration", {1, 30}},
      {"activeVideoMaxFrameDuration", {1, 15}},
      {"exposureMode", "continuousAutoExposure"},
      {"exposureTargetBias", 1.5},
      {"whiteBalanceMode", "continuousAutoWhiteBalance"},
      {"activeColorSpace", "sRGB"},
      {"videoZoomFactor", 2.0},
      {"exposureTargetBias", 0.5}};
  const auto events = device->events();
  ASSERT_EQ(events.size(), expected.size());
  for (size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(events[i].setting);
    EXPECT_EQ(events[i].setting, expected[i].first);
    EXPECT_EQ(events[i].value, expected[i].second);
    EXPECT_TRUE(events[i].locked);
    // Every event but the last is batched; the last is the bias set after the commit.
    EXPECT_EQ(events[i].inBatch, i + 1 < events.size());
    EXPECT_EQ(events[i].time, ManualClock::defaultStart() + std::chrono::milliseconds(5));
  }
  EXPECT_EQ(session->committedConfigurations(), 1);
  EXPECT_EQ(device->videoZoomFactor(), 2.0);
  // The frame interval follows the minimum frame duration of 1/30 s, not the maximum of 1/15 s.
  EXPECT_DOUBLE_EQ(device->frameIntervalSeconds(), 1.0 / 30);
}

TEST(CaptureDeviceTest, StrictModeThrowsForEachKindOfMisuse) {
  CameraHarness camera;
  const auto device = camera.system->device("back-wide");
  EXPECT_THROW(device->setVideoZoomFactor(2), CameraUsageError) << "change without the lock";
  device->lockForConfiguration();
  // Zoom must stay within 1 and the device maximum; 16 is accepted.
  EXPECT_THROW(device->setVideoZoomFactor(0.5), CameraUsageError) << "zoom below 1";
  EXPECT_THROW(device->setVideoZoomFactor(16.5), CameraUsageError) << "zoom above the maximum";
  EXPECT_NO_THROW(device->setVideoZoomFactor(16));
  // Frame durations must map to 1 to 60 fps: 1/120 s is 120 fps and 2/1 s is 0.5 fps.
  EXPECT_THROW(device->setActiveVideoMinFrameDuration({1, 120}), CameraUsageError) << "120 fps outside 1...60";
  EXPECT_THROW(device->setActiveVideoMaxFrameDuration({2, 1}), CameraUsageError) << "0.5 fps outside 1...60";
  EXPECT_NO_THROW(device->setActiveVideoMinFrameDuration({}));  // invalid time: back to the default
  device->unlockForConfiguration();
  EXPECT_EQ(device->videoZoomFactor(), 16);

  auto front = camera.system->device("front-wide");
  auto session = camera.system->makeSession();
  auto metadata = MetadataOutput::create();
  session->addOutput(metadata);
  // Without an input no metadata types are available, so asking for face detection throws.
  EXPECT_TRUE(metadata->availableMetadataObjectTypes().empty()) << "none before an input is attached";
  EXPECT_THROW(metadata->setMetadataObjectTypes({MetadataObjectType::face}), CameraUsageError);
  session->addInput(DeviceInput::create(front));
  EXPECT_EQ(metadata->availableMetadataObjectTypes(), std::vector{MetadataObjectType::face});
  EXPECT_THROW(metadata->setMetadataObjectTypes({MetadataObjectType::pdf417}), CameraUsageError)
      << "the front camera has no PDF417";
  metadata->setMetadataObjectTypes({MetadataObjectType::face});
  EXPECT_EQ(metadata->metadataObjectTypes(), std::vector{MetadataObjectType::face});
}

TEST(CaptureDeviceTest, LenientModeClampsAndLogs) {
  testing::LogCapture logs;
  CameraHarness camera(UsageMode::lenient);
  const auto device = camera.system->device("back-wide");
  device->setVideoZoomFactor(3);  // no lock: applied, logged, recorded as unlocked
  device->lockForConfiguration();
  // Lenient mode clamps instead of throwing: zoom 40 becomes 16 and a frame duration of 1/240 s
  // becomes 1/60 s.
  device->setVideoZoomFactor(40);
  device->setActiveVideoMinFrameDuration({1, 240});
  device->unlockForConfiguration();
  EXPECT_EQ(device->videoZoomFactor(), 16);
  EXPECT_DOUBLE_EQ(device->frameIntervalSeconds(), 1.0 / 60);
  const auto events = device->events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_FALSE(events[0].locked);
  EXPECT_EQ(events[1].value, 16.0);
  // The "camera" log holds three messages, the same count as the three recorded events.
  EXPECT_EQ(logs.messages("camera").size(), 3u);

  auto session = camera.system->makeSession();
  auto metadata = MetadataOutput::create();
  session->addOutput(metadata);
  session->addInput(DeviceInput::create(camera.system->device("front-wide")));
  // An unavailable type is dropped and the remaining face type is kept.
  metadata->setMetadataObjectTypes({MetadataObjectType::pdf417, MetadataObjectType::face});
  EXPECT_EQ(metadata->metadataObjectTypes(), std::vector{MetadataObjectType::face});
}

TEST(CaptureDeviceTest, InjectedFaults) {
  CameraHarness camera;
  const auto device = camera.system->device("back-triple");

  // The fault is cleared by the lock that fails, so the next lock succeeds and leaves the device
  // locked for the HDR checks.
  device->faults().nextLockFails = true;
  EXPECT_THROW(device->lockForConfiguration(), CameraError);
  EXPECT_NO_THROW(device->lockForConfiguration()) << "only the next lock fails";

  device->faults().manualHDRRefused = true;
  // A refused HDR change throws and leaves HDR off.
  EXPECT_THROW(device->setVideoHDREnabled(true), CameraError);
  EXPECT_FALSE(device->isVideoHDREnabled());
  device->faults().manualHDRRefused = false;
  device->setVideoHDREnabled(true);
  EXPECT_TRUE(device->isVideoHDREnabled());
  device->unlockForConfiguration();

  device->faults().inputCannotBeMade = true;
  EXPECT_THROW(DeviceInput::create(device), CameraError);
  device->faults().inputCannotBeMade = false;
  auto input = DeviceInput::create(device);
  auto session = camera.system->makeSession();
  // This fault makes canAddInput return false and makes addInput throw CameraUsageError.
  device->faults().sessionRefusesInput = true;
  EXPECT_FALSE(session->canAddInput(input));
  EXPECT_THROW(session->addInput(input), CameraUsageError);
  device->faults().sessionRefusesInput = false;
  session->addInput(input);
  // A session holds one input at a time, so a second device's input is refused.
  EXPECT_FALSE(session->canAddInput(DeviceInput::create(camera.system->device("back-wide"))))
      << "one input at a time";

  auto video = VideoDataOutput::create();
  // The refusal belongs to the session rather than to the output.
  session->setRefusesOutputs(true);
  EXPECT_FALSE(session->canAddOutput(video));
  session->setRefusesOutputs(false);
  session->addOutput(video);
  EXPECT_FALSE(session->canAddOutput(video)) << "duplicates refused";
  EXPECT_EQ(session->outputs().size(), 1u);

  session->removeInput(input);
  EXPECT_TRUE(session->inputs().empty());
  // Once the only input is removed, the output has no connection.
  EXPECT_FALSE(video->connection()) << "no connection without an input";
}

TEST(CaptureSessionTest, PresetsFollowTheInputDevice) {
  CameraHarness camera;
  auto session = camera.system->makeSession();
  // inputPriority can be set only once an input whose device supports it is attached.
  EXPECT_FALSE(session->canSetSessionPreset(SessionPreset::inputPriority));
  session->addInput(DeviceInput::create(camera.system->device("back-wide")));
  EXPECT_TRUE(session->canSetSessionPreset(SessionPreset::inputPriority));
  session->setSessionPreset(SessionPreset::inputPriority);
  EXPECT_EQ(session->sessionPreset(), SessionPreset::inputPriority);
}

}  // namespace
}  // namespace Quellora::platform::camera
