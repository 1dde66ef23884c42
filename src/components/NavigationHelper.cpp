/*
 * Routes between view controllers by device idiom. handleDeviceSpecificNavigation filters for a
 * pad, then navigateToNextScreen pushes or presents. HideOnIPad and hideOnIPad fade content out on
 * a pad while it keeps its layout space.
 */
#include "components/NavigationHelper.h"

#include "platform/ui/Ctx.h"
#include "platform/ui/ViewController.h"
#include "sdk/DeviceTypeHelper.h"

namespace Quellora {
using namespace platform::ui;

void NavigationHelper::handleDeviceSpecificNavigation(ViewController& from,
                                                      std::shared_ptr<ViewController> skipToViewController,
                                                      bool showOnIPadOnly) {
  // With the flag off, every device navigates.
  if (showOnIPadOnly && !DeviceTypeHelper::isIPad()) return;
  navigateToNextScreen(from, std::move(skipToViewController));
}

void NavigationHelper::navigateToNextScreen(ViewController& from, std::shared_ptr<ViewController> to) {
  // A navigation stack takes precedence. Only a source without one presents, and the destination's
  // full-screen style is set before the present call.
  if (auto* stack = from.navigationController()) {
    stack->pushViewController(std::move(to), true);
    return;
  }
  to->modalPresentationStyle = ModalPresentationStyle::fullScreen;
  from.present(std::move(to), true);
}

void skipToNextScreenForIPad(ViewController& source, std::shared_ptr<ViewController> destination) {
  NavigationHelper::handleDeviceSpecificNavigation(source, std::move(destination), true);
}

View HideOnIPad::body(const View& content) const { return content.opacity(DeviceTypeHelper::isIPad() ? 0 : 1); }

namespace {
// Reads the idiom when its body is evaluated.
struct HiddenOnIPad {
  View content;
  View body(Ctx&) const { return HideOnIPad{}.body(content); }
};
}  // namespace

// Returns a wrapper rather than calling HideOnIPad here, so the idiom is read at each evaluation
// instead of once now.
View hideOnIPad(const View& view) { return View(HiddenOnIPad{view}); }

}  // namespace Quellora
