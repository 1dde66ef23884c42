/*
 * Implements the two orientation-locked controllers and their view wrappers. Each controller
 * clears its background and creates its OrientationHandler in viewDidLoad. The wrapper builds the
 * controller once through a factory and forces its view to load. On every update it asks the first
 * connected window scene to restrict geometry to the controller's mask, logging failures under the
 * controller's name.
 */
#include "components/OrientationLockedControllers.h"

#include <functional>
#include <string>

#include "platform/ui/HostedView.h"
#include "quellora/LogManager.h"

namespace Quellora {
using namespace platform::ui;
using platform::DeviceOrientation;

void LandscapeViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  setBackgroundColor(Color::clear());
  // The handler is created here, not in the constructor, so it exists only once the view has
  // loaded.
  orientationHandler = std::make_shared<OrientationHandler>(DeviceOrientation::landscapeLeft);
}

void PortraitViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  setBackgroundColor(Color::clear());
  orientationHandler = std::make_shared<OrientationHandler>(DeviceOrientation::portrait);
}

namespace {
// The controller as a hosted view: it draws its (transparent) root layer only.
class HostedController final : public HostedView {
 public:
  explicit HostedController(std::shared_ptr<ViewController> made) : controller(std::move(made)) {}
  // Holding the controller keeps it alive as long as the hosted view.
  std::shared_ptr<ViewController> controller;
};

void requestOrientations(unsigned mask, const std::string& source) {
  const auto scenes = connectedScenes();
  if (scenes.empty()) return;
  // Only the first scene is asked; if it is not a window scene, nothing is requested.
  auto* scene = dynamic_cast<WindowScene*>(scenes.front().get());
  if (!scene) return;
  scene->requestGeometryUpdate(mask, [source](const std::string& reason) {
    logDebug("Failed to update geometry: " + reason, source);
  });
}

View wrapper(std::function<std::shared_ptr<ViewController>()> make, unsigned mask, std::string source) {
  return Representable({
      .makeCoordinator = {},
      .make = [make](const RepresentableContext&) -> std::shared_ptr<HostedView> {
        auto controller = make();
        // Loading here runs viewDidLoad before hosting, so orientationHandler is set from the
        // start.
        controller->loadViewIfNeeded();
        return std::make_shared<HostedController>(std::move(controller));
      },
      // Every update asks again, also when the orientation is already right.
      .update = [mask, source](HostedView&, const RepresentableContext&) { requestOrientations(mask, source); },
      .dismantle = {},
  });
}
}  // namespace

View LandscapeViewControllerRepresentable::body(Ctx&) const {
  return wrapper([] { return std::make_shared<LandscapeViewController>(); }, InterfaceOrientationMask::landscape,
                 "LandscapeViewController");
}

View PortraitViewControllerRepresentable::body(Ctx&) const {
  return wrapper([] { return std::make_shared<PortraitViewController>(); }, InterfaceOrientationMask::portrait,
                 "PortraitViewController");
}

}  // namespace Quellora
