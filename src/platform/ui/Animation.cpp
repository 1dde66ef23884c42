/*
 * Turns an Animation into progress over time and scopes the animation tag and completion group of
 * a withAnimation to the calling thread. Eased curves use cubic Bézier timing, springs a damped
 * oscillator's step response. A CompletionGroup counts holds; its completion is handed out once,
 * on the last release.
 */
#include "platform/ui/Animation.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Quellora::platform::ui {

namespace {
// Per thread, so a withAnimation on one thread does not tag writes on another.
thread_local std::optional<Animation> current;
thread_local std::shared_ptr<CompletionGroup> currentGroup;

// y of the cubic Bézier (0,0) (x1,y1) (x2,y2) (1,1) at x.
double bezier(double x1, double y1, double x2, double y2, double x) {
  auto at = [](double p1, double p2, double s) {
    const double u = 1 - s;
    return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
  };
  double lo = 0, hi = 1, s = x;
  // Forty halvings narrow s to within 2^-40 of the parameter where the curve's x equals the input.
  for (int i = 0; i < 40; ++i) {  // x(s) is monotonic: bisection is enough
    s = (lo + hi) / 2;
    (at(x1, x2, s) < x ? lo : hi) = s;
  }
  return at(y1, y2, s);
}

// The unit step response of a damped oscillator.
double springStep(double omega, double zeta, double t) {
  // Underdamped below 1, critically damped at 1, overdamped above.
  if (zeta < 1) {
    const double wd = omega * std::sqrt(1 - zeta * zeta);
    return 1 - std::exp(-zeta * omega * t) * (std::cos(wd * t) + zeta * omega / wd * std::sin(wd * t));
  }
  if (zeta == 1) return 1 - std::exp(-omega * t) * (1 + omega * t);
  const double root = omega * std::sqrt(zeta * zeta - 1);
  const double r1 = -zeta * omega + root, r2 = -zeta * omega - root;
  return 1 - (r2 * std::exp(r1 * t) - r1 * std::exp(r2 * t)) / (r2 - r1);
}

constexpr double springTolerance = 1e-3;
constexpr double springLongest = 10;  // an undamped spring is cut off here
constexpr double springStepSeconds = 1.0 / 240;

double eased(Animation::Curve curve, double x) {
  switch (curve) {
    case Animation::Curve::easeIn: return bezier(0.42, 0, 1, 1, x);
    case Animation::Curve::easeOut: return bezier(0, 0, 0.58, 1, x);
    case Animation::Curve::easeInOut: return bezier(0.42, 0, 0.58, 1, x);
    default: return x;
  }
}
}  // namespace

double Animation::progress(double elapsed) const {
  if (curve == Curve::spring) {
    if (!(response > 0)) return 1;
    return springStep(2 * M_PI / response, std::max(damping, 0.0), std::max(elapsed, 0.0));
  }
  if (!(duration > 0)) return 1;
  double x = std::max(elapsed, 0.0) / duration;
  if (repeatsForever) {
    const double cycle = std::floor(x);
    x -= cycle;
    // Odd cycles run backwards: duration 0.35, elapsed 0.4375 gives x 1.25, cycle 1, so x becomes
    // 0.75.
    if (autoreverses && static_cast<long long>(cycle) % 2 == 1) x = 1 - x;
  } else if (x >= 1) {
    return 1;
  }
  return eased(curve, x);
}

std::optional<double> Animation::length() const {
  if (repeatsForever && (curve != Curve::spring ? duration > 0 : response > 0)) return std::nullopt;
  if (curve != Curve::spring) return std::max(duration, 0.0);
  if (!(response > 0)) return 0;
  const double omega = 2 * M_PI / response, zeta = std::max(damping, 0.0);
  // The last time the step response is outside the tolerance band.
  double last = 0;
  // Scans at 240 steps a second for the last sample outside the 0.1 % band; an undamped spring
  // never settles and is cut at 10 seconds.
  for (double t = 0; t <= springLongest; t += springStepSeconds) {
    if (std::abs(1 - springStep(omega, zeta, t)) > springTolerance) last = t;
  }
  return std::min(last + springStepSeconds, springLongest);
}

AnimationCompletion CompletionGroup::release() {
  // Once holds reach zero, each further release hands the completion out only if it was not yet
  // taken.
  if (holds_ > 0) --holds_;
  if (holds_ > 0 || !completion_) return nullptr;
  return std::exchange(completion_, nullptr);
}

void withTransaction(const std::optional<Animation>& animation, std::shared_ptr<CompletionGroup> group,
                     const std::function<void()>& changes) {
  const std::optional<Animation> outer = current;
  auto outerGroup = currentGroup;
  current = animation;
  currentGroup = std::move(group);
  // Restores the outer tag and group even when `changes` throws.
  struct Restore {
    const std::optional<Animation>& outer;
    std::shared_ptr<CompletionGroup>& outerGroup;
    ~Restore() {
      current = outer;
      currentGroup = std::move(outerGroup);
    }
  } restore{outer, outerGroup};
  changes();
}

void withAnimation(const Animation& animation, const std::function<void()>& changes, AnimationCompletion completion) {
  if (!completion) return withTransaction(animation, nullptr, changes);
  auto group = std::make_shared<CompletionGroup>(std::move(completion));
  // Tracks started and stopped during `changes` cannot fire the completion early; if none holds
  // on, the release below runs it at once.
  group->hold();  // until the changes are made: hosts that saw them hold it on
  withTransaction(animation, group, changes);
  if (auto done = group->release()) done();
}

std::optional<Animation> currentAnimation() { return current; }

std::shared_ptr<CompletionGroup> currentCompletion() { return currentGroup; }

}  // namespace Quellora::platform::ui
