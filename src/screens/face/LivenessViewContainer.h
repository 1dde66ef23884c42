#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"
#include "screens/face/LivenessFiles.h"
#include "screens/face/ProcessingStage.h"

namespace Quellora {

namespace platform::ui {
class Layer;
}

// A scene drawn over the camera picture; none when empty.
using LivenessScene = std::shared_ptr<platform::ui::Layer>;

// Hosts the face-tracking session of the services with a liveness coordinator
// fed by its updates, and draws the session's camera picture (and a scene when
// one is bound). While it exists it pauses the session when the app resigns
// active and runs it again when the app becomes active. A session without face
// tracking is never run ("face tracking not supported" is logged once).
struct LivenessViewContainer {
  platform::ui::Binding<std::string> instructionText;
  platform::ui::Binding<std::string> hintText;
  platform::ui::Binding<LivenessScene> scene;
  platform::ui::Binding<std::vector<SegmentState>> segmentStatus;
  platform::ui::Binding<ProcessingStage> processingStage;
  platform::ui::Binding<std::string> alignmentDirection;
  // Where the coordinator writes its log and meshes.
  LivenessFiles files;

  platform::ui::View body(platform::ui::Ctx& ctx) const;
};

}  // namespace Quellora
