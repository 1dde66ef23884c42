#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>

#include "platform/camera/CameraSystem.h"
#include "platform/camera/CaptureDevice.h"
#include "platform/camera/CaptureSession.h"
#include "platform/camera/DeviceInput.h"
#include "platform/camera/FramePixels.h"
#include "platform/camera/MetadataOutput.h"
#include "platform/camera/ScriptedFrameSource.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "testing/support/TestServices.h"

namespace Quellora::platform::camera {

inline std::filesystem::path catalogueFile() {
  const char* source = std::getenv("QUELLORA_SOURCE_DIR");
  return std::filesystem::path(source ? source : ".") / "resources" / "camera-catalogue.json";
}

// The catalogue with the back wide camera's formats replaced by one small format (1...60 fps).
inline DeviceCatalogue smallCatalogue(int width, int height) {
  std::ifstream in(catalogueFile());
  nlohmann::json json = nlohmann::json::parse(in);
  for (auto& device : json["devices"]) {
    if (device["uniqueID"] != "back-wide") continue;
    auto format = device["formats"][0];
    format["width"] = width;
    format["height"] = height;
    device["formats"] = nlohmann::json::array({format});
  }
  return DeviceCatalogue::fromJson(json);
}

// Test services plus a camera system over the catalogue, frames delivered by pump().
struct CameraHarness {
  explicit CameraHarness(UsageMode mode = UsageMode::strict) : CameraHarness(mode, DeviceCatalogue::load(catalogueFile())) {}
  CameraHarness(UsageMode mode, const DeviceCatalogue& catalogue)
      : worker(ConcurrentQueue::create("camera-worker", Services::current().clock(), 2)),
        center(std::make_shared<NotificationCenter>()) {
    CameraEnvironment environment{Services::current().clock(), Services::current().mainQueue(), worker, center,
                                  nullptr, mode, false};
    system = std::make_shared<CameraSystem>(environment, catalogue);
  }

  // A session running the device with an input; the source is set first.
  std::shared_ptr<CaptureSession> sessionWith(const std::shared_ptr<CaptureDevice>& device) {
    auto session = system->makeSession();
    session->beginConfiguration();
    session->addInput(DeviceInput::create(device));
    session->commitConfiguration();
    return session;
  }

  // Advances by whole frame times of the device, then delivers what fell due.
  size_t advanceFrames(CaptureSession& session, const CaptureDevice& device, int frames) {
    services.clock().advance(std::chrono::duration_cast<Duration>(
        std::chrono::duration<double>(device.frameIntervalSeconds() * frames + 1e-6)));
    return session.pump();
  }

  testing::TestServices services;
  std::shared_ptr<ConcurrentQueue> worker;
  std::shared_ptr<NotificationCenter> center;
  std::shared_ptr<CameraSystem> system;
};

// A flat BGR picture.
inline Frame solidFrame(cv::Scalar bgr, int width = 64, int height = 36) {
  return makeFrame(cv::Mat(height, width, CV_8UC3, bgr));
}

inline std::shared_ptr<ScriptedFrameSource> scripted(std::shared_ptr<CaptureDevice> device, bool repeat = false) {
  auto source = std::make_shared<ScriptedFrameSource>(repeat);
  device->setFrameSource([source] {
    // Each open reads the same script; the session owns a forwarding source.
    struct Forward final : FrameSource {
      std::shared_ptr<ScriptedFrameSource> inner;
      SourceItem next() override { return inner->next(); }
    };
    auto forward = std::make_unique<Forward>();
    forward->inner = source;
    return forward;
  });
  return source;
}

// Records metadata deliveries and whether each came on the main queue.
class MetadataRecorder final : public MetadataOutputObjectsDelegate {
 public:
  void metadataOutput(MetadataOutput&, const std::vector<MetadataObject>& objects, Connection&) override {
    onMainQueue.push_back(Services::current().mainQueue()->isCurrent());
    deliveries.push_back(objects);
  }
  std::vector<std::vector<MetadataObject>> deliveries;
  std::vector<bool> onMainQueue;
};

}  // namespace Quellora::platform::camera
