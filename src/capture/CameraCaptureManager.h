#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "capture/DetectedObject.h"
#include "capture/Document.h"
#include "capture/ImageAnalyzer.h"
#include "capture/ScannedImage.h"
#include "platform/camera/CameraTypes.h"
#include "platform/camera/MetadataOutput.h"
#include "platform/camera/VideoDataOutput.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/PassthroughSubject.h"
#include "quellora/platform/foundation/Published.h"
#include "quellora/Subscription.h"

namespace Quellora {

namespace platform {
class DispatchQueue;
}
namespace platform::camera {
class CaptureDevice;
class CaptureSession;
class Connection;
class PhotoOutput;
}  // namespace platform::camera

// The camera engine of a capture screen: chooses and tunes a camera for the
// device class, throttles and publishes frames, adapts to heat and low light,
// analyses frames itself on older phones, steers the zoom and hands PDF417
// codes and faces from the metadata output to the active document. It does
// not start its session: screens do, under sessionControlLock().
class CameraCaptureManager final : public std::enable_shared_from_this<CameraCaptureManager>,
                                   public platform::camera::VideoDataOutputSampleBufferDelegate,
                                   public platform::camera::MetadataOutputObjectsDelegate {
 public:
  using DeviceType = platform::camera::DeviceType;
  using Position = platform::camera::Position;
  using Image = platform::imaging::Image;

  // The session comes from platform::Services' camera system; nothing is configured yet.
  static std::shared_ptr<CameraCaptureManager> create(Position cameraPosition = Position::back,
                                                      DeviceType deviceType = DeviceType::builtInWideAngleCamera,
                                                      double zoomLevel = 1.0);
  ~CameraCaptureManager() override;

  // Held by screens while they decide whether to start their session.
  static std::mutex& sessionControlLock();

  // The latest frame for observers (a picture of the frame's buffer).
  platform::Published<std::optional<Image>> currentFrame;

  const std::shared_ptr<platform::camera::CaptureSession>& captureSession() const { return captureSession_; }
  Position cameraPosition() const { return cameraPosition_; }
  const std::shared_ptr<ScannedImage>& scannedImage() const { return scannedImage_; }
  // The frame output, made with the engine and kept for its life.
  const std::shared_ptr<platform::camera::VideoDataOutput>& videoDataOutput() const { return videoDataOutput_; }
  std::shared_ptr<Document> activeDocument() const;
  void setActiveDocument(std::shared_ptr<Document> document);
  bool isConfiguringSession() const;
  bool metadataDetectedFace() const { return metadataDetectedFace_; }
  bool metadataDetectedBarcode() const { return metadataDetectedBarcode_; }
  // The detections of the last analysed frame (older phones); each change is sent on objectObservationsSubject.
  std::vector<DetectedObject> objectObservations() const;
  void setObjectObservations(std::vector<DetectedObject> observations);
  const platform::PassthroughSubject<std::vector<DetectedObject>>& objectObservationsSubject() const {
    return objectObservationsSubject_;
  }
  // Each value sent asks the engine to rebuild its session (until the scan is marked complete).
  const platform::PassthroughSubject<bool>& resetCaptureSessionSubject() const { return resetCaptureSessionSubject_; }

  // Configures the session on the global queue inside one configuration batch;
  // `completion` runs once on the main queue. A request made while a set-up is
  // configuring is not run, but its completion runs after that set-up's.
  void setupCaptureSession(DeviceType deviceType = DeviceType::builtInWideAngleCamera, double zoomLevel = 1.0,
                           std::function<void()> completion = {});
  void reconfigureCaptureSession();
  void resetCaptureSession();
  void markScanComplete();
  void capturePhoto();

  // Frame delegate (the frame queue) and metadata delegate (the main queue).
  void captureOutput(platform::camera::VideoDataOutput& output, const platform::camera::SampleBuffer& sample,
                     platform::camera::Connection& connection) override;
  void metadataOutput(platform::camera::MetadataOutput& output,
                      const std::vector<platform::camera::MetadataObject>& objects,
                      platform::camera::Connection& connection) override;

  // Zoom toward a document's normalised box (older phones: straight to the target).
  void adjustZoomBasedOnDocumentSize(std::optional<platform::CGRect> boundingBox);
  // The target zoom for the share of the frame a document covers, at least the zoom floor.
  double calculateOptimalZoom(double coverage) const;
  // The throttle interval for the thermal state and device class.
  int64_t calculateOptimalFrameInterval() const;
  // The camera's ISO above 40 % (older phones 25 %) of its format's maximum.
  bool enhancedLowLightDetection() const;
  bool isLowLightCondition() const { return enhancedLowLightDetection(); }

  int64_t frameCount() const { return frameCount_; }
  int64_t frameInterval() const { return frameInterval_; }
  int64_t olderDeviceFrameInterval() const { return olderDeviceFrameInterval_; }
  double minimumZoomLevel() const { return minimumZoomLevel_; }

 private:
  CameraCaptureManager(Position cameraPosition, double zoomLevel);
  void start();
  void makeOutputs();
  void continueSetupCaptureSession(DeviceType deviceType, double zoomLevel);

  // Older phones.
  void setupOlderDeviceConfiguration(DeviceType deviceType, double zoomLevel);
  void tuneOlderDevice(const std::shared_ptr<platform::camera::CaptureDevice>& device, double zoomLevel);
  void applyOlderFrameRate(platform::camera::CaptureDevice& device);
  void scheduleFocusLock(std::shared_ptr<platform::camera::CaptureDevice> device);
  void scheduleBrightnessStep(std::shared_ptr<platform::camera::CaptureDevice> device);
  void configureVideoOutputForOlderDevices();

  // Newer phones.
  void setupNewerDeviceConfiguration(DeviceType deviceType, double zoomLevel);
  std::shared_ptr<platform::camera::CaptureDevice> findBestAvailableDevice(const std::vector<DeviceType>& deviceTypes) const;
  void configureDeviceInput(const std::shared_ptr<platform::camera::CaptureDevice>& device, double zoomLevel);
  void fallbackToDefaultDevice(DeviceType deviceType, double zoomLevel);
  void configureOutputs();
  void configureDeviceForDynamicOperation(platform::camera::CaptureDevice& device);
  void configureDevice(platform::camera::CaptureDevice& device, double zoomLevel);
  void scheduleNewerLowLightStep(std::shared_ptr<platform::camera::CaptureDevice> device);

  // Both.
  void configureVideoOrientation(platform::camera::Connection& connection) const;
  void configureConnection(platform::camera::Connection& connection) const;
  void configureMetadataOutput();
  void setupThermalStateMonitoring();
  void adjustForThermalState();
  void adjustZoomForOlderDevices(std::optional<platform::CGRect> boundingBox);
  void processFrameImmediately(const platform::camera::SampleBuffer& sample);
  void handleFrame(const platform::camera::SampleBuffer& sample);
  void publishFrame(const platform::camera::SampleBuffer& sample);
  std::optional<Image> pictureOf(const platform::camera::SampleBuffer& sample) const;
  platform::TimePoint now() const;
  std::shared_ptr<platform::DispatchQueue> mainQueue() const;

  const Position cameraPosition_;
  const std::shared_ptr<platform::camera::CaptureSession> captureSession_;
  const std::shared_ptr<ScannedImage> scannedImage_ = std::make_shared<ScannedImage>();
  std::unique_ptr<ImageAnalyzer> imageAnalyzer_;
  const platform::PassthroughSubject<std::vector<DetectedObject>> objectObservationsSubject_;
  const platform::PassthroughSubject<bool> resetCaptureSessionSubject_;

  // Made with the engine for its device class, kept for its life.
  std::shared_ptr<platform::camera::VideoDataOutput> videoDataOutput_;
  std::shared_ptr<platform::DispatchQueue> videoDataOutputQueue_;
  std::shared_ptr<platform::camera::PhotoOutput> photoOutput_;
  std::shared_ptr<platform::camera::MetadataOutput> metadataOutput_;

  std::atomic<int64_t> frameCount_{0};
  std::atomic<int64_t> frameInterval_{6};
  std::atomic<int64_t> olderDeviceFrameInterval_{2};
  std::atomic<double> minimumZoomLevel_;
  const double zoomSmoothingFactor_ = 0.2;
  std::atomic<bool> scanCompleted_{false};
  std::atomic<bool> metadataDetectedFace_{false};
  std::atomic<bool> metadataDetectedBarcode_{false};

  mutable std::mutex mutex_;  // the fields below
  platform::TimePoint lastZoomUpdateTime_;
  std::vector<DetectedObject> objectObservations_;
  std::shared_ptr<Document> activeDocument_;
  std::vector<Subscription> cancellables_;
  Subscription thermalObservation_;
  bool isConfiguringSession_ = false;
  std::vector<std::function<void()>> setupCompletions_;  // of the running set-up and those refused meanwhile
};

}  // namespace Quellora
