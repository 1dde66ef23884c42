#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "capture/CameraCaptureManager.h"
#include "platform/device/DeviceOrientationProvider.h"
#include "quellora/platform/foundation/ObservableObject.h"
#include "quellora/platform/foundation/Published.h"
#include "platform/imaging/Image.h"
#include "platform/ui/HostedView.h"
#include "platform/ui/Layer.h"
#include "quellora/Subscription.h"

namespace Quellora::platform {
class DispatchQueue;
}

namespace Quellora {

// Shows the latest frame an engine publishes as the phone's preview does: turned to
// portrait and filling the layer (cropped), black while none came.
class CameraPreviewLayer final : public platform::ui::Layer {
 public:
  // `shownIn` (the controller view) is drawn again after each new frame.
  CameraPreviewLayer(std::shared_ptr<CameraCaptureManager> engine, std::weak_ptr<platform::ui::HostedView> shownIn);
  const std::shared_ptr<platform::camera::CaptureSession>& session() const { return engine_->captureSession(); }
  // The frame drawn now (set on the main queue).
  const std::shared_ptr<platform::ui::ImageLayer>& picture() const { return picture_; }

 private:
  std::shared_ptr<CameraCaptureManager> engine_;
  std::shared_ptr<platform::ui::ImageLayer> picture_;
  std::shared_ptr<std::atomic<bool>> posted_ = std::make_shared<std::atomic<bool>>(false);

  Subscription frames_;
};

// The layers of a document preview: the camera picture, the rotated hint and the MRZ guide box.
class PreviewLayers final : public platform::ObservableObject {
 public:
  PreviewLayers();
  platform::Published<std::shared_ptr<platform::ui::Layer>> previewLayer;
  std::shared_ptr<platform::ui::TextLayer> hintTextLayer;
  std::shared_ptr<platform::ui::Layer> mrzGuideLayer;
};

// The plain controller view of a preview: its root layer covers the rect it is drawn
// in; the first bounds are the screen's, as a view made off screen has. When the
// rect it is drawn in changes size, `layout` lays the layers out again first.
class PreviewControllerView final : public platform::ui::HostedView {
 public:
  PreviewControllerView();
  platform::ui::Rect bounds() const { return layer->bounds; }
  void draw(cairo_t* cr, const platform::ui::Rect& rect, platform::TimePoint t) const override;

  std::function<void()> layout;
  // The coordinator that made it (for whoever holds the view).
  std::weak_ptr<void> coordinator;
};

namespace documentpreview {

inline platform::ui::Color systemOrange() { return platform::ui::Color::rgb(1, 0.584, 0); }
inline platform::ui::Color systemYellow() { return platform::ui::Color::rgb(1, 0.8, 0); }

// Which way the pixels of a frame are read while the device is held so (mirrored, as the previews record it).
platform::imaging::Orientation exifOrientationForDeviceOrientation(platform::DeviceOrientation orientation);
platform::imaging::Orientation exifOrientationForCurrentDeviceOrientation();

// Asks for the camera through the camera stand-in; the completion runs on the main queue
// (at once when the answer is known). Refusals show the settings alert. Each step is
// logged under `source`; without one nothing is logged.
void checkCameraAccess(const std::optional<std::string>& source, std::function<void(bool granted)> completion);
// "Camera Access Needed" with "Settings" and "Cancel", through the kit's alert presenter.
void presentCameraAccessAlert();

// The hint's place and style: 600 x 200, turned a quarter clockwise, centred at 0.3 of the
// preview's width and half its height; bold title 2 at 1.3 times, orange, outlined and shadowed.
void styleHintTextLayer(platform::ui::TextLayer& hint, const platform::ui::Rect& previewFrame);
// Only the place: centred at 0.3 of the preview's width and half its height.
void placeHintTextLayer(platform::ui::TextLayer& hint, const platform::ui::Rect& previewFrame);
// The text as the hint shows it.
void setHintText(platform::ui::TextLayer& hint, const std::string& text);

// The frame as a bitmap picture (scale 1, up); absent when nothing can be rendered.
std::optional<platform::imaging::Image> renderFrame(const platform::imaging::Image& frame);

// Made for each preview coordinator: a serial queue with its own thread unless a test
// installs a factory (for queues it runs by hand).
using AnalysisQueueFactory = std::function<std::shared_ptr<platform::DispatchQueue>(const std::string& label)>;
std::shared_ptr<platform::DispatchQueue> makeAnalysisQueue(const std::string& label);
void setAnalysisQueueFactory(AnalysisQueueFactory factory);

// Starts the engine's session under the engine's session lock unless it runs or
// configures (logged with `source`); the start runs on the global queue.
void startSessionIfIdle(CameraCaptureManager& engine, const std::string& source, const std::string& updateSuffix);

}  // namespace documentpreview

// Frames waiting for analysis: only the latest one is kept, and one block at a
// time is queued for it, so a slow validator never builds a backlog. Each analysis
// runs as a task: none starts once the process is exiting.
class LatestFrameQueue final {
 public:
  using Analyse = std::function<void(const platform::imaging::Image&)>;
  explicit LatestFrameQueue(std::shared_ptr<platform::DispatchQueue> queue);

  // What runs on the queue for each frame taken.
  void setAnalyse(Analyse analyse);

  void submit(platform::imaging::Image frame);
  // 0 or 1.
  size_t pendingCount() const;
  const std::shared_ptr<platform::DispatchQueue>& queue() const { return state_->queue; }

 private:
  struct State {
    std::shared_ptr<platform::DispatchQueue> queue;
    Analyse analyse;
    mutable std::mutex mutex;
    std::optional<platform::imaging::Image> pending;
    bool drainQueued = false;
  };
  std::shared_ptr<State> state_;
};

}  // namespace Quellora
