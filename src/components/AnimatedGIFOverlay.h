#pragma once

#include <string>

#include "platform/ui/View.h"

namespace Quellora {

// An animated GIF from the kit bundle's data sets ("Assets/Data/<gifName>.gif"),
// played endlessly in an ImageView, each frame for `speed` seconds (the file's own
// delays are not used; a speed <= 0 holds the first frame). The frames are decoded
// on the global queue and installed on the main queue, so the view is empty until
// then; with `decodedBeforeShown` they are decoded on the main thread as the view is
// made, and its first frame shows them. It takes the size its caller gives and fits
// the frames into it. It loads once: a later name or speed on the same view changes nothing.
struct AnimatedGIFOverlay {
  std::string gifName;
  double speed = 0.05;
  bool decodedBeforeShown = false;

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
