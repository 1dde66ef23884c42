#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "capture/CameraCaptureManager.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"
#include "screens/document/CameraPreview.h"

namespace Quellora {

class Passport;

// The live preview on which the passport data page is captured: each frame is
// validated on a passport record of its own; the first valid one stops the
// camera and hands its page image and MRZ data to Passport::shared().
struct PassportReaderView {
  using ViewLayers = PreviewLayers;
  class Coordinator;

  // The one-shot success flag, shared by every copy of the view value.
  struct PassportScanState {
    std::mutex lock;
    bool isProcessingValid = false;
  };

  platform::camera::Position cameraPosition = platform::camera::Position::back;
  platform::camera::DeviceType deviceType = platform::camera::DeviceType::builtInWideAngleCamera;
  double zoomLevel = 2.0;
  platform::ui::Binding<std::string> hintText;
  platform::ui::Binding<std::string> instructionText;
  platform::ui::Binding<bool> isProcessingComplete;
  std::shared_ptr<PassportScanState> scanState = std::make_shared<PassportScanState>();

  platform::ui::View body(platform::ui::Ctx& ctx) const;

  // A bitmap of its own with the picture's pixels (the picture itself when it has none).
  static platform::imaging::Image deepCopyImage(const platform::imaging::Image& image);
};

class PassportReaderView::Coordinator final : public std::enable_shared_from_this<Coordinator> {
 public:
  static constexpr const char* kSource = "PassportReaderView";
  static constexpr const char* kQueueLabel = "com.quellora.passportProcessingQueue";

  static std::shared_ptr<Coordinator> create(PassportReaderView parent);
  ~Coordinator();

  // The latest view value (main queue only: its bindings).
  PassportReaderView parent;

  const std::shared_ptr<CameraCaptureManager>& engine() const { return engine_; }
  size_t pendingFrames() const { return frames_.pendingCount(); }

  std::shared_ptr<platform::ui::HostedView> makeUIViewController(std::shared_ptr<ViewLayers> layers,
                                                                 platform::ui::Binding<bool> hasValidScan,
                                                                 platform::ui::Binding<bool> isCameraSetupComplete);
  void updateUIViewController(bool isCameraSetupComplete, bool isProcessingComplete);
  void dismantle();

 private:
  explicit Coordinator(PassportReaderView parent);
  void addLayers();
  void layOutLayers() const;
  void analyzeFrame(const platform::imaging::Image& frame);
  void acceptScan(std::shared_ptr<ScannedImage> scan, std::shared_ptr<Passport> record, const std::string& result,
                  const platform::imaging::Image& copy);
  void updateHintText(const std::string& text);

  // The first value's flag: the analysis queue never reads the view value, which redraws replace.
  const std::shared_ptr<PassportScanState> scanState_;
  std::shared_ptr<CameraCaptureManager> engine_;
  LatestFrameQueue frames_;
  Subscription subscription_;
  std::shared_ptr<ViewLayers> layers_;
  std::shared_ptr<PreviewControllerView> controller_;
  platform::ui::Binding<bool> hasValidScan_;
  platform::ui::Binding<bool> isCameraSetupComplete_;
  std::atomic<bool> dismantled_{false};
};

}  // namespace Quellora
