#pragma once

#include <functional>
#include <memory>

#include "platform/device/DeviceOrientationProvider.h"
#include "quellora/platform/foundation/ObservableObject.h"
#include "quellora/platform/foundation/Published.h"
#include "quellora/Subscription.h"

namespace Quellora {

// Raises showAlert while the device is held in the other orientation family than
// the desired one. Each orientation notice starts a check on the global queue; its
// result is published on the main queue unless a later check was published first.
class OrientationHandler : public platform::ObservableObject {
 public:
  using OrientationReader = std::function<platform::DeviceOrientation()>;

  // `reader` reads the device (default: the services' orientation provider).
  explicit OrientationHandler(platform::DeviceOrientation desiredOrientation, OrientationReader reader = {});
  ~OrientationHandler() override;
  OrientationHandler(const OrientationHandler&) = delete;
  OrientationHandler& operator=(const OrientationHandler&) = delete;

  platform::DeviceOrientation desiredOrientation() const;
  void setDesiredOrientation(platform::DeviceOrientation orientation);

  void checkOrientationAndShowAlert();

  // Face up: false; otherwise whether the current orientation is outside the desired family.
  static bool isMismatch(platform::DeviceOrientation desired, platform::DeviceOrientation current);

 private:
  struct Shared;
  static void check(const std::shared_ptr<Shared>& shared);

  std::shared_ptr<Shared> shared_;
  Subscription subscription_;

 public:
  // Kept with the queued checks: a release while a result is published frees
  // nothing in use, and observers are called with no lock held.
  platform::Published<bool>& showAlert;
};

}  // namespace Quellora
