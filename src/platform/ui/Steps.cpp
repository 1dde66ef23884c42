#include "platform/ui/Steps.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace Quellora::platform::ui {

namespace {
// Rounding leaves a computed boundary at most a few microseconds short of the
// next step (a double's precision over the clock's range).
constexpr int kMaxCorrections = 1000;

double inSeconds(Duration d) { return std::chrono::duration<double>(d).count(); }
}  // namespace

double stepAt(double seconds, double secondsPerStep) { return std::floor(std::max(0.0, seconds) / secondsPerStep); }

double stepAt(TimePoint start, double secondsPerStep, TimePoint t) {
  return stepAt(inSeconds(t - start), secondsPerStep);
}

std::optional<TimePoint> nextStep(TimePoint start, double secondsPerStep, TimePoint t) {
  if (!(secondsPerStep > 0) || !std::isfinite(secondsPerStep)) return std::nullopt;
  const double shown = stepAt(start, secondsPerStep, t);
  const double boundary = (shown + 1) * secondsPerStep;
  // Seconds from `start` to a second short of the clock's last time: room for rounding and corrections.
  const double reach = inSeconds(TimePoint::max().time_since_epoch()) - inSeconds(start.time_since_epoch()) - 1;
  if (!(boundary < reach)) return std::nullopt;
  TimePoint next = start + std::chrono::ceil<Duration>(std::chrono::duration<double>(boundary));
  // Where rounding leaves the boundary short of the next step: a microsecond later.
  for (int tries = 0; tries < kMaxCorrections; ++tries, next += std::chrono::microseconds(1)) {
    if (stepAt(start, secondsPerStep, next) > shown) return next;
  }
  return std::nullopt;
}

}  // namespace Quellora::platform::ui
