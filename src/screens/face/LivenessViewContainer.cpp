/*
 * Wraps the face-tracking session in a hosted view. The coordinator from makeCoordinator receives
 * each session update after the view has taken the update's camera frame as its picture and asked
 * for a redraw. make wires the update callback through weak references, runs the session only when
 * it is supported, and registers lifecycle observers that pause and run it on the main queue.
 * update copies a non-null bound scene into the view. dismantle cleans up the coordinator, drops
 * the observers, gives up the session callback and marks the view removed, so later draws and
 * queued work do nothing.
 */
#include "screens/face/LivenessViewContainer.h"

#include <optional>

#include "platform/AppLifecycle.h"
#include "platform/Services.h"
#include "platform/ar/FaceTrackingSession.h"
#include "platform/camera/PixelConversion.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/HostedView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LayerDrawing.h"
#include "quellora/LogManager.h"
#include "screens/face/LivenessCoordinator.h"

namespace Quellora {
using namespace platform::ui;

namespace {
constexpr std::string_view kSource = "LivenessView";
constexpr std::string_view kNoFaceTracking =
    "Face tracking is not available (no face-tracking source): the face scan cannot capture and shows its "
    "retry screen after 30 s";

// The scene view: the session's latest camera picture, filling the frame, under
// the scene.
class FaceTrackingView final : public HostedView {
 public:
  std::shared_ptr<platform::ar::FaceTrackingSession> session;
  std::vector<Subscription> observers;
  std::optional<platform::imaging::Image> picture;
  LivenessScene scene;
  // Set only by dismantle. draw, the update callback and the queued lifecycle work all check it,
  // so a dismantled view neither draws nor touches the session.
  bool removed = false;

  void draw(cairo_t* cr, const Rect& rect, platform::TimePoint) const override {
    if (removed) return;
    // The picture is drawn first so the scene layer lies on top of it.
    if (picture) drawImage(cr, *picture, rect, true, std::nullopt);
    if (scene) {
      // The scene's frame follows the view's rect at every draw.
      scene->setFrame(rect);
      drawLayer(cr, *scene);
    }
  }
};

// An empty frame keeps the picture shown.
void showPicture(FaceTrackingView& view, const platform::camera::PixelBuffer& frame) {
  if (frame.width() > 0 && frame.height() > 0) view.picture = platform::camera::imageOf(frame);
}

// Queues `work` on the main queue, holding the view weakly.
std::function<void(const platform::Notification&)> onMain(std::weak_ptr<FaceTrackingView> view,
                                                           void (*work)(FaceTrackingView&)) {
  return [view, work](const platform::Notification&) {
    platform::Services::current().mainQueue()->async([view, work] {
      // lock() fails once the view is freed, and removed stops the work after dismantle; either
      // way the session is left alone.
      if (auto v = view.lock(); v && !v->removed) work(*v);
    });
  };
}
}  // namespace

View LivenessViewContainer::body(Ctx&) const {
  // The coordinator receives these five bindings and the files; the scene binding is applied only
  // through update.
  LivenessBindings bindings{instructionText, hintText, segmentStatus, processingStage, alignmentDirection};
  return Representable(RepresentableSpec{
      .makeCoordinator = [bindings, files = files]() -> std::shared_ptr<void> {
        return LivenessCoordinator::create(bindings, files);
      },
      .make = [](const RepresentableContext& context) -> std::shared_ptr<HostedView> {
        auto coordinator = std::static_pointer_cast<LivenessCoordinator>(context.coordinator);
        auto view = std::make_shared<FaceTrackingView>();
        view->session = platform::Services::current().faceTracking();
        std::weak_ptr<FaceTrackingView> weakView = view;
        // The view and the coordinator are held weakly, so the session does not keep them alive.
        // view.get() is the owner token that dismantle later hands to clearDidUpdate.
        view->session->setDidUpdate(
            [weakView, weakCoordinator = std::weak_ptr(coordinator)](const platform::ar::FaceTrackingUpdate& update) {
              auto v = weakView.lock();
              if (!v || v->removed) return;
              if (update.currentFrame) {
                showPicture(*v, update.currentFrame->capturedImage);
                v->setNeedsDisplay();
              }
              if (auto c = weakCoordinator.lock()) c->didUpdate(update);
            },
            view.get());
        // When unsupported, the view is returned with the callback set but without running the
        // session or adding observers.
        if (!view->session->isSupported()) {
          logError(kNoFaceTracking, kSource);
          return view;
        }
        view->session->run();
        auto& center = *platform::Services::current().notificationCenter();
        view->observers.push_back(center.addObserver(platform::AppLifecycle::willResignActive,
                                                     onMain(view, [](FaceTrackingView& v) { v.session->pause(); })));
        view->observers.push_back(center.addObserver(platform::AppLifecycle::didBecomeActive,
                                                     onMain(view, [](FaceTrackingView& v) { v.session->run(); })));
        return view;
      },
      .update = [scene = scene](HostedView& hosted, const RepresentableContext&) {
        // A null scene leaves the previous scene in place rather than clearing it.
        if (auto present = scene.get()) static_cast<FaceTrackingView&>(hosted).scene = present;
      },
      .dismantle = [](HostedView& hosted, const std::shared_ptr<void>& coordinator) {
        auto& view = static_cast<FaceTrackingView&>(hosted);
        logDebug("[LivenessView] Cleaning up AR resources", kSource);
        // The coordinator is cleaned up before the session callback is released.
        if (coordinator) std::static_pointer_cast<LivenessCoordinator>(coordinator)->cleanup();
        view.observers.clear();
        // A container that replaced this one within the same update owns the session now.
        if (view.session->clearDidUpdate(&view)) view.session->pause();
        // An empty layer replaces the scene and releases the bound one; removed is set last.
        view.scene = std::make_shared<Layer>();
        view.removed = true;
      },
  });
}

}  // namespace Quellora
