#pragma once

#include <memory>

#include "components/OrientationHandler.h"
#include "platform/ui/ViewController.h"

namespace Quellora {

// A transparent screen held in the landscape family; it watches the device with
// an OrientationHandler made when its view loads.
class LandscapeViewController : public platform::ui::ViewController {
 public:
  void viewDidLoad() override;
  unsigned supportedInterfaceOrientations() const override { return platform::ui::InterfaceOrientationMask::landscape; }
  bool shouldAutorotate() const override { return true; }

  std::shared_ptr<OrientationHandler> orientationHandler;
};

// The same, held in portrait.
class PortraitViewController : public platform::ui::ViewController {
 public:
  void viewDidLoad() override;
  unsigned supportedInterfaceOrientations() const override { return platform::ui::InterfaceOrientationMask::portrait; }
  bool shouldAutorotate() const override { return true; }

  std::shared_ptr<OrientationHandler> orientationHandler;
};

// Wrappers: each update asks the first connected window scene for the controller's
// orientations; a refusal is logged at debug level.
struct LandscapeViewControllerRepresentable {
  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

struct PortraitViewControllerRepresentable {
  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
