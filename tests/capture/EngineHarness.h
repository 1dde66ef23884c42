/*
 * Harness for CameraCaptureManager on a strict simulated camera. The constructor installs a test
 * device with the given model, the harness's manual queues, scripted vision and device providers
 * into the current services, then builds a CameraSystem from the camera catalogue JSON, optionally
 * edited first. makeEngine creates and sets up the engine and runs every queue until none has
 * work. Tests then feed frames and metadata by calling the engine's output callbacks directly, and
 * read back the settings the device took with values(). TestDocument is a Document whose wishes
 * follow its flags and which records each barcode payload.
 */
#pragma once

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>

#include "capture/CameraCaptureManager.h"
#include "capture/Document.h"
#include "capture/UIDevice.h"
#include "platform/Services.h"
#include "platform/camera/CameraSystem.h"
#include "platform/camera/CaptureDevice.h"
#include "platform/camera/CaptureSession.h"
#include "platform/camera/PixelConversion.h"
#include "platform/device/DeviceOrientationProvider.h"
#include "platform/device/SystemSounds.h"
#include "platform/device/ThermalMonitor.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/vision/ScriptedVisionBackend.h"
#include "tests/capture/LoggedLines.h"
#include "tests/platform/camera/CameraTestSupport.h"

namespace Quellora::test {

// A document kind whose metadata wishes follow its flags like the ID record's
// (codes until the barcode is read, then a face), or a fixed list.
class TestDocument : public Document {
 public:
  // wantsCodes or wantsFaces set to false removes that wish entirely, giving a fixed list.
  explicit TestDocument(std::string kind = "PhotoID", bool wantsCodes = true, bool wantsFaces = true)
      : Document(std::move(kind)), wantsCodes_(wantsCodes), wantsFaces_(wantsFaces) {}
  std::vector<MetadataObjectType> desiredMetadataObjectTypes() const override {
    std::vector<MetadataObjectType> types;
    if (wantsCodes_ && !barcodeProcessed()) types.push_back(MetadataObjectType::pdf417);
    if (wantsFaces_ && !metadataFaceDetected()) types.push_back(MetadataObjectType::face);
    return types;
  }
  // Records each payload in order and marks the barcode processed, so pdf417 drops from the wishes
  // after the first code.
  void processBarcodeData(const std::string& barcodeData) override {
    payloads.push_back(barcodeData);
    setBarcodeProcessed(true);
  }
  std::vector<std::string> payloads;

 private:
  bool wantsCodes_, wantsFaces_;
};

// The camera engine on a strict simulated camera, a manual clock and queues the
// test runs by hand (set-up work, main queue, photo worker), with scripted vision.
class EngineHarness : public LoggedTest {
 public:
  using Edit = std::function<void(nlohmann::json& devices)>;

  // The member queues, vision and providers are initialised before this body runs, so they exist
  // when installed below.
  explicit EngineHarness(const std::string& model, const Edit& edit = {}) {
    auto device = Quellora::testing::TestServices::testDevice();
    device.machineIdentifier = model;
    services.setDevice(device);
    // Reset after the new device is installed and again in the destructor, so UIDevice carries
    // nothing between tests.
    UIDevice::resetForTesting();
    auto& current = platform::Services::current();
    current.setGlobalQueue(global);
    current.setVision(vision);
    current.setThermalMonitor(thermal);
    current.setDeviceOrientation(orientation);
    current.setSystemSounds(sounds);
    std::ifstream in(platform::camera::catalogueFile());
    nlohmann::json json = nlohmann::json::parse(in);
    // edit receives the catalogue's "devices" array before it becomes a DeviceCatalogue, e.g. for
    // removeDevices or deviceNamed.
    if (edit) edit(json["devices"]);
    // Photo work goes to the harness's own worker queue, which runQueues runs by hand.
    platform::camera::CameraEnvironment environment{current.clock(), current.mainQueue(), worker, current.notificationCenter(),
                                                    nullptr, platform::camera::UsageMode::strict, false};
    camera = std::make_shared<platform::camera::CameraSystem>(environment, platform::camera::DeviceCatalogue::fromJson(json));
    current.setCamera(camera);
  }
  // Frames pumped into the session run on the engine's own frame queue: they are waited
  // for, so the engine and its frame threads end here and not past the test.
  ~EngineHarness() {
    // The session is stopped before waiting for deliveries, then the queues are run so work those
    // frames queued finishes before the engine is released.
    if (engine && engine->captureSession()->isRunning()) engine->captureSession()->stopRunning();
    if (engine) engine->videoDataOutput()->waitForDeliveries();
    runQueues();
    engine.reset();
    UIDevice::resetForTesting();
  }

