/*
 * Builds the document capture preview as a representable whose coordinator owns one camera engine
 * and drives it from the permission check to an accepted scan. makeUIViewController keeps the
 * screen's layers and bindings, queues the layer set-up on the main queue and checks camera
 * access, after which the engine's session is set up once; updateUIViewController lays the preview
 * out again and, once set-up is complete and no scan was accepted, starts the session. Each frame
 * passes through LatestFrameQueue to analyzeFrame on the analysis queue, which validates it as the
 * side's scan of PhotoID::shared(); handleResult then updates the hint and bindings on the main
 * queue.
 */
#include "screens/document/DocumentReaderView.h"

#include <cassert>

#include "capture/ScannedImage.h"
#include "documents/PhotoID.h"
#include "platform/Services.h"
#include "platform/camera/CaptureSession.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/Ctx.h"
#include "quellora/LogManager.h"

namespace Quellora {
using namespace platform::ui;
using platform::Services;
using platform::imaging::Image;
namespace preview = documentpreview;

namespace {
// Aliasing constructor with an empty owner: the pointer refers to the PhotoID singleton without
// owning or ever deleting it.
std::shared_ptr<Document> sharedPhotoID() { return std::shared_ptr<Document>(std::shared_ptr<Document>(), &PhotoID::shared()); }

// Full width, 0.875 of the height, centred vertically.
Rect previewFrame(const Rect& bounds) {
  // Bounds of 390 x 800 give a 390 x 700 frame at (0, 50).
  const double width = bounds.size.width, height = bounds.size.height * 0.875;
  return {{(bounds.size.width - width) / 2, (bounds.size.height - height) / 2}, {width, height}};
}
}  // namespace

View DocumentReaderView::body(Ctx& ctx) const {
  // Kept across body calls under these keys, so the layers and flags survive re-renders; isSetUp
  // is read now and passed by value to update.
  auto layers = ctx.stateObject<ViewLayers>("viewLayers", [] { return std::make_shared<ViewLayers>(); });
  auto hasValidScan = ctx.state<bool>("hasValidScan", false).binding();
  auto setupComplete = ctx.state<bool>("isCameraSetupComplete", false);
  const bool isSetUp = setupComplete.get();
  auto setupBinding = setupComplete.binding();
  // Copied so the closures keep this value after body returns.
  const DocumentReaderView value = *this;
  return Representable({
      .makeCoordinator = [value]() -> std::shared_ptr<void> { return Coordinator::create(value); },
      .make = [layers, hasValidScan, setupBinding](const RepresentableContext& context) -> std::shared_ptr<HostedView> {
        auto coordinator = std::static_pointer_cast<Coordinator>(context.coordinator);
        return coordinator->makeUIViewController(layers, hasValidScan, setupBinding);
      },
      .update = [value, isSetUp](HostedView&, const RepresentableContext& context) {
        auto coordinator = std::static_pointer_cast<Coordinator>(context.coordinator);
        coordinator->parent = value;  // the screen's bindings; the engine stays the coordinator's
        coordinator->updateUIViewController(isSetUp);
      },
      .dismantle = [](HostedView&, const std::shared_ptr<void>& coordinator) {
        std::static_pointer_cast<Coordinator>(coordinator)->dismantle();
      },
  });
}

std::shared_ptr<DocumentReaderView::Coordinator> DocumentReaderView::Coordinator::create(DocumentReaderView parent) {
  // Plain new because the constructor is private.
  std::shared_ptr<Coordinator> coordinator(new Coordinator(std::move(parent)));
  std::weak_ptr<Coordinator> weak = coordinator;
  // Only a weak pointer is held, so queued analysis does not keep the coordinator alive.
  coordinator->frames_.setAnalyse([weak](const Image& frame) {
    auto self = weak.lock();
    if (!self) return;
    if (auto rendered = preview::renderFrame(frame)) {
      // Whether the session runs is sampled here, on the analysis queue, so frames arriving after
      // it stopped are dropped.
      self->analyzeFrame(*rendered, self->engine_->captureSession()->isRunning());
    }
    // The coordinator (and its engine, session and queues) is let go on the main queue only.
    Services::current().mainQueue()->async([self = std::move(self)] {});
  });
  // Empty frames are skipped before anything is submitted.
  coordinator->subscription_ = coordinator->engine_->currentFrame.subscribe([weak](const std::optional<Image>& frame) {
    if (!frame || frame->isEmpty()) return;
    if (auto self = weak.lock()) self->frames_.submit(*frame);
  });
  return coordinator;
}

// The side and the engine's position, device and zoom come from the first value only; later parent
// updates change neither.
DocumentReaderView::Coordinator::Coordinator(DocumentReaderView value)
    : parent(std::move(value)),
      documentSide_(parent.documentSide),
      engine_(CameraCaptureManager::create(parent.cameraPosition, parent.deviceType, parent.zoomLevel)),
      frames_(preview::makeAnalysisQueue(kQueueLabel)) {}

DocumentReaderView::Coordinator::~Coordinator() { subscription_.cancel(); }

std::shared_ptr<HostedView> DocumentReaderView::Coordinator::makeUIViewController(std::shared_ptr<ViewLayers> layers,
                                                                                 Binding<bool> hasValidScan,
                                                                                 Binding<bool> isCameraSetupComplete) {
  logDebug("DocumentReaderView makeUIViewController", kSource);
  layers_ = std::move(layers);
  hasValidScan_ = std::move(hasValidScan);
  isCameraSetupComplete_ = std::move(isCameraSetupComplete);
  controller_ = std::make_shared<PreviewControllerView>();
  // weak_from_this needs a shared_ptr owner, which create provides.
  controller_->coordinator = weak_from_this();
  std::weak_ptr<Coordinator> weak = weak_from_this();
  controller_->layout = [weak] {
    if (auto self = weak.lock()) self->layOutLayers();
  };
  // Layers are added on a later main-queue pass, after this call has returned the controller.
  Services::current().mainQueue()->async([weak] {
    if (auto self = weak.lock()) self->addLayers();
  });
  engine_->setActiveDocument(sharedPhotoID());
  preview::checkCameraAccess(kSource, [weak](bool granted) {
    auto self = weak.lock();
    if (!self) return;
    if (!granted) {
      logWarning("Camera access denied, setup not called.", kSource);
      return;
    }
    logDebug("Camera access granted, calling setupCaptureSession.", kSource);
    // Guards against a second set-up when set-up already finished or the engine is still
    // configuring.
    if (self->isCameraSetupComplete_.get() || self->engine_->isConfiguringSession()) return;
    // This set-up passes the wide-angle camera at 1.0; the parent's deviceType and zoomLevel were
    // used only when the engine was made.
    self->engine_->setupCaptureSession(platform::camera::DeviceType::builtInWideAngleCamera, 1.0, [weak] {
      auto me = weak.lock();
      if (!me) return;
      // Once the binding is true, a later updateUIViewController can start the session.
      me->isCameraSetupComplete_.set(true);
      logDebug("DocumentReaderView received camera setup completion. isCameraSetupComplete = true", kSource);
    });
  });
  return controller_;
}

void DocumentReaderView::Coordinator::addLayers() {
  // The camera layer asks controller_ to redraw on each frame and replaces the placeholder
  // previewLayer.
  auto previewLayer = std::make_shared<CameraPreviewLayer>(engine_, controller_);
  layers_->previewLayer.set(previewLayer);
  auto& root = *controller_->layer;
  root.addSublayer(previewLayer);
  // Styled against an empty rect; layOutLayers then places it in the real preview frame.
  preview::styleHintTextLayer(*layers_->hintTextLayer, {});
  root.addSublayer(layers_->hintTextLayer);
  layOutLayers();
}

void DocumentReaderView::Coordinator::layOutLayers() const {
  auto camera = std::dynamic_pointer_cast<CameraPreviewLayer>(layers_->previewLayer.value());
  // Nothing to do until addLayers has installed the camera layer.
  if (!camera) return;
  const Rect frame = previewFrame(controller_->bounds());
  camera->setFrame(frame);
  camera->picture()->setFrame({{0, 0}, frame.size});
  preview::placeHintTextLayer(*layers_->hintTextLayer, frame);
}

void DocumentReaderView::Coordinator::layOutPreview() const {
  if (!controller_ || !layers_) return;
  const Rect bounds = controller_->bounds();
  // Skipped while both width and height are zero.
  if (bounds.size.width == 0 && bounds.size.height == 0) return;
  auto previewLayer = layers_->previewLayer.value();
  const Rect frame = previewFrame(bounds);
  previewLayer->setFrame(frame);
  if (auto camera = std::dynamic_pointer_cast<CameraPreviewLayer>(previewLayer)) camera->picture()->setFrame({{0, 0}, frame.size});
  logDebug("Updated preview layer frame: " + describe(frame), kSource);
}

void DocumentReaderView::Coordinator::updateUIViewController(bool isCameraSetupComplete) {
  logDebug(std::string("DocumentReaderView updateUIViewController. isCameraSetupComplete: ") +
               (isCameraSetupComplete ? "true" : "false"),
           kSource);
  std::weak_ptr<Coordinator> weak = weak_from_this();
  // Layout is deferred to the main queue, after this update pass.
  Services::current().mainQueue()->async([weak] {
    if (auto self = weak.lock()) self->layOutPreview();
  });
  if (!isCameraSetupComplete) {
    logDebug("Camera setup not yet complete in updateUIViewController, deferring startRunning.", kSource);
    return;
  }
  // The one engine of the preview stays stopped once a frame has validated.
  if (scanAccepted_) return;
  preview::startSessionIfIdle(*engine_, kSource, "updateUIViewController");
}

void DocumentReaderView::Coordinator::dismantle() {
  platform::print("Cleaning up camera session");
  scanAccepted_ = true;  // blocks still queued drop their frames
  subscription_.cancel();
  // Stops the session synchronously here on the main queue.
  engine_->captureSession()->stopRunning();
}

void DocumentReaderView::Coordinator::analyzeFrame(const Image& image, bool isRunning) {
  assert(!Services::current().mainQueue()->isCurrent());
  // Frames queued before the valid one, or before dismantle, are dropped here.
  if (!isRunning || scanAccepted_) return;
  logDebug("[DocumentReaderView] Analyzing new frame", kSource);
  auto scan = std::make_shared<ScannedImage>();
  scan->setCapturedImage(image);
  scan->setExitOrientation(preview::exifOrientationForCurrentDeviceOrientation());
  PhotoID& photoID = PhotoID::shared();
  std::string result;
  if (documentSide_ == DocumentSide::front) {
    logInfo("[DocumentReaderView] Processing front scan", kSource);
    photoID.setFrontScan(scan);
    result = photoID.frontValidate();
  } else {
    logInfo("[DocumentReaderView] Processing back scan", kSource);
    photoID.setBackScan(scan);
    result = photoID.backValidate();
  }
  logInfo("[DocumentReaderView] Validation result: " + result, kSource);
  // Only the exact text "Valid" accepts; setting the flag here stops the next queued frame at the
  // check above even before handleResult runs.
  if (result == "Valid") scanAccepted_ = true;
  std::weak_ptr<Coordinator> weak = weak_from_this();
  Services::current().mainQueue()->async([weak, result] {
    if (auto self = weak.lock()) self->handleResult(result);
  });
}

void DocumentReaderView::Coordinator::handleResult(const std::string& result) {
  // Every result, valid or not, becomes the hint text.
  if (layers_) preview::setHintText(*layers_->hintTextLayer, result);
  if (result != "Valid") return;
  hasValidScan_.set(true);
  parent.isProcessingComplete.set(true);
  engine_->markScanComplete();
}

}  // namespace Quellora
