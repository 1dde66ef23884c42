/*
 * Runs the camera side of a capture screen: it builds outputs once for the device class,
 * configures the session asynchronously in one configuration batch, and throttles incoming frames
 * by a thermal-dependent interval. On older phones each kept frame is enhanced, stored as the
 * captured image and analysed, and a found document steers the zoom; newer phones only publish the
 * kept frame. Metadata callbacks pass the first PDF417 string and face presence to the active
 * document, then drop the handled types from the metadata output. A mutex guards the configuration
 * flag, queued completions, observations, active document, subscriptions and zoom timestamp;
 * counters and flags are atomics.
 */
#include "capture/CameraCaptureManager.h"

#include <algorithm>
#include <exception>

#include "capture/ImageOrientation.h"
#include "capture/NumberText.h"
#include "capture/OCREnhancement.h"
#include "capture/PhotoCaptureDelegate.h"
#include "capture/UIDevice.h"
#include "platform/Services.h"
#include "platform/Task.h"
#include "platform/camera/CameraSystem.h"
#include "platform/camera/CaptureDevice.h"
#include "platform/camera/CaptureSession.h"
#include "platform/camera/DeviceInput.h"
#include "platform/camera/PhotoOutput.h"
#include "platform/camera/PixelConversion.h"
#include "platform/device/DeviceOrientationProvider.h"
#include "platform/device/SystemSounds.h"
#include "platform/device/ThermalMonitor.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "quellora/LogManager.h"
#include "sdk/DeviceModel.h"

