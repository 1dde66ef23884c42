/*
 * Wraps content with an observer of device orientation changes that writes the new orientation
 * into a binding. The observer lives in per-identity state and is created once. Each rebuild only
 * swaps in the latest binding, and the content is returned unchanged.
 */
#include "components/DetectOrientation.h"

#include <memory>

#include "platform/Services.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Ctx.h"

namespace Quellora {
using namespace platform::ui;

namespace {
// One subscription per identity; the binding is the latest body's.
struct OrientationObserver {
  Subscription subscription;
  Binding<platform::DeviceOrientation> orientation;
};
}  // namespace

View DetectOrientation::body(Ctx& ctx) const {
  auto observer = ctx.stateObject<OrientationObserver>("observer", [] {
    auto made = std::make_shared<OrientationObserver>();
    auto& services = platform::Services::current();
    made->subscription = services.notificationCenter()->addObserver(
        platform::DeviceOrientationProvider::didChangeNotification,
        [weak = std::weak_ptr<OrientationObserver>(made)](const platform::Notification&) {
          auto self = weak.lock();
          // Nothing is written until a binding with a setter has been assigned below.
          if (!self || !self->orientation.set) return;
          self->orientation.set(platform::Services::current().deviceOrientation()->orientation());
        });
    return made;
  });
  // This is reassigned on every build, so notifications always write through the newest binding.
  observer->orientation = orientation;
  return content;
}

View detectOrientation(const View& view, Binding<platform::DeviceOrientation> orientation) {
  return View(DetectOrientation{std::move(orientation), view});
}

}  // namespace Quellora
