/*
 * Sets up a camera-screen test world: a fixed device, cleared shared records, a strict simulated
 * camera, and queues that the test must run by hand. The constructor puts the global queue,
 * thermal monitor, orientation, sounds and camera authorization into the current services, then
 * builds the camera on the same clock, main queue, worker queue and notification centre. Each
 * camera device starts on a scripted solid frame. A factory captures every analysis queue a
 * document preview makes, so `analyse()` decides when analysis runs. `runQueues()` runs the other
 * queues until a full pass finds nothing left.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "capture/UIDevice.h"
#include "documents/Passport.h"
#include "documents/PhotoID.h"
#include "platform/Services.h"
#include "platform/camera/CameraAuthorization.h"
#include "platform/camera/CameraSystem.h"
#include "platform/camera/CaptureSession.h"
#include "platform/device/DeviceOrientationProvider.h"
#include "platform/device/SystemSounds.h"
#include "platform/device/ThermalMonitor.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/imaging/PixelStore.h"
#include "screens/document/CameraPreview.h"
#include "tests/capture/LoggedLines.h"
#include "tests/platform/camera/CameraTestSupport.h"
#include "testing/fixtures/Document.h"
#include "testing/fixtures/Frame.h"
#include "theme/ColorManager.h"

namespace Quellora::test {

// The screens over a strict simulated camera, a manual clock, queues the test runs
// by hand (set-up and start work, camera worker, and each preview's analysis queue)
// and the real picture analyses.
class PreviewHarness : public LoggedTest {
 public:
  // Any status passed here goes into a `CameraAuthorization` built with the worker queue, so a
  // test can start from denied or undecided access.
  explicit PreviewHarness(platform::camera::AuthorizationStatus access = platform::camera::AuthorizationStatus::authorized) {
    auto device = Quellora::testing::TestServices::testDevice();
    device.machineIdentifier = "iPhone15,2";
    services.setDevice(device);
    // Shared singletons are reset so that an earlier test's device, colours or ID scans cannot
    // leak into this one.
    UIDevice::resetForTesting();
    ColorManager::resetForTesting();
    PhotoID::shared().reset();
    auto& current = platform::Services::current();
    // The in-class initialised members (`global`, `worker`, `center`, `orientation`, `sounds`) are
    // built before this body runs, so they are ready to install here.
    current.setGlobalQueue(global);
    current.setThermalMonitor(std::make_shared<platform::ThermalMonitor>(center, current.mainQueue()));
    current.setDeviceOrientation(orientation);
    current.setSystemSounds(sounds);
    authorization = std::make_shared<platform::camera::CameraAuthorization>(access, worker);
    current.setCameraAuthorization(authorization);
    platform::camera::CameraEnvironment environment{current.clock(), current.mainQueue(), worker, center, nullptr,
                                                    platform::camera::UsageMode::strict, false};
    camera = std::make_shared<platform::camera::CameraSystem>(
        environment, platform::camera::DeviceCatalogue::load(platform::camera::catalogueFile()));
    current.setCamera(camera);
    // Every camera films a still desk until a test scripts its own frames.
    for (const auto& cameraDevice : camera->devices()) {
      // The sources are kept in `sources` so a test can script its own frames on them later.
      auto source = platform::camera::scripted(cameraDevice, true);
      source->addFrame(platform::camera::solidFrame(cv::Scalar(40, 60, 80), 64, 36));
      sources.push_back(source);
    }
    // The factory captures `this`, so the destructor clears it before the harness goes; a preview
    // made afterwards cannot reach a dead harness.
    documentpreview::setAnalysisQueueFactory([this](const std::string& label) {
      auto queue = platform::RunLoopQueue::create(label, platform::Services::current().clock());
      analysisQueues.push_back(queue);
      return queue;
    });
    // The subscription is kept in `starts` and counts into `sessionStarts` each time a capture
    // session reports it started running.
    starts = center->addObserver(platform::camera::CaptureSession::didStartRunningNotification,
                                 [this](const platform::Notification&) { ++sessionStarts; });
  }
  ~PreviewHarness() {
    // The factory is cleared first, then the pending work is drained while the harness and its
    // queues still exist.
    documentpreview::setAnalysisQueueFactory({});
    runQueues();
    UIDevice::resetForTesting();
  }

  // Runs set-up, start and main-queue work (not the analysis queues) until none is left.
  void runQueues() {
    // A job on one queue may post to another, so the loop repeats until one pass runs nothing. For
    // example: pass one runs one global job that posts to main and drains that main job (total 2);
    // pass two totals 0 and the loop stops. Analysis queues are left out on purpose.
    while (global->runPending() + services.drainMainQueue() + worker->runPending() > 0) {
    }
  }
  // Runs what waits on the analysis queues, then the main-queue work that queued.
  size_t analyse() {
    size_t ran = 0;
    // Returns only the number of analysis jobs run, not the main-queue work they led to.
    for (auto& queue : analysisQueues) ran += queue->runPending();
    runQueues();
    return ran;
  }

  std::shared_ptr<platform::RunLoopQueue> global = platform::RunLoopQueue::create("global", platform::Services::current().clock());
  std::shared_ptr<platform::RunLoopQueue> worker = platform::RunLoopQueue::create("worker", platform::Services::current().clock());
  std::shared_ptr<platform::NotificationCenter> center = std::make_shared<platform::NotificationCenter>();
  std::shared_ptr<platform::DeviceOrientationProvider> orientation =
      std::make_shared<platform::DeviceOrientationProvider>(center, platform::Services::current().mainQueue());
  std::shared_ptr<platform::SystemSounds> sounds = std::make_shared<platform::SystemSounds>();
  std::shared_ptr<platform::camera::CameraAuthorization> authorization;
  std::shared_ptr<platform::camera::CameraSystem> camera;
  // This list only grows: each preview the factory serves adds its queue, and none is removed.
  std::vector<std::shared_ptr<platform::RunLoopQueue>> analysisQueues;
  std::vector<std::shared_ptr<platform::camera::ScriptedFrameSource>> sources;
  int sessionStarts = 0;
  Subscription starts;
};

// A fixture document in a camera frame, exposed as a phone would.
inline platform::imaging::Image fixtureFrame(const testing::fixtures::Document& document, cv::Size size,
                                             double widthShare, uint64_t seed = 7, double exposure = 0.85) {
  // The options go straight to `Frames::compose`, and its image is wrapped as a bitmap-backed
  // `Image`.
  testing::fixtures::FrameOptions options;
  options.size = size;
  options.widthShare = widthShare;
  options.seed = seed;
  options.exposure = exposure;
  return platform::imaging::Image(platform::imaging::makeBitmap(testing::fixtures::Frames::compose(document, options).image));
}

}  // namespace Quellora::test
