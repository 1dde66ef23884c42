#pragma once

#include "capture/Overlay.h"
#include "platform/ui/View.h"

namespace Quellora {

// The four corner marks of the document frame over the camera picture, as
// siblings in the caller's stack. Each margin is a top or leading padding (bottom
// and rightSide too); the margins are view state, so a parent that rebuilds the
// frame at the same place with other margins does not move the marks.
struct CustomDocumentOverlay {
  Overlay overlay;

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
