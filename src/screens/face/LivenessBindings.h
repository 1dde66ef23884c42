#pragma once

#include <string>
#include <vector>

#include "platform/ui/State.h"
#include "screens/face/ProcessingStage.h"

namespace Quellora {

// The view state the liveness coordinator reads and writes: the container's
// bindings into the liveness view and the face scan screen.
struct LivenessBindings {
  platform::ui::Binding<std::string> instructionText;
  platform::ui::Binding<std::string> hintText;
  // Eight entries, indexed by segment number.
  platform::ui::Binding<std::vector<SegmentState>> segmentStatus;
  platform::ui::Binding<ProcessingStage> processingStage;
  // "Phone Up", "Phone Down", "Face Up", "Face Down" or empty.
  platform::ui::Binding<std::string> alignmentDirection;
};

}  // namespace Quellora
