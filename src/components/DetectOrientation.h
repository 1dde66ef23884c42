#pragma once

#include "platform/device/DeviceOrientationProvider.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

namespace Quellora {

// The content, keeping `orientation` equal to the device's orientation at each
// "UIDeviceOrientationDidChangeNotification". Attaching writes nothing: the bound
// value stays as it was until the first change.
struct DetectOrientation {
  platform::ui::Binding<platform::DeviceOrientation> orientation;
  platform::ui::View content;

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

platform::ui::View detectOrientation(const platform::ui::View& view,
                                     platform::ui::Binding<platform::DeviceOrientation> orientation);

}  // namespace Quellora
