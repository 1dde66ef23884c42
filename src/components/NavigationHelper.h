#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace Quellora {

namespace platform::ui {
class ViewController;
}

// Navigation that only happens on a pad (the idiom is read at each call).
class NavigationHelper {
 public:
  // With `showOnIPadOnly` on a device that is no pad, nothing happens; otherwise
  // pushes on the source's navigation stack (animated), or presents full screen.
  static void handleDeviceSpecificNavigation(platform::ui::ViewController& from,
                                             std::shared_ptr<platform::ui::ViewController> skipToViewController,
                                             bool showOnIPadOnly = true);

 private:
  static void navigateToNextScreen(platform::ui::ViewController& from, std::shared_ptr<platform::ui::ViewController> to);
};

// From `source` to `destination`, on a pad only.
void skipToNextScreenForIPad(platform::ui::ViewController& source,
                             std::shared_ptr<platform::ui::ViewController> destination);

// Transparent on a pad, opaque elsewhere: the view keeps its place in the layout.
struct HideOnIPad {
  platform::ui::View body(const platform::ui::View& content) const;
};

platform::ui::View hideOnIPad(const platform::ui::View& view);

}  // namespace Quellora
