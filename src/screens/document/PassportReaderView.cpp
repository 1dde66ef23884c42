/*
 * Runs the live capture of the passport data page. body wraps a Coordinator in a representable
 * view: the Coordinator builds the preview controller and its layers, asks for camera access and
 * sets the capture session up once. Camera frames come through the engine's subscription and are
 * queued on the analysis queue, then validated off the main queue on a throwaway Passport record.
 * Failed results become the hint text; the first valid one stops the session synchronously on the
 * main queue, is copied into Passport::shared() and sets isProcessingComplete. The shared
 * PassportScanState flag and dismantled_ make frames still queued after success or teardown return
 * early.
 */
#include "screens/document/PassportReaderView.h"

#include <cassert>
#include <cstdio>

#include "capture/ScannedImage.h"
#include "documents/Passport.h"
#include "platform/Services.h"
#include "platform/Task.h"
#include "platform/camera/CaptureSession.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/imaging/PixelStore.h"
#include "platform/ui/Ctx.h"
#include "quellora/LogManager.h"

namespace Quellora {
using namespace platform::ui;
using platform::Services;
using platform::imaging::Image;
namespace preview = documentpreview;

namespace {
// This uses the aliasing constructor with an empty owner, so the pointer refers to the singleton
// but owns nothing and never deletes it.
std::shared_ptr<Document> sharedPassport() { return std::shared_ptr<Document>(std::shared_ptr<Document>(), &Passport::shared()); }

// A size as the platform prints one: "(1000.0, 700.0)".
std::string printed(const platform::CGSize& size) {
  char text[64];
  std::snprintf(text, sizeof text, "(%.1f, %.1f)", size.width, size.height);
  return text;
}
}  // namespace

View PassportReaderView::body(Ctx& ctx) const {
  // The layers object is kept across redraws under the key "viewLayers", so every make and layout
  // call sees the same layers.
  auto layers = ctx.stateObject<ViewLayers>("viewLayers", [] { return std::make_shared<ViewLayers>(); });
  auto hasValidScan = ctx.state<bool>("hasValidScan", false).binding();
  auto setupComplete = ctx.state<bool>("isCameraSetupComplete", false);
  const bool isSetUp = setupComplete.get();
  auto setupBinding = setupComplete.binding();
  // The copy taken here is captured by the closures below, and each update hands the latest copy
  // to the coordinator.
  const PassportReaderView value = *this;
  // An unset isProcessingComplete getter counts as not complete.
  const bool complete = isProcessingComplete.get ? isProcessingComplete.get() : false;
  return Representable({
      .makeCoordinator = [value]() -> std::shared_ptr<void> { return Coordinator::create(value); },
      .make = [layers, hasValidScan, setupBinding](const RepresentableContext& context) -> std::shared_ptr<HostedView> {
        return std::static_pointer_cast<Coordinator>(context.coordinator)->makeUIViewController(layers, hasValidScan, setupBinding);
      },
      .update = [value, isSetUp, complete](HostedView&, const RepresentableContext& context) {
        auto coordinator = std::static_pointer_cast<Coordinator>(context.coordinator);
        // The bindings are refreshed on every update so that acceptScan and updateHintText write
        // through the current view value.
        coordinator->parent = value;
        coordinator->updateUIViewController(isSetUp, complete);
      },
      .dismantle = [](HostedView&, const std::shared_ptr<void>& coordinator) {
        std::static_pointer_cast<Coordinator>(coordinator)->dismantle();
      },
  });
}

Image PassportReaderView::deepCopyImage(const Image& image) {
  const auto bitmap = image.renderedBitmap();
  // A picture with no rendered bitmap is returned as is, so no pixels are copied.
  if (!bitmap) return image;
  // The pixel matrix is cloned into a new bitmap and the scale and orientation are kept, so the
  // stored scan shares no pixel storage with the camera frame.
  return Image(platform::imaging::makeBitmap(platform::imaging::matOf(*bitmap).clone()), image.scale(), image.orientation());
}

std::shared_ptr<PassportReaderView::Coordinator> PassportReaderView::Coordinator::create(PassportReaderView parent) {
  std::shared_ptr<Coordinator> coordinator(new Coordinator(std::move(parent)));
  std::weak_ptr<Coordinator> weak = coordinator;
  // The analysis callback holds only a weak pointer, so queued work never keeps a dismantled
  // coordinator alive by itself.
  coordinator->frames_.setAnalyse([weak](const Image& frame) {
    auto self = weak.lock();
    if (!self) return;
    // The frame is rendered first; when that yields nothing, the frame is logged and skipped, and
    // nothing else happens.
    if (auto rendered = preview::renderFrame(frame)) {
      assert(!Services::current().mainQueue()->isCurrent());
      self->analyzeFrame(*rendered);
    } else {
      logWarning("Failed to create CGImage from CIImage", kSource);
    }
    // The coordinator (and its engine, session and queues) is let go on the main queue only.
    Services::current().mainQueue()->async([self = std::move(self)] {});
  });
  // Empty frame values are dropped. Each present frame is submitted to the analysis queue while
  // the coordinator still lives.
  coordinator->subscription_ = coordinator->engine_->currentFrame.subscribe([weak](const std::optional<Image>& frame) {
    if (!frame) return;
    if (auto self = weak.lock()) self->frames_.submit(*frame);
  });
  return coordinator;
}

// parent is declared before scanState_ and engine_, so it is already initialised when they read
// its scan state and camera fields.
PassportReaderView::Coordinator::Coordinator(PassportReaderView value)
    : parent(std::move(value)),
      scanState_(parent.scanState),
      engine_(CameraCaptureManager::create(parent.cameraPosition, parent.deviceType, parent.zoomLevel)),
      frames_(preview::makeAnalysisQueue(kQueueLabel)) {}

// Cancelling here stops the engine from calling into a coordinator that is being destroyed, even
// when dismantle never ran.
PassportReaderView::Coordinator::~Coordinator() { subscription_.cancel(); }

std::shared_ptr<HostedView> PassportReaderView::Coordinator::makeUIViewController(std::shared_ptr<ViewLayers> layers,
                                                                                Binding<bool> hasValidScan,
                                                                                Binding<bool> isCameraSetupComplete) {
  logDebug("PassportReaderView makeUIViewController", kSource);
  layers_ = std::move(layers);
  hasValidScan_ = std::move(hasValidScan);
  isCameraSetupComplete_ = std::move(isCameraSetupComplete);
  controller_ = std::make_shared<PreviewControllerView>();
  // The controller gets a weak link back, so the controller and the coordinator do not own each
  // other.
  controller_->coordinator = weak_from_this();
  std::weak_ptr<Coordinator> weak = weak_from_this();
  // Layout is delegated to layOutLayers, which lays nothing out until addLayers has set the
  // preview layer.
  controller_->layout = [weak] {
    if (auto self = weak.lock()) self->layOutLayers();
  };
  // The layers are added on a later pass of the main queue, after this controller has been
  // returned to the host.
  Services::current().mainQueue()->async([weak] {
    if (auto self = weak.lock()) self->addLayers();
  });
  // The engine is given the shared passport (not owned, see sharedPassport) as the active document
  // before any session is set up.
  engine_->setActiveDocument(sharedPassport());
  preview::checkCameraAccess(kSource, [weak](bool granted) {
    auto self = weak.lock();
    if (!self) return;
    if (!granted) {
      logWarning("Camera access denied, setup not called.", kSource);
      return;
    }
    logDebug("Camera access granted, calling setupCaptureSession.", kSource);
    // This guard keeps a repeated access callback from starting a second setup while one is done
    // or still configuring.
    if (self->isCameraSetupComplete_.get() || self->engine_->isConfiguringSession()) return;
    // The session is set up with the wide-angle camera at factor 1.0; its completion sets the
    // setup binding, which lets updateUIViewController start the session.
    self->engine_->setupCaptureSession(platform::camera::DeviceType::builtInWideAngleCamera, 1.0, [weak] {
      auto me = weak.lock();
      if (!me) return;
      me->isCameraSetupComplete_.set(true);
      logDebug("PassportReaderView received camera setup completion. isCameraSetupComplete = true", kSource);
    });
  });
  return controller_;
}

void PassportReaderView::Coordinator::addLayers() {
  // The preview layer is stored in the shared layers before it is inserted, so layOutLayers can
  // find it.
  auto previewLayer = std::make_shared<CameraPreviewLayer>(engine_, controller_);
  layers_->previewLayer.set(previewLayer);
  auto& root = *controller_->layer;
  root.addSublayer(previewLayer);
  root.addSublayer(layers_->mrzGuideLayer);
  preview::styleHintTextLayer(*layers_->hintTextLayer, {});
  root.addSublayer(layers_->hintTextLayer);
  layOutLayers();
}

void PassportReaderView::Coordinator::layOutLayers() const {
  // Before addLayers has run there is no preview layer, and layout is skipped.
  auto previewLayer = std::dynamic_pointer_cast<CameraPreviewLayer>(layers_->previewLayer.value());
  if (!previewLayer) return;
  const Size bounds = controller_->bounds().size;
  // The preview fills 90% of the width and 87.5% of the height, centred. For bounds of 400×800: w
  // = 360, h = 700, x = 20, y = 50.
  const double w = 0.9 * bounds.width, h = 0.875 * bounds.height;
  const double x = (bounds.width - w) / 2, y = (bounds.height - h) / 2;
  previewLayer->setFrame({{x, y}, {w, h}});
  previewLayer->picture()->setFrame({{0, 0}, {w, h}});
  const double gw = 0.2 * w, gh = 0.72 * h;
  // With the numbers above: gw = 72 and gh = 504, so the guide's origin is (20 + 75.6 − 36, 37.5 +
  // 700 − 504 − 70) = (59.6, 163.5). The guide is a tall strip near the preview's left side.
  layers_->mrzGuideLayer->setFrame({{x + 0.21 * w - gw / 2, 0.75 * y + h - gh - 0.1 * h}, {gw, gh}});
  preview::placeHintTextLayer(*layers_->hintTextLayer, {{x, y}, {w, h}});
}

void PassportReaderView::Coordinator::updateUIViewController(bool isCameraSetupComplete, bool isProcessingComplete) {
  logDebug(std::string("PassportReaderView updateUIViewController. isCameraSetupComplete: ") +
               (isCameraSetupComplete ? "true" : "false"),
           kSource);
  // The session runs only once setup has finished and no valid scan has completed processing;
  // otherwise the start is deferred to a later update.
  if (!isCameraSetupComplete || isProcessingComplete) {
    logDebug("Camera setup not complete OR processing is complete in updateUIViewController, deferring startRunning.",
             kSource);
    return;
  }
  preview::startSessionIfIdle(*engine_, kSource, "updateUIViewController");
}

void PassportReaderView::Coordinator::dismantle() {
  logDebug("Cleaning up passport camera session", kSource);
  dismantled_ = true;  // queued blocks drop their frames instead of waiting for the main queue
  // The session is stopped and the subscription is cancelled, so no new frames reach the analysis
  // queue.
  engine_->captureSession()->stopRunning();
  subscription_.cancel();
}

void PassportReaderView::Coordinator::analyzeFrame(const Image& frame) {
  assert(!Services::current().mainQueue()->isCurrent());
  auto& state = *scanState_;
  {
    // The flag is read under the scan state's lock, because the main queue and other copies of the
    // view share it.
    std::lock_guard lock(state.lock);
    if (state.isProcessingValid || dismantled_) return;
  }
  const auto size = frame.size();
  // Both sides must be strictly larger: 1920×1080 passes, while 1000×700 or 1280×700 is rejected.
  if (!(size.width > 1000.0 && size.height > 700.0)) {
    logDebug("Frame quality insufficient: " + printed(size), kSource);
    return;
  }
  logDebug("Analyzing new frame", kSource);
  const Image copy = PassportReaderView::deepCopyImage(frame);
  auto scan = std::make_shared<ScannedImage>();
  scan->setCapturedImage(copy);
  scan->setExitOrientation(preview::exifOrientationForCurrentDeviceOrientation());
  // Each frame is validated on a new Passport record of its own, so failed attempts never touch
  // Passport::shared().
  auto record = std::make_shared<Passport>("Passport");
  record->setPassportScan(scan);
  // The validator's string is both the verdict and the hint; only "Valid" counts as success.
  const std::string result = record->passportValidateForNFCScan();
  logInfo("Validation result: " + result, kSource);
  std::weak_ptr<Coordinator> weak = weak_from_this();
  auto main = Services::current().mainQueue();
  // A failed result only updates the hint text, asynchronously on the main queue, and the camera
  // keeps running.
  if (result != "Valid") {
    main->async([weak, result] {
      if (auto self = weak.lock()) self->updateHintText(result);
    });
    return;
  }
  {
    // Setting the flag makes every later frame return at the first check of analyzeFrame.
    std::lock_guard lock(state.lock);
    state.isProcessingValid = true;
  }
  // The main queue may be tearing the preview down, or run no more once the process
  // exits (the analysis is then a cancelled task): never wait for it then.
  if (dismantled_ || platform::Task::currentIsCancelled()) return;
  // sync blocks this analysis thread until the main queue has stopped the session, so no further
  // frames are captured before the scan is handed over.
  main->sync([this] {
    auto session = engine_->captureSession();
    if (session->isRunning()) {
      session->stopRunning();
      logDebug("Camera stopped immediately after validation", kSource);
    }
  });
  // The scan, record, result and copy are captured by value, so they outlive this call until
  // acceptScan runs on the main queue.
  main->async([weak, scan, record, result, copy] {
    if (auto self = weak.lock()) self->acceptScan(scan, record, result, copy);
  });
}

void PassportReaderView::Coordinator::acceptScan(std::shared_ptr<ScannedImage> scan, std::shared_ptr<Passport> record,
                                                 const std::string& result, const Image& copy) {
  // Once the hasValidScan binding is set, any later valid scan is ignored, so Passport::shared()
  // receives only the first one.
  if (hasValidScan_.get()) return;
  logInfo("Valid passport detected", kSource);
  hasValidScan_.set(true);
  Passport& passport = Passport::shared();
  passport.setPassportScan(std::move(scan));
  // Only the MRZ data are taken from the temporary record; the record itself is then released.
  passport.setPassportMRZData(record->passportMRZData());
  // Chip data of an earlier read belong to another page scan.
  passport.setPassportRFIDData(nullptr);
  updateHintText(result);
  // Setting this flag stops updateUIViewController from restarting the session, and the parent
  // screen reacts to the change.
  parent.isProcessingComplete.set(true);
  logInfo("Scan complete - image size: " + printed(copy.size()), kSource);
}

void PassportReaderView::Coordinator::updateHintText(const std::string& text) {
  // Before makeUIViewController has run, layers_ is null, so only the binding, if set, receives
  // the text.
  if (layers_) preview::setHintText(*layers_->hintTextLayer, text);
  if (parent.hintText.set) parent.hintText.set(text);
}

}  // namespace Quellora
