#pragma once

#include <variant>
#include <vector>

#include "capture/DetectedObject.h"
#include "platform/foundation/PassthroughSubject.h"

namespace Quellora {

// The process-wide capture event streams, made on first use (once, even when
// first touched from two threads) and never replaced. Separate from the
// camera engine's own per-instance subjects.

// Objects detected in one frame.
platform::PassthroughSubject<std::vector<DetectedObject>>& objectObservationsSubject();
// A request to rebuild the capture session (no value).
platform::PassthroughSubject<std::monostate>& resetCaptureSessionSubject();

}  // namespace Quellora
