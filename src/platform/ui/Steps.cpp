#include "platform/ui/Steps.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace Quellora::platform::ui {

namespace {
double inSeconds(Duration d) { return std::chrono::duration<double>(d).count(); }
}  // namespace

double stepAt(double seconds, double secondsPerStep) { return std::floor(std::max(0.0, seconds) / secondsPerStep); }

double stepAt(TimePoint start, double secondsPerStep, TimePoint t) {
  return stepAt(inSeconds(t - start), secondsPerStep);
}

TimePoint nextStep(TimePoint start, double secondsPerStep, TimePoint t) {
  const double shown = stepAt(start, secondsPerStep, t);
  TimePoint next = start + std::chrono::ceil<Duration>(std::chrono::duration<double>((shown + 1) * secondsPerStep));
  // Rounding may leave the boundary short of the next step: then a microsecond later.
  while (stepAt(start, secondsPerStep, next) <= shown) next += std::chrono::microseconds(1);
  return next;
}

}  // namespace Quellora::platform::ui
