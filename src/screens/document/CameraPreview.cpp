/*
 * Shared parts of the document previews: a layer that shows an engine's frames turned to portrait,
 * the preview's layers and controller view, the camera permission check, hint styling, and a queue
 * that hands only the newest frame to analysis. Frames from an engine's currentFrame go either to
 * CameraPreviewLayer, which keeps the newest in a locked slot and posts at most one main-queue
 * update at a time, or to LatestFrameQueue, which does the same toward an analysis queue.
 * makeAnalysisQueue reads a process-wide factory slot that setAnalysisQueueFactory replaces under
 * the same mutex.
 */
#include "screens/document/CameraPreview.h"

#include <numbers>

#include "platform/Services.h"
#include "platform/Task.h"
#include "platform/camera/CameraAuthorization.h"
#include "platform/camera/CaptureSession.h"
#include "platform/camera/Connection.h"
#include "platform/camera/VideoDataOutput.h"
#include "platform/device/DeviceInfo.h"
#include "platform/device/SettingsOpener.h"
#include "platform/foundation/DispatchQueue.h"
#include "quellora/LogManager.h"
#include "sdk/Utilities.h"

namespace Quellora {
using namespace platform::ui;
using platform::Services;
using platform::imaging::Image;
using platform::imaging::Orientation;

namespace {
// A delivered buffer as the preview's own connection shows it: turned to portrait
// (a quarter turn clockwise from the sensor), whatever turn the video output's
// connection already gave it.
Image asPortraitPreview(const Image& frame, const std::shared_ptr<platform::camera::VideoDataOutput>& output) {
  // Without an output or a connection the buffer is taken as unrotated (angle 0).
  const auto connection = output ? output->connection() : nullptr;
  const int delivered = connection ? static_cast<int>(connection->videoRotationAngle()) : 0;
  Orientation turn = Orientation::right;
  // The turn still needed is 90 minus what the connection applied, folded into 0..359 (% keeps the
  // sign in C++, hence +360 and % again): delivered 0 gives 90, right; 90 gives 0, up; 180 gives
  // -90 then 270, left; 270 gives -180 then 180, down. An angle that is not a multiple of 90 falls
  // to right.
  switch (((90 - delivered) % 360 + 360) % 360) {
    case 0: turn = Orientation::up; break;
    case 180: turn = Orientation::down; break;
    case 270: turn = Orientation::left; break;
    default: break;
  }
  // Rebuilt from whichever backings the frame carries, keeping its scale and replacing only the
  // orientation.
  if (frame.bitmap() && frame.filterImage()) return Image(*frame.bitmap(), *frame.filterImage(), frame.scale(), turn);
  if (frame.bitmap()) return Image(*frame.bitmap(), frame.scale(), turn);
  return Image(*frame.filterImage(), frame.scale(), turn);
}
}  // namespace

CameraPreviewLayer::CameraPreviewLayer(std::shared_ptr<CameraCaptureManager> engine,
                                       std::weak_ptr<platform::ui::HostedView> shownIn)
    : engine_(std::move(engine)), picture_(std::make_shared<ImageLayer>()) {
  name = "previewLayer";
  backgroundColor = Color::black();
  masksToBounds = true;
  picture_->name = "previewPicture";
  picture_->fills = true;
  addSublayer(picture_);
  // Frames arrive on the engine's frame queue; the main queue shows the latest one.
  std::weak_ptr<ImageLayer> weakPicture = picture_;
  // Holds only the newest converted frame: each callback overwrites it, so frames arriving between
  // two main-queue runs are dropped rather than queued.
  auto latest = std::make_shared<std::pair<std::mutex, std::optional<Image>>>();
  // Weak pointers keep the subscription from holding the picture or the engine alive.
  std::weak_ptr<CameraCaptureManager> weakEngine = engine_;
  frames_ = engine_->currentFrame.subscribe([weakPicture, latest, weakEngine, posted = posted_,
                                             shownIn](const std::optional<Image>& frame) {
    if (!frame || frame->isEmpty()) return;
    {
      std::lock_guard lock(latest->first);
      // The engine is locked only to read its current video output's rotation for the conversion.
      const auto owner = weakEngine.lock();
      latest->second = asPortraitPreview(*frame, owner ? owner->videoDataOutput() : nullptr);
    }
    // exchange returns the old flag: if a block is already posted it will read this frame from
    // latest, so no second block is posted.
    if (posted->exchange(true)) return;
    Services::current().mainQueue()->async([weakPicture, latest, posted, shownIn] {
      // Cleared before latest is read, so a frame stored after this point posts a new block
      // instead of being missed.
      posted->store(false);
      auto picture = weakPicture.lock();
      {
        std::lock_guard lock(latest->first);
        // The old contents stay when the layer is gone or nothing is stored.
        if (!picture || !latest->second) return;
        picture->contents = *latest->second;
      }
      // Redraw is requested outside the lock.
      if (auto view = shownIn.lock()) view->setNeedsDisplay();
    });
  });
}

// previewLayer starts as a plain Layer; the coordinator later replaces it with a
// CameraPreviewLayer.
PreviewLayers::PreviewLayers()
    : previewLayer(std::make_shared<Layer>(), *this),
      hintTextLayer(std::make_shared<TextLayer>()),
      mrzGuideLayer(std::make_shared<Layer>()) {
  hintTextLayer->name = "hintTextLayer";
  hintTextLayer->backgroundColor = Color::clear();
  mrzGuideLayer->name = "mrzGuideLayer";
  mrzGuideLayer->borderColor = documentpreview::systemYellow();
  mrzGuideLayer->borderWidth = 2;
  mrzGuideLayer->cornerRadius = 8;
  mrzGuideLayer->opacity = 0.6;
}

PreviewControllerView::PreviewControllerView() {
  // Until the first draw the root layer takes the screen's size.
  const auto screen = Services::current().device()->screenSize;
  layer->setFrame({{0, 0}, {screen.width, screen.height}});
}

void PreviewControllerView::draw(cairo_t* cr, const Rect& rect, platform::TimePoint t) const {
  // Compared before setFrame overwrites the bounds, so layout runs only on a real size change, not
  // on every draw.
  const bool resized = rect.size.width != layer->bounds.size.width || rect.size.height != layer->bounds.size.height;
  layer->setFrame({{0, 0}, rect.size});
  if (resized && layout) layout();
  HostedView::draw(cr, rect, t);
}

namespace documentpreview {

Orientation exifOrientationForDeviceOrientation(platform::DeviceOrientation orientation) {
  using platform::DeviceOrientation;
  switch (orientation) {
    case DeviceOrientation::portraitUpsideDown: return Orientation::rightMirrored;
    case DeviceOrientation::landscapeLeft: return Orientation::downMirrored;
    case DeviceOrientation::landscapeRight: return Orientation::upMirrored;
    // Any orientation not named above, portrait among them, gives leftMirrored.
    default: return Orientation::leftMirrored;
  }
}

Orientation exifOrientationForCurrentDeviceOrientation() {
  return exifOrientationForDeviceOrientation(Services::current().deviceOrientation()->orientation());
}

void presentCameraAccessAlert() {
  auto main = Services::current().mainQueue();
  // Posted to the main queue, so callers on any thread may use it; the alert appears after the
  // caller returns.
  main->async([] {
    const auto openSettings = [] { platform::SettingsOpener::shared().open(platform::SettingsOpener::openSettingsURLString); };
    Utilities::showAlert({"Camera Access Needed",
                          "Please enable camera access in Settings.",
                          {{"Settings", Alert::Action::Style::defaultStyle, openSettings},
                           {"Cancel", Alert::Action::Style::cancel}}});
  });
}

void checkCameraAccess(const std::optional<std::string>& source, std::function<void(bool granted)> completion) {
  using platform::camera::AuthorizationStatus;
  // Logs only when a source was given; the source is copied in so the later asynchronous answer
  // can still log.
  const auto note = [source](void (*log)(std::string_view, std::string_view), std::string_view message) {
    if (source) log(message, *source);
  };
  auto authorization = Services::current().cameraAuthorization();
  switch (authorization->status()) {
    case AuthorizationStatus::notDetermined:
      note(logDebug, "Camera authorization not determined, requesting");
      // The answer may arrive on another thread; it is moved to the main queue before logging, the
      // alert and the completion.
      authorization->requestAccess([note, completion](bool granted) {
        Services::current().mainQueue()->async([note, completion, granted] {
          if (granted) {
            note(logDebug, "Camera access granted");
          } else {
            note(logWarning, "Camera access denied by user");
            presentCameraAccessAlert();
          }
          completion(granted);
        });
      });
      return;
    case AuthorizationStatus::restricted:
    case AuthorizationStatus::denied:
      note(logWarning, "Camera access previously denied");
      presentCameraAccessAlert();
      // Here the completion runs synchronously on the caller's thread while the alert is only
      // posted.
      completion(false);
      return;
    case AuthorizationStatus::authorized:
      note(logDebug, "Camera already authorized");
      completion(true);
      return;
  }
  // Reached only for a status outside the switch; treated as a refusal.
  note(logWarning, "Unknown camera authorization status");
  presentCameraAccessAlert();
  completion(false);
}

namespace {
const Color kHintOutline = Color::rgb(96 / 255.0, 99 / 255.0, 108 / 255.0);
constexpr double kTitle2Size = 22;
}  // namespace

void placeHintTextLayer(TextLayer& hint, const Rect& preview) {
  // position is the layer's centre given the 0.5 anchor: a 390 x 700 preview at the origin puts it
  // at (117, 350).
  hint.position = {preview.origin.x + 0.3 * preview.size.width, preview.origin.y + preview.size.height / 2};
}

void styleHintTextLayer(TextLayer& hint, const Rect& preview) {
  hint.bounds = {{0, 0}, {600, 200}};
  hint.anchorPoint = {0.5, 0.5};
  placeHintTextLayer(hint, preview);
  hint.zRotation = std::numbers::pi / 2;
  hint.alignment = TextLayer::Alignment::center;
  hint.font = Font::system(1.3 * kTitle2Size, FontWeight::bold);
  hint.foregroundColor = systemOrange();
  hint.shadow = LayerShadow{kHintOutline, 4, {0, 0}};
  // Emptied so the hint shows nothing until setHintText.
  hint.text.clear();
}

// Adds a stroke and a wider, fainter shadow than styleHintTextLayer; place and size stay as they
// are.
void setHintText(TextLayer& hint, const std::string& text) {
  hint.text = text;
  hint.foregroundColor = systemOrange();
  hint.strokeColor = kHintOutline.opacity(0.9);
  hint.strokeWidth = 4;
  hint.shadow = LayerShadow{kHintOutline.opacity(0.8), 10, {0, 0}};
}

std::optional<Image> renderFrame(const Image& frame) {
  auto bitmap = frame.renderedBitmap();
  // Absent for a missing bitmap or one with zero or negative width or height.
  if (!bitmap || bitmap->width() <= 0 || bitmap->height() <= 0) return std::nullopt;
  return Image(*bitmap, 1, Orientation::up);
}

namespace {
std::mutex factoryMutex;
AnalysisQueueFactory& factorySlot() {
  // Function-local static, built on first use; factoryMutex guards every read and replacement.
  static AnalysisQueueFactory factory;
  return factory;
}
}  // namespace

std::shared_ptr<platform::DispatchQueue> makeAnalysisQueue(const std::string& label) {
  {
    std::lock_guard lock(factoryMutex);
    // The factory is called with the mutex held, so it must not call makeAnalysisQueue or
    // setAnalysisQueueFactory.
    if (factorySlot()) return factorySlot()(label);
  }
  // With no factory installed (the default) each call makes a new serial queue on the services'
  // clock.
  return platform::SerialQueue::create(label, Services::current().clock());
}

void setAnalysisQueueFactory(AnalysisQueueFactory factory) {
  std::lock_guard lock(factoryMutex);
  factorySlot() = std::move(factory);
}

void startSessionIfIdle(CameraCaptureManager& engine, const std::string& source, const std::string& where) {
  // The running and configuring checks happen under the lock; the queued start runs after the lock
  // is released.
  std::lock_guard lock(CameraCaptureManager::sessionControlLock());
  auto session = engine.captureSession();
  if (session->isRunning()) {
    logDebug("Session already running in " + where + ".", source);
  } else if (engine.isConfiguringSession()) {
    logWarning("Attempted to start session in " + where + " while CameraCaptureManager reported configuring.", source);
  } else {
    logDebug("Session not running and not configuring, attempting to start.", source);
    Services::current().globalQueue()->async([session, source, where] {
      // Checked again because the session may have started between queuing and running.
      if (!session->isRunning()) {
        session->startRunning();
        logDebug("Started camera capture session from " + where, source);
      } else {
        logDebug("Session was already running when async start block executed.", source);
      }
    });
  }
}

}  // namespace documentpreview

// State lives on the heap and queued blocks hold it weakly, so a block running after this object
// is gone does nothing.
LatestFrameQueue::LatestFrameQueue(std::shared_ptr<platform::DispatchQueue> queue) : state_(std::make_shared<State>()) {
  state_->queue = std::move(queue);
}

void LatestFrameQueue::setAnalyse(Analyse analyse) {
  std::lock_guard lock(state_->mutex);
  state_->analyse = std::move(analyse);
}

void LatestFrameQueue::submit(Image frame) {
  {
    std::lock_guard lock(state_->mutex);
    // Each submit replaces the pending frame; if a block is already queued it takes this newer
    // one. Three submits before the queue runs leave one block that analyses only the third frame.
    state_->pending = std::move(frame);
    if (state_->drainQueued) return;
    state_->drainQueued = true;
  }
  std::weak_ptr<State> weak = state_;
  state_->queue->async([weak] {
    auto state = weak.lock();
    if (!state) return;
    std::optional<Image> next;
    Analyse analyse;
    {
      std::lock_guard lock(state->mutex);
      // Frame and analyser are taken and the flag cleared under the lock, then analysis runs
      // outside it, so submits during a long analysis only replace pending and queue one new
      // block.
      next.swap(state->pending);
      state->drainQueued = false;
      analyse = state->analyse;
    }
    // As a task: an exit waits for the analysis in hand, and no other starts.
    if (next && analyse) platform::Task::runHere([&] { analyse(*next); });
  });
}

size_t LatestFrameQueue::pendingCount() const {
  std::lock_guard lock(state_->mutex);
  // 1 while a frame waits for its block, 0 once the block has taken it, even while it is still
  // being analysed.
  return state_->pending ? 1 : 0;
}

}  // namespace Quellora
