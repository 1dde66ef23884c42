#pragma once

#include <optional>
#include <vector>

#include "platform/ar/Anchor.h"
#include "platform/ar/Frame.h"

namespace Quellora::platform::ar {

// What the session hands its delegate once per tracked frame.
struct FaceTrackingUpdate {
  std::vector<Anchor> anchors;
  // The session's current frame; missing when there is none yet.
  std::optional<Frame> currentFrame;
};

}  // namespace Quellora::platform::ar