namespace Quellora {

using namespace platform::camera;
using platform::Services;

namespace {
// Log source tag passed with every message from this file.
constexpr const char* source = "CameraCaptureManager";

void debug(const std::string& message) { logDebug(message, source); }
void warning(const std::string& message) { logWarning(message, source); }
void error(const std::string& message) { logError(message, source); }

// Linear search; the type lists are short.
bool contains(const std::vector<MetadataObjectType>& types, MetadataObjectType type) {
  return std::find(types.begin(), types.end(), type) != types.end();
}
}  // namespace

// Two-phase creation: start() needs weak_from_this(), which is empty until a shared_ptr owns the
// object, so it cannot run in the constructor. The DeviceType argument is unused here.
std::shared_ptr<CameraCaptureManager> CameraCaptureManager::create(Position cameraPosition, DeviceType,
                                                                   double zoomLevel) {
  // Plain new because the constructor is private and make_shared could not reach it.
  std::shared_ptr<CameraCaptureManager> engine(new CameraCaptureManager(cameraPosition, zoomLevel));
  engine->start();
  return engine;
}

// The zoom timestamp starts at construction, so the first zoom adjustment waits at least 300 ms
// (older phones 500 ms).
CameraCaptureManager::CameraCaptureManager(Position cameraPosition, double zoomLevel)
    : cameraPosition_(cameraPosition),
      captureSession_(Services::current().camera()->makeSession()),
      minimumZoomLevel_(zoomLevel),
      lastZoomUpdateTime_(now()) {}

CameraCaptureManager::~CameraCaptureManager() = default;

void CameraCaptureManager::start() {
  imageAnalyzer_ = std::make_unique<ImageAnalyzer>();
  std::weak_ptr<CameraCaptureManager> weak = weak_from_this();
  // The subscription holds only a weak pointer, so it does not keep the engine alive; a value sent
  // after destruction is ignored.
  auto resets = resetCaptureSessionSubject_.subscribe([weak](const bool&) {
    if (auto engine = weak.lock()) engine->reconfigureCaptureSession();
  });
  {
    std::lock_guard lock(mutex_);
    // Kept until markScanComplete swaps the list out, which stops further reset-driven rebuilds.
    cancellables_.push_back(std::move(resets));
  }
  setupThermalStateMonitoring();
  makeOutputs();
}

// The outputs and the frame queue, made once per engine for the device class.
void CameraCaptureManager::makeOutputs() {
  // Older phones keep late frames and deliver them on a serial queue; newer phones drop late
  // frames and use a concurrent queue, which is why handleFrame's newer path must tolerate frames
  // arriving at once.
  const bool older = UIDevice::isOlderDevice();
  videoDataOutput_ = VideoDataOutput::create();
  videoDataOutput_->setAlwaysDiscardsLateVideoFrames(!older);
  videoDataOutput_->setPixelFormat(PixelFormat::nv12FullRange);
  const auto clock = Services::current().clock();
  if (older)
    videoDataOutputQueue_ = platform::SerialQueue::create("VideoDataOutput", clock);
  else
    videoDataOutputQueue_ = platform::ConcurrentQueue::create("VideoDataOutput", clock, 2);
  photoOutput_ = PhotoOutput::create();
  metadataOutput_ = MetadataOutput::create();
}

std::mutex& CameraCaptureManager::sessionControlLock() {
  // Allocated once and never destroyed, so the lock stays usable even during static destruction at
  // program exit.
  static std::mutex* lock = new std::mutex();
  return *lock;
}

platform::TimePoint CameraCaptureManager::now() const { return Services::current().clock()->now(); }

std::shared_ptr<platform::DispatchQueue> CameraCaptureManager::mainQueue() const {
  return Services::current().mainQueue();
}

std::shared_ptr<Document> CameraCaptureManager::activeDocument() const {
  std::lock_guard lock(mutex_);
  return activeDocument_;
}

void CameraCaptureManager::setActiveDocument(std::shared_ptr<Document> document) {
  std::lock_guard lock(mutex_);
  activeDocument_ = std::move(document);
}

bool CameraCaptureManager::isConfiguringSession() const {
  std::lock_guard lock(mutex_);
  return isConfiguringSession_;
}

std::vector<DetectedObject> CameraCaptureManager::objectObservations() const {
  std::lock_guard lock(mutex_);
  return objectObservations_;
}

void CameraCaptureManager::setObjectObservations(std::vector<DetectedObject> observations) {
  {
    // The copy is stored under the lock but sent after releasing it, so a subscriber calling
    // objectObservations() from its callback does not deadlock on the non-recursive mutex.
    std::lock_guard lock(mutex_);
    objectObservations_ = observations;
  }
  objectObservationsSubject_.send(observations);
}

// --- Session set-up ---

void CameraCaptureManager::setupCaptureSession(DeviceType deviceType, double zoomLevel,
                                               std::function<void()> completion) {
  // The zoom floor changes even when this request is refused as a duplicate.
  minimumZoomLevel_ = zoomLevel;
  {
    std::lock_guard lock(mutex_);
    // A second request while one configures is not run; its completion joins the queue and runs
    // after the running set-up commits.
    if (isConfiguringSession_) {
      warning("SetupCaptureSession called while already configuring. Ignoring.");
      if (completion) setupCompletions_.push_back(std::move(completion));
      return;
    }
    isConfiguringSession_ = true;
    if (completion) setupCompletions_.push_back(std::move(completion));
  }
  debug("Starting capture session configuration.");
  // The batch opens on the caller's thread and is committed later on the global queue, so outputs
  // see one combined change.
  captureSession_->beginConfiguration();
  auto self = shared_from_this();
  // Captures a strong pointer, keeping the engine alive until the set-up has committed and its
  // completions are posted.
  Services::current().globalQueue()->async([self, deviceType, zoomLevel] {
    debug("Removing existing inputs.");
    // Every old input is removed before the device-class set-up adds the new one.
    for (const auto& input : self->captureSession_->inputs()) {
      self->captureSession_->removeInput(input);
      debug("Removed input: " + input->description());
    }
    self->continueSetupCaptureSession(deviceType, zoomLevel);
  });
}

void CameraCaptureManager::continueSetupCaptureSession(DeviceType deviceType, double zoomLevel) {
  const bool older = UIDevice::isOlderDevice();
  debug("Continuing setup: Device detected: " + DeviceModel::modelName() +
        ", Using older device config: " + (older ? "true" : "false"));
  // Catching here guarantees the commit and the flag reset; an escaping exception would leave
  // isConfiguringSession_ true and every later set-up refused.
  try {
    if (older)
      setupOlderDeviceConfiguration(deviceType, zoomLevel);
    else
      setupNewerDeviceConfiguration(deviceType, zoomLevel);
  } catch (const std::exception& e) {
    // A misuse the camera refused (strict mode): the set-up still commits and completes.
    error(std::string("Camera configuration failed: ") + e.what());
  }
  captureSession_->commitConfiguration();
  debug("Capture session configuration committed.");
  std::vector<std::function<void()>> completions;
  {
    // The flag is cleared and the completions taken in one locked step, so a request arriving
    // afterwards starts a fresh set-up instead of joining a finished one.
    std::lock_guard lock(mutex_);
    isConfiguringSession_ = false;
    completions.swap(setupCompletions_);
  }
  debug("Configuration finished. isConfiguringSession = false");
  auto self = shared_from_this();
  // All queued completions run on the main queue, in the order they were requested.
  mainQueue()->async([self, completions = std::move(completions)] {
    debug("Calling camera setup completion handler.");
    for (const auto& completion : completions) completion();
  });
}

// --- Thermal state ---

void CameraCaptureManager::setupThermalStateMonitoring() {
  std::weak_ptr<CameraCaptureManager> weak = weak_from_this();
  // Weak capture, as with the reset subscription; the token is kept in thermalObservation_ for the
  // engine's life.
  auto observation = Services::current().notificationCenter()->addObserver(
      platform::ThermalMonitor::didChangeNotification, [weak](const platform::Notification&) {
        if (auto engine = weak.lock()) engine->adjustForThermalState();
      });
  std::lock_guard lock(mutex_);
  thermalObservation_ = std::move(observation);
}

// Older phones process one frame in every interval (nominal 2: every second frame); newer phones
// publish once the count exceeds the interval, so nominal 8 publishes one frame in nine.
int64_t CameraCaptureManager::calculateOptimalFrameInterval() const {
  const auto state = Services::current().thermalMonitor()->thermalState();
  const bool older = UIDevice::isOlderDevice();
  switch (state) {
    case platform::ThermalState::nominal: return older ? 2 : 8;
    case platform::ThermalState::fair: return older ? 3 : 12;
    case platform::ThermalState::serious:
    case platform::ThermalState::critical: return older ? 5 : 15;
  }
  // Reached only for a thermal state outside the four handled ones.
  return older ? 3 : 10;
}

// Only the interval for the current device class changes; the other keeps its value.
void CameraCaptureManager::adjustForThermalState() {
  const auto state = Services::current().thermalMonitor()->thermalState();
  const int64_t interval = calculateOptimalFrameInterval();
  if (UIDevice::isOlderDevice()) {
    olderDeviceFrameInterval_ = interval;
    debug("Adjusted older device frame interval to " + std::to_string(interval) +
          " for thermal state: " + platform::describe(state));
  } else {
    frameInterval_ = interval;
    debug("Adjusted newer device frame interval to " + std::to_string(interval) +
          " for thermal state: " + platform::describe(state));
  }
}

// --- Frames ---

std::optional<platform::imaging::Image> CameraCaptureManager::pictureOf(const SampleBuffer& sample) const {
  if (!sample.imageBuffer) return std::nullopt;
  try {
    // Any conversion failure yields no picture, and the frame is skipped as if the buffer were
    // absent.
    return imageOf(*sample.imageBuffer);
  } catch (const std::exception&) {
    return std::nullopt;  // a buffer that cannot be read (odd-sized 4:2:0) is dropped like a gap
  }
}

void CameraCaptureManager::captureOutput(VideoDataOutput&, const SampleBuffer& sample, Connection&) {
  // As a task: an exit waits for the frame in hand, and no other frame's work starts.
  platform::Task::runHere([&] { handleFrame(sample); });
}

void CameraCaptureManager::handleFrame(const SampleBuffer& sample) {
  if (UIDevice::isOlderDevice()) {
    // Older phones use a serial queue, so a plain increment and modulo suffice; the interval > 0
    // test avoids a modulo by zero.
    const int64_t count = ++frameCount_;
    const int64_t interval = olderDeviceFrameInterval_;
    if (interval > 0 && count % interval == 0) processFrameImmediately(sample);
    return;
  }
  // One frame's increment, test and reset as one step: frames arrive concurrently.
  int64_t count = frameCount_.load();
  bool publish = false;
  int64_t next = 0;
  do {
    publish = count + 1 > frameInterval_;
    next = publish ? 0 : count + 1;
  } while (!frameCount_.compare_exchange_weak(count, next));
  if (publish) publishFrame(sample);
}

void CameraCaptureManager::publishFrame(const SampleBuffer& sample) {
  // Newer phones only publish the frame and its exit orientation; the captured image is not
  // updated here.
  auto picture = pictureOf(sample);
  if (!picture) return;
  currentFrame.set(std::move(picture));
  scannedImage_->setExitOrientation(imageOrientation(Services::current().deviceOrientation()->orientation()));
}

// The raw frame goes to observers, while the OCR-enhanced copy becomes the captured image and is
// what the analyser sees.
void CameraCaptureManager::processFrameImmediately(const SampleBuffer& sample) {
  auto picture = pictureOf(sample);
  if (!picture) return;
  currentFrame.set(picture);
  const auto orientation = imageOrientation(Services::current().deviceOrientation()->orientation());
  const auto enhanced = enhanceImageForOCR(*picture, OCREnhancementType::document);
  scannedImage_->setCapturedImage(enhanced);
  scannedImage_->setExitOrientation(orientation);
  // Once the captured document's barcode has been read, frames are no longer analysed.
  const auto document = activeDocument();
  // Analysis also stops if the analyser is missing.
  if ((document && document->barcodeProcessed()) || !imageAnalyzer_) return;
  auto found = imageAnalyzer_->analyze(enhanced, orientation, std::nullopt);
  // An empty result leaves the previous observations and subscribers untouched.
  if (found.empty()) return;
  setObjectObservations(found);
  // Only the first detection typed "Document" steers the zoom; other types are ignored.
  const auto firstDocument =
      std::find_if(found.begin(), found.end(), [](const DetectedObject& o) { return o.type == "Document"; });
  if (firstDocument != found.end()) adjustZoomBasedOnDocumentSize(firstDocument->boundingBox());
}

// --- Low light and zoom ---

bool CameraCaptureManager::enhancedLowLightDetection() const {
  // Without an input device the light is treated as normal.
  const auto device = captureSession_->inputDevice();
  if (!device) return false;
  const float iso = float(device->ISO());
  const float maxISO = float(device->activeFormat().maxISO);
  // Example: maxISO 1600 gives a newer-phone threshold of 640, so ISO 800 counts as low light;
  // older phones trip above 400.
  return iso > maxISO * (UIDevice::isOlderDevice() ? 0.25f : 0.4f);
}

// Coverage is the box's width times height in normalised units. Example: 0.2 gives 2.3, 0.6 gives
// 2.0, and with a floor of 2.4 either returns 2.4.
double CameraCaptureManager::calculateOptimalZoom(double coverage) const {
  double target = 2.0;
  if (coverage < 0.15)
    target = 2.5;
  else if (coverage < 0.3)
    target = 2.3;
  else if (coverage < 0.5)
    target = 2.1;
  return std::max(target, minimumZoomLevel_.load());
}

namespace {
// The zoom floor, then the device's own range.
double clampedZoom(double zoom, double floor, const CaptureDevice& device) {
  const double deviceMax = device.activeFormat().videoMaxZoomFactor;
  // The floor is applied first, so a device maximum below the floor still wins; a maximum under 1
  // is treated as 1.
  return std::clamp(std::max(floor, zoom), 1.0, std::max(1.0, deviceMax));
}
}  // namespace

void CameraCaptureManager::adjustZoomBasedOnDocumentSize(std::optional<platform::CGRect> boundingBox) {
  if (UIDevice::isOlderDevice()) {
    adjustZoomForOlderDevices(boundingBox);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    // Throttles newer-phone zoom changes to one per 300 ms; the timestamp moves only after a zoom
    // is applied.
    if (now() - lastZoomUpdateTime_ <= std::chrono::milliseconds(300)) return;
  }
  if (!boundingBox) return;
  const auto device = captureSession_->inputDevice();
  // Only virtual (multi-camera) devices are zoomed on newer phones.
  if (!device || !device->isVirtualDevice()) return;
  const double target = calculateOptimalZoom(boundingBox->size.width * boundingBox->size.height);
  try {
    device->lockForConfiguration();
  } catch (const std::exception& e) {
    error(std::string("Error adjusting zoom: ") + e.what());
    return;
  }
  const double current = device->videoZoomFactor();
  // Moves 20 % of the way per update: current 1.0 toward target 2.5 gives 1.3, capped at 3.0 or
  // the format maximum.
  const double smoothed = current + (target - current) * zoomSmoothingFactor_;
  const double upper = std::min(device->activeFormat().videoMaxZoomFactor, 3.0);
  device->setVideoZoomFactor(clampedZoom(std::min(smoothed, upper), std::max(1.0, minimumZoomLevel_.load()), *device));
  device->unlockForConfiguration();
  std::lock_guard lock(mutex_);
  lastZoomUpdateTime_ = now();
}

// Older phones skip smoothing and jump to the target, capped at 2.5, at most every 500 ms, on any
// device type.
void CameraCaptureManager::adjustZoomForOlderDevices(std::optional<platform::CGRect> boundingBox) {
  if (!boundingBox) return;
  const auto device = captureSession_->inputDevice();
  if (!device) return;
  {
    std::lock_guard lock(mutex_);
    if (now() - lastZoomUpdateTime_ <= std::chrono::milliseconds(500)) return;
  }
  const double target = calculateOptimalZoom(boundingBox->size.width * boundingBox->size.height);
  try {
    device->lockForConfiguration();
  } catch (const std::exception& e) {
    error(std::string("Error adjusting zoom on older device: ") + e.what());
    return;
  }
  const double upper = std::min(device->activeFormat().videoMaxZoomFactor, 2.5);
  const double zoom = clampedZoom(std::min(target, upper), std::max(1.0, minimumZoomLevel_.load()), *device);
  device->setVideoZoomFactor(zoom);
  device->unlockForConfiguration();
  {
    std::lock_guard lock(mutex_);
    lastZoomUpdateTime_ = now();
  }
  debug("Adjusted zoom for older device: " + numberText(zoom));
}

// --- Session control and photos ---

void CameraCaptureManager::reconfigureCaptureSession() {
  // The rebuild resets the zoom floor to 1.0 through setupCaptureSession; the session stays
  // stopped until a screen starts it.
  debug("Reconfigure Session requested");
  if (captureSession_->isRunning()) captureSession_->stopRunning();
  setupCaptureSession(DeviceType::builtInWideAngleCamera, 1.0,
                      [] { debug("Reconfiguration complete, restarting session if needed."); });
}

void CameraCaptureManager::resetCaptureSession() {
  debug("Reset Run requested");
  // After the scan completes, a reset only stops the session and never rebuilds it.
  if (scanCompleted_) {
    debug("Session reset requested but scan was completed - keeping session stopped");
    if (captureSession_->isRunning()) captureSession_->stopRunning();
    return;
  }
  // The captured document's barcode may be read again.
  if (const auto document = activeDocument()) document->setBarcodeProcessed(false);
  if (captureSession_->isRunning()) captureSession_->stopRunning();
  setupCaptureSession(DeviceType::builtInWideAngleCamera, 1.0,
                      [] { debug("Reset complete, restarting session if needed."); });
}

void CameraCaptureManager::markScanComplete() {
  // Set first, so a reset arriving meanwhile already sees the scan as done.
  scanCompleted_ = true;
  if (captureSession_->isRunning()) captureSession_->stopRunning();
  std::vector<Subscription> ended;
  {
    std::lock_guard lock(mutex_);
    // Swapped out under the lock and destroyed when this function returns, so their teardown runs
    // without mutex_ held.
    ended.swap(cancellables_);
  }
}

void CameraCaptureManager::capturePhoto() {
  if (!captureSession_->isRunning()) {
    debug("Capture session is not running, cannot capture photo");
    return;
  }
  const auto outputs = captureSession_->outputs();
  // Without the photo output on the session there is nothing to capture with.
  if (std::find(outputs.begin(), outputs.end(), photoOutput_) == outputs.end()) {
    // Older-phone sessions have no photo output.
    debug("No photo output on the capture session, cannot capture photo");
    return;
  }
  PhotoSettings settings;
  // Upper bound on the photo size; the output may deliver smaller.
  settings.maxPhotoWidth = 4032;
  settings.maxPhotoHeight = 3024;
  settings.flashMode = FlashMode::off;
  // Distortion correction when the output supports it, otherwise still-image stabilisation; the
  // two are never both requested.
  if (photoOutput_->isContentAwareDistortionCorrectionSupported())
    settings.autoContentAwareDistortionCorrectionEnabled = true;
  else
    settings.autoStillImageStabilizationEnabled = true;
  std::weak_ptr<CameraCaptureManager> weak = weak_from_this();
  auto delegate = std::make_shared<Quellora::PhotoCaptureDelegate>(
      [weak](std::optional<platform::imaging::Image> image, std::optional<PhotoError> failure) {
        if (failure) {
          error("Error capturing photo: " + failure->localizedDescription);
          return;
        }
        if (auto engine = weak.lock()) engine->scannedImage_->setCapturedImage(std::move(image));
      });
  photoOutput_->capturePhoto(settings, delegate);
}

// --- Metadata ---

void CameraCaptureManager::metadataOutput(MetadataOutput&, const std::vector<MetadataObject>& objects, Connection&) {
  const auto document = activeDocument();
  if (!document) {
    warning("No active document set, cannot process metadata.");
    return;
  }
  std::vector<MetadataObjectType> handled;
  // The first PDF417 object with a string is read once per document, until its barcodeProcessed
  // flag is cleared again.
  if (contains(document->desiredMetadataObjectTypes(), MetadataObjectType::pdf417) && !document->barcodeProcessed()) {
    const auto code = std::find_if(objects.begin(), objects.end(),
                                   [](const MetadataObject& o) { return o.type == MetadataObjectType::pdf417; });
    if (code != objects.end() && code->stringValue) {
      Services::current().systemSounds()->play(platform::SystemSounds::vibrate);
      document->processBarcodeData(*code->stringValue);
      metadataDetectedBarcode_ = true;
      handled.push_back(MetadataObjectType::pdf417);
      debug("Processed barcode via metadata for " + document->documentType());
    }
  }
  // The face is recorded once per document; later face objects are ignored.
  if (contains(document->desiredMetadataObjectTypes(), MetadataObjectType::face) &&
      !document->metadataFaceDetected()) {
    const bool face = std::any_of(objects.begin(), objects.end(),
                                  [](const MetadataObject& o) { return o.type == MetadataObjectType::face; });
    if (face) {
      metadataDetectedFace_ = true;
      document->setMetadataFaceDetected(true);
      handled.push_back(MetadataObjectType::face);
      debug("Detected face via metadata for " + document->documentType());
    }
  }
  if (handled.empty()) return;
  auto self = shared_from_this();
  // Handled types are removed from the metadata output on the main queue so it stops reporting
  // them: types [pdf417, face] with pdf417 handled leave [face]. Nothing changes if the output is
  // not on the session or no listed type was handled.
  mainQueue()->async([self, handled] {
    const auto outputs = self->captureSession_->outputs();
    if (std::find(outputs.begin(), outputs.end(), self->metadataOutput_) == outputs.end()) return;
    const auto types = self->metadataOutput_->metadataObjectTypes();
    std::vector<MetadataObjectType> remaining;
    for (const auto type : types)
      if (!contains(handled, type)) remaining.push_back(type);
    if (remaining == types) return;
    self->metadataOutput_->setMetadataObjectTypes(remaining);
    debug("Updated metadata types after detection: " + describe(remaining));
  });
}

}  // namespace Quellora
