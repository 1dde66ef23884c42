#pragma once

#include <memory>
#include <vector>

#include "capture/CameraCaptureManager.h"
#include "capture/DetectedObject.h"
#include "quellora/platform/foundation/ObservableObject.h"
#include "quellora/platform/foundation/Published.h"
#include "platform/ui/HostedView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"
#include "quellora/Subscription.h"

namespace Quellora {

// A camera picture with an orange outline over each object sent on the process-wide
// objectObservationsSubject. It checks no frame and never sets up or starts its
// engine's session: its owner does, if it wants a picture. The host's defaults
// "displayTargetObjectOutline" (read at layer set-up) and "displayDocumentOutline"
// (read for each document) decide what is drawn.
struct CameraCaptureView {
  class ViewLayers final : public platform::ObservableObject {
   public:
    ViewLayers();
    platform::Published<std::shared_ptr<platform::ui::Layer>> overlayLayer;
    platform::Published<std::shared_ptr<platform::ui::Layer>> previewLayer;
  };
  class Coordinator;

  platform::camera::Position cameraPosition = platform::camera::Position::back;
  platform::camera::DeviceType deviceType = platform::camera::DeviceType::builtInWideAngleCamera;
  double zoomLevel = 2.5;

  platform::ui::View body(platform::ui::Ctx& ctx) const;

  // The outline of a detection in a preview of `size` points, origin at the upper left,
  // scaled by its kind's factors.
  static platform::ui::Rect outlineRect(const std::string& kind, const platform::CGRect& box, const platform::ui::Size& size);
};

class CameraCaptureView::Coordinator final : public std::enable_shared_from_this<Coordinator> {
 public:
  static std::shared_ptr<Coordinator> create(CameraCaptureView parent);

  CameraCaptureView parent;
  const std::shared_ptr<CameraCaptureManager>& engine() const { return engine_; }

  std::shared_ptr<platform::ui::HostedView> makeUIViewController(std::shared_ptr<ViewLayers> layers);
  // Replaces the outlines (on the main queue, never within the caller's call).
  void updateOverlay(std::vector<DetectedObject> objects);

 private:
  explicit Coordinator(CameraCaptureView parent);
  void addLayers();

  std::shared_ptr<CameraCaptureManager> engine_;
  std::shared_ptr<ViewLayers> layers_;
  std::shared_ptr<platform::ui::HostedView> controller_;
  Subscription detections_;
};

}  // namespace Quellora
