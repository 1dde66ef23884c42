#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "capture/CameraCaptureManager.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"
#include "screens/document/CameraPreview.h"

namespace Quellora {

// The live preview on which one side of a state ID is captured: each frame the
// engine publishes is stored as that side's scan of PhotoID::shared() and
// validated on the analysis queue; the validator's text is the hint, and the
// first "Valid" sets isProcessingComplete and stops the camera.
struct DocumentReaderView {
  enum class DocumentSide { front, back };
  using ViewLayers = PreviewLayers;
  class Coordinator;

  platform::camera::Position cameraPosition = platform::camera::Position::back;
  platform::camera::DeviceType deviceType = platform::camera::DeviceType::builtInWideAngleCamera;
  double zoomLevel = 2.0;
  platform::ui::Binding<std::string> instructionText;
  platform::ui::Binding<bool> isProcessingComplete;
  DocumentSide documentSide = DocumentSide::front;

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

// Kept by the screen tree for the preview's life: it owns the one camera engine
// of the preview (made with the first value, stopped at dismantle), the frame
// subscription and the analysis queue.
class DocumentReaderView::Coordinator final : public std::enable_shared_from_this<Coordinator> {
 public:
  static constexpr const char* kSource = "DocumentReaderView";
  static constexpr const char* kQueueLabel = "com.quellora.imageProcessingQueue";

  static std::shared_ptr<Coordinator> create(DocumentReaderView parent);
  ~Coordinator();

  // The latest view value (main queue only: its bindings).
  DocumentReaderView parent;

  const std::shared_ptr<CameraCaptureManager>& engine() const { return engine_; }
  // Frames waiting for analysis (never more than one).
  size_t pendingFrames() const { return frames_.pendingCount(); }
  const std::shared_ptr<platform::DispatchQueue>& analysisQueue() const { return frames_.queue(); }

  // The representable's steps (main queue).
  std::shared_ptr<platform::ui::HostedView> makeUIViewController(std::shared_ptr<ViewLayers> layers,
                                                                 platform::ui::Binding<bool> hasValidScan,
                                                                 platform::ui::Binding<bool> isCameraSetupComplete);
  void updateUIViewController(bool isCameraSetupComplete);
  void dismantle();

 private:
  explicit Coordinator(DocumentReaderView parent);
  void addLayers();
  // The preview and the hint in the view's bounds now.
  void layOutLayers() const;
  void layOutPreview() const;
  void analyzeFrame(const platform::imaging::Image& image, bool isRunning);
  void handleResult(const std::string& result);

  const DocumentSide documentSide_;  // read on the analysis queue
  std::shared_ptr<CameraCaptureManager> engine_;
  LatestFrameQueue frames_;
  Subscription subscription_;
  std::shared_ptr<ViewLayers> layers_;
  std::shared_ptr<PreviewControllerView> controller_;
  platform::ui::Binding<bool> hasValidScan_;
  platform::ui::Binding<bool> isCameraSetupComplete_;
  // Set on the analysis queue by the frame that validated (or at dismantle): no later frame is stored.
  std::atomic<bool> scanAccepted_{false};
};

}  // namespace Quellora
