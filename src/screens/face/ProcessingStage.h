#pragma once

namespace Quellora {

// The stages of the liveness capture, in order.
enum class ProcessingStage { initialInstructions, capturePhoto, calibrating, guidedMeshCapture, completed };

// The progress of one head-turn segment.
enum class SegmentState { notVisited, justVisited, completed };

}  // namespace Quellora