  // Makes the engine and sets it up, running the queued work to the completion.
  std::shared_ptr<CameraCaptureManager> makeEngine(std::shared_ptr<Document> document = nullptr,
                                                   platform::camera::Position position = platform::camera::Position::back,
                                                   double zoomLevel = 1.0) {
    engine = CameraCaptureManager::create(position);
    engine->setActiveDocument(std::move(document));
    // The setup callback must run exactly once, during runQueues.
    int completions = 0;
    engine->setupCaptureSession(platform::camera::DeviceType::builtInWideAngleCamera, zoomLevel, [&] { ++completions; });
    runQueues();
    EXPECT_EQ(completions, 1);
    return engine;
  }

  void runQueues() {
    // Repeats until a whole pass runs nothing, since work on one queue can queue more work on
    // another.
    while (global->runPending() + services.drainMainQueue() + worker->runPending() > 0) {
    }
  }

  void advance(double seconds) {
    // Converts fractional seconds to platform::Duration, moves the manual clock, then runs the
    // work that became due.
    services.advance(std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(seconds)));
    runQueues();
  }

  std::shared_ptr<platform::camera::CaptureDevice> inputDevice() const { return engine->captureSession()->inputDevice(); }

  // The values a setting took on the input device, in order.
  std::vector<nlohmann::json> values(const std::string& setting) const {
    std::vector<nlohmann::json> found;
    for (const auto& event : inputDevice()->events())
      if (event.setting == setting) found.push_back(event.value);
    return found;
  }

  platform::camera::SampleBuffer frame(int width = 16, int height = 12) {
    platform::camera::SampleBuffer sample;
    // An NV12 full-range buffer of one flat BGR colour, 16x12 by default.
    sample.imageBuffer = platform::camera::makePixelBuffer(cv::Mat(height, width, CV_8UC3, cv::Scalar(60, 120, 180)),
                                                           platform::camera::PixelFormat::nv12FullRange);
    return sample;
  }

  void deliver(const platform::camera::SampleBuffer& sample) {
    // Each call makes a fresh output and connection as the source passed to the engine.
    auto video = platform::camera::VideoDataOutput::create();
    platform::camera::Connection connection(platform::camera::UsageMode::strict);
    engine->captureOutput(*video, sample, connection);
  }

  void deliverMetadata(const std::vector<platform::camera::MetadataObject>& objects) {
    auto output = platform::camera::MetadataOutput::create();
    platform::camera::Connection connection(platform::camera::UsageMode::strict);
    engine->metadataOutput(*output, objects, connection);
  }

  std::shared_ptr<platform::camera::MetadataOutput> metadataOutput() const {
    // Returns the session's first MetadataOutput, or nullptr when it has none.
    for (const auto& output : engine->captureSession()->outputs())
      if (auto metadata = std::dynamic_pointer_cast<platform::camera::MetadataOutput>(output)) return metadata;
    return nullptr;
  }

  // Both queues use the services clock, so advance() drives them.
  std::shared_ptr<platform::RunLoopQueue> global = platform::RunLoopQueue::create("global", platform::Services::current().clock());
  std::shared_ptr<platform::RunLoopQueue> worker = platform::RunLoopQueue::create("worker", platform::Services::current().clock());
  std::shared_ptr<platform::vision::ScriptedVisionBackend> vision = std::make_shared<platform::vision::ScriptedVisionBackend>();
  std::shared_ptr<platform::NotificationCenter> center = platform::Services::current().notificationCenter();
  std::shared_ptr<platform::ThermalMonitor> thermal =
      std::make_shared<platform::ThermalMonitor>(center, platform::Services::current().mainQueue());
  std::shared_ptr<platform::DeviceOrientationProvider> orientation =
      std::make_shared<platform::DeviceOrientationProvider>(center, platform::Services::current().mainQueue());
  std::shared_ptr<platform::SystemSounds> sounds = std::make_shared<platform::SystemSounds>();
  std::shared_ptr<platform::camera::CameraSystem> camera;
  std::shared_ptr<CameraCaptureManager> engine;
};

// Rebuilds the array from the devices whose uniqueID is not in ids.
inline void removeDevices(nlohmann::json& devices, const std::vector<std::string>& ids) {
  nlohmann::json kept = nlohmann::json::array();
  for (auto& d : devices)
    if (std::find(ids.begin(), ids.end(), d["uniqueID"].get<std::string>()) == ids.end()) kept.push_back(d);
  devices = kept;
}

// Returns a reference for editing in place; throws std::runtime_error when no device has that
// uniqueID.
inline nlohmann::json& deviceNamed(nlohmann::json& devices, const std::string& id) {
  for (auto& d : devices)
    if (d["uniqueID"] == id) return d;
  throw std::runtime_error("no device " + id);
}

}  // namespace Quellora::test
