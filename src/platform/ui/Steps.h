#pragma once

#include <optional>

#include "platform/foundation/Clock.h"

namespace Quellora::platform::ui {

// Things that step every `secondsPerStep` (animated frames, a spinner's spokes, a
// video's pictures): the step shown `seconds` after the first,
// ⌊seconds / secondsPerStep⌋, 0 before it.
double stepAt(double seconds, double secondsPerStep);
// The step shown at clock time `t` by something stepping from `start`.
double stepAt(TimePoint start, double secondsPerStep, TimePoint t);
// The first clock time after `t` at which it shows another step; absent when
// `secondsPerStep` is not a positive finite number or that time lies past the
// clock's reach.
std::optional<TimePoint> nextStep(TimePoint start, double secondsPerStep, TimePoint t);

}  // namespace Quellora::platform::ui
