/*
 * Drives the kit's capture manager over a chosen frame source. Every camera device gets that
 * source, and the camera system gets a vision-backed metadata detector. The engine receives either
 * the shared PhotoID record or a DemoDocument. Two subscriptions print frames and detections under
 * one mutex, so their lines never interleave. The main queue is pumped until session setup calls
 * back, then the session is started under the session control lock. The thread polls every 20 ms
 * until the session stops, then drains the main queue for late metadata hand-offs before printing
 * the summary.
 */
#include "CameraDemo.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "capture/CameraCaptureManager.h"
#include "capture/Document.h"
#include "capture/ImageOrientation.h"
#include "capture/UIDevice.h"
#include "documents/PhotoID.h"
#include "platform/Services.h"
#include "platform/camera/CameraError.h"
#include "platform/camera/CameraSystem.h"
#include "platform/camera/CaptureDevice.h"
#include "platform/camera/CaptureSession.h"
#include "platform/camera/FrameSources.h"
#include "platform/camera/vision/VisionMetadataDetector.h"
#include "platform/device/DeviceOrientationProvider.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/vision/CurrentVision.h"

namespace {
using namespace Quellora;
namespace camera = Quellora::platform::camera;

// Asks for PDF417 codes until one is read, and for faces until one is seen.
class DemoDocument : public Document {
 public:
  DemoDocument() : Document("DemoDocument") {}
  // The list shrinks as each flag is set; once a barcode is processed and a face seen, nothing
  // more is requested.
  std::vector<MetadataObjectType> desiredMetadataObjectTypes() const override {
    std::vector<MetadataObjectType> types;
    if (!barcodeProcessed()) types.push_back(MetadataObjectType::pdf417);
    if (!metadataFaceDetected()) types.push_back(MetadataObjectType::face);
    return types;
  }
  void processBarcodeData(const std::string& barcodeData) override {
    // Only the payload size is printed, never the payload itself.
    std::printf("  metadata: PDF417 payload of %zu bytes handed to %s\n", barcodeData.size(), documentType().c_str());
    setBarcodeProcessed(true);
  }
};

std::string sourceSpec(const std::string& source) {
  // "v4l2:0" becomes "v4l2:/dev/video0". A spec with a slash, such as "v4l2:/dev/video2", and any
  // other source pass through unchanged.
  if (source.rfind("v4l2:", 0) == 0 && source.find('/') == std::string::npos) return "v4l2:/dev/video" + source.substr(5);
  return source;
}

}  // namespace

bool runCameraDemo(const std::string& source, const std::string& document) {
  auto& services = platform::Services::current();
  const bool older = UIDevice::isOlderDevice();
  std::printf("\nCamera: %s on the %s path\n", source.c_str(), older ? "older-device" : "newer-device");
  std::shared_ptr<camera::CameraSystem> system;
  try {
    system = services.camera();
  } catch (const camera::CatalogueError& error) {
    // Without a catalogue (the kit's resources are missing, say) there is no camera.
    std::printf("  failed: %s\n", error.what());
    return false;
  }
  for (const auto& device : system->devices())
    device->setFrameSource(camera::frameSourceFactory(sourceSpec(source), services.cameraAuthorization()));
  system->setMetadataDetector(camera::makeVisionMetadataDetector(platform::vision::currentVision()));

  auto engine = CameraCaptureManager::create();
  if (document == "id") {
    // The shared record is reset before it is handed to the engine for this run.
    PhotoID::shared().reset();
    // The shared record lives as long as the process: nothing to release.
    engine->setActiveDocument(std::shared_ptr<Document>(std::shared_ptr<Document>(), &PhotoID::shared()));
  } else {
    engine->setActiveDocument(std::make_shared<DemoDocument>());
  }

  std::mutex printing;
  // The counter is incremented inside the frame callback and read on this thread at the end, so it
  // is atomic.
  std::atomic<int> published = 0;
  auto frames = engine->currentFrame.subscribe([&](const std::optional<platform::imaging::Image>& frame) {
    if (!frame) return;
    std::lock_guard lock(printing);
    // The orientation is read from the device orientation service for each frame.
    const auto orientation = imageOrientation(platform::Services::current().deviceOrientation()->orientation());
    std::printf("  frame %d: %.0f x %.0f, orientation %d\n", ++published, frame->size().width, frame->size().height,
                int(orientation));
  });
  auto detections = engine->objectObservationsSubject().subscribe([&](const std::vector<DetectedObject>& found) {
    std::lock_guard lock(printing);
    std::printf("    detections:");
    for (const auto& object : found) std::printf(" %s %.2f", object.type.c_str(), object.confidence());
    const auto device = engine->captureSession()->inputDevice();
    // The zoom shows 1.0 while the session has no input device.
    std::printf("; zoom %.2f\n", device ? device->videoZoomFactor() : 1.0);
  });

  const auto main = services.mainQueue();
  bool configured = false;
  engine->setupCaptureSession(camera::DeviceType::builtInWideAngleCamera, 1.0, [&] { configured = true; });
  // This pumps the main queue until setup's completion handler sets `configured`.
  main->runUntil([&] { return configured; });
  {
    std::lock_guard lock(CameraCaptureManager::sessionControlLock());
    // The check and the start happen under the session control lock, so no other holder of the
    // lock starts or reconfigures the session in between.
    if (!engine->captureSession()->isRunning() && !engine->isConfiguringSession())
      engine->captureSession()->startRunning();
  }
  // The main queue waits while the source plays: metadata hand-offs follow the frames.
  while (engine->captureSession()->isRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Draining after the session stops lets hand-offs queued during the last frames reach the
  // document before the summary.
  main->runPending();
  if (document == "id") {
    const auto& id = PhotoID::shared();
    std::printf("  PhotoID: barcode %s, licence number %s\n", id.barcodeProcessed() ? "processed" : "not processed",
                id.driversLicenseNumber() ? "read" : "missing");
  }
  std::printf("  %d frames published; metadata: barcode %s, face %s\n", published.load(),
              engine->metadataDetectedBarcode() ? "handed over" : "not seen",
              engine->metadataDetectedFace() ? "seen" : "not seen");
  // Success needs only a published frame; whether a barcode or face was seen does not matter.
  return published > 0;
}
