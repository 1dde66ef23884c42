#pragma once

#include <functional>
#include <string>

#include "platform/ui/View.h"
#include "screens/face/LivenessViewContainer.h"

namespace Quellora {

// The liveness capture as one view: the face-tracking container under the stage
// overlays (positioning guide and face outline, the segment ring, the hint, a
// check mark at completion). 3.0 s after the check mark shows it sets
// `processingComplete`; leaving the screen cancels that. On appearance it resets
// the capture state and the shared face records and checks camera access (an
// alert with a "Settings" button when refused); on disappearance it resets the
// state and deletes the log and this run's mesh folder.
struct LivenessView {
  static constexpr double completionDelay = 3.0;

  platform::ui::Binding<std::string> instructionText;
  platform::ui::Binding<std::string> hintText;
  platform::ui::Binding<bool> processingComplete;
  platform::ui::Binding<LivenessScene> scene;
  // Called on the main thread when the capture reaches its completed stage
  // (before the 3.0 s delay).
  std::function<void()> onCaptureCompleted{};

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
