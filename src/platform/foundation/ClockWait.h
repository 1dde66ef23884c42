#pragma once

#include <chrono>
#include <optional>
#include <stop_token>

#include "platform/foundation/Clock.h"

namespace Quellora::platform {

// Blocks the calling thread until `delay` has passed on `clock` (with a
// ManualClock: until a test advances it that far), or until `realDeadline` when
// given. False when a stop was requested on `stop` first; the timer is then cancelled.
bool waitOnClock(Clock& clock, Duration delay, std::stop_token stop = {},
                 std::optional<std::chrono::steady_clock::time_point> realDeadline = std::nullopt);

}  // namespace Quellora::platform
