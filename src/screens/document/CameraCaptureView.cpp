/*
 * Hosts the camera preview and draws outlines around detected objects. body keeps a ViewLayers
 * object in view state and hands it to a Coordinator, which owns the capture engine, builds the
 * preview controller, and on a later main-queue turn adds the preview layer and an overlay layer.
 * Detections from objectObservationsSubject are moved to the main queue and redrawn as orange
 * rectangles in the overlay, and host user defaults decide whether the overlay and document
 * outlines are shown.
 */
#include "screens/document/CameraCaptureView.h"

#include "capture/CaptureSubjects.h"
#include "platform/Services.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/HostedView.h"
#include "screens/document/CameraPreview.h"

namespace Quellora {
using namespace platform::ui;
using platform::Services;

namespace {
struct OutlineFactors {
  double x, y, width, height;
};

// Scale factors per object kind for the outline's position and size; any other kind keeps the box
// unchanged.
OutlineFactors factorsFor(const std::string& kind) {
  if (kind == "Face") return {0.7, 0.9, 1.7, 1.4};
  if (kind == "Document") return {0.9, 1.5, 0.995, 0.85};
  if (kind == "Barcode") return {0.95, 1.15, 0.9, 0.8};
  return {1, 1, 1, 1};
}

bool hostDefault(const std::string& key) { return Services::current().userDefaults()->boolValue(key); }
}  // namespace

// Both layers start as empty placeholders, so the values exist before addLayers replaces them.
CameraCaptureView::ViewLayers::ViewLayers()
    : overlayLayer(std::make_shared<Layer>(), *this), previewLayer(std::make_shared<Layer>(), *this) {}

// Maps a fractional box to layer points and flips y; for example, a Document box with origin (0.2,
// 0.1) and size (0.5, 0.4) in 400 x 800 gives origin (72, 600) and size (199, 272).
Rect CameraCaptureView::outlineRect(const std::string& kind, const platform::CGRect& box, const Size& size) {
  const OutlineFactors f = factorsFor(kind);
  return {{box.origin.x * size.width * f.x, (1 - box.origin.y - box.size.height) * size.height * f.y},
          {box.size.width * size.width * f.width, box.size.height * size.height * f.height}};
}

View CameraCaptureView::body(Ctx& ctx) const {
  // Kept in view state so the same layers last across rebuilds; the coordinator is made from a
  // copy of this view.
  auto layers = ctx.stateObject<ViewLayers>("viewLayers", [] { return std::make_shared<ViewLayers>(); });
  const CameraCaptureView value = *this;
  return Representable({
      .makeCoordinator = [value]() -> std::shared_ptr<void> { return Coordinator::create(value); },
      .make = [layers](const RepresentableContext& context) -> std::shared_ptr<HostedView> {
        return std::static_pointer_cast<Coordinator>(context.coordinator)->makeUIViewController(layers);
      },
      .update = {},
      .dismantle = {},
  });
}

std::shared_ptr<CameraCaptureView::Coordinator> CameraCaptureView::Coordinator::create(CameraCaptureView parent) {
  std::shared_ptr<Coordinator> coordinator(new Coordinator(std::move(parent)));
  std::weak_ptr<Coordinator> weak = coordinator;
  // The subscription holds the coordinator weakly, sends each batch to the main queue, and lasts
  // as long as detections_.
  coordinator->detections_ = objectObservationsSubject().subscribe([weak](const std::vector<DetectedObject>& objects) {
    Services::current().mainQueue()->async([weak, objects] {
      if (auto self = weak.lock()) self->updateOverlay(objects);
    });
  });
  return coordinator;
}

CameraCaptureView::Coordinator::Coordinator(CameraCaptureView value)
    : parent(std::move(value)), engine_(CameraCaptureManager::create(parent.cameraPosition, parent.deviceType, parent.zoomLevel)) {}

std::shared_ptr<HostedView> CameraCaptureView::Coordinator::makeUIViewController(std::shared_ptr<ViewLayers> layers) {
  layers_ = std::move(layers);
  auto controller = std::make_shared<PreviewControllerView>();
  controller->coordinator = weak_from_this();
  controller_ = controller;
  std::weak_ptr<Coordinator> weak = weak_from_this();
  // The layers are added on a later main turn, after the controller has been returned to the host.
  Services::current().mainQueue()->async([weak] {
    if (auto self = weak.lock()) self->addLayers();
  });
  documentpreview::checkCameraAccess(std::nullopt, [](bool) {});  // the view logs nothing
  return controller_;
}

void CameraCaptureView::Coordinator::addLayers() {
  auto preview = std::make_shared<CameraPreviewLayer>(engine_, controller_);
  layers_->previewLayer.set(preview);
  controller_->layer->addSublayer(preview);
  const Rect bounds = controller_->layer->bounds;
  // The preview takes the full width and 87.5% of the height, centred: 400 x 800 bounds give a
  // 700-high frame at y 50.
  const double height = bounds.size.height * 0.875;
  preview->setFrame({{0, (bounds.size.height - height) / 2}, {bounds.size.width, height}});
  preview->picture()->setFrame({{0, 0}, preview->bounds.size});
  auto overlay = std::make_shared<Layer>();
  overlay->name = "overlayLayer";
  overlay->bounds = {{0, 0}, preview->bounds.size};
  overlay->anchorPoint = {0.5, 0.5};
  overlay->position = {preview->bounds.size.width / 2, preview->bounds.size.height / 2};
  layers_->overlayLayer.set(overlay);
  // The overlay is stored either way but attached only when displayTargetObjectOutline is on;
  // otherwise outlines go into a detached layer.
  if (hostDefault("displayTargetObjectOutline")) preview->addSublayer(overlay);
}

void CameraCaptureView::Coordinator::updateOverlay(std::vector<DetectedObject> objects) {
  std::weak_ptr<Coordinator> weak = weak_from_this();
  // Redraws on a further main turn, and each batch replaces every earlier outline.
  Services::current().mainQueue()->async([weak, objects = std::move(objects)] {
    auto self = weak.lock();
    // Drops batches that arrive before makeUIViewController has stored the layers.
    if (!self || !self->layers_) return;
    auto overlay = self->layers_->overlayLayer.value();
    auto preview = self->layers_->previewLayer.value();
    overlay->removeAllSublayers();
    for (const auto& object : objects) {
      auto shape = std::make_shared<ShapeLayer>();
      shape->lineWidth = 4;
      shape->fillColor = Color::clear();
      shape->strokeColor = documentpreview::systemOrange();
      shape->path.addRect(outlineRect(object.type, object.boundingBox(), preview->bounds.size));
      // Document outlines are built but dropped unless the displayDocumentOutline host default is
      // on.
      if (object.type == "Document" && !hostDefault("displayDocumentOutline")) continue;
      overlay->addSublayer(shape);
    }
  });
}

}  // namespace Quellora
