#pragma once

#include <functional>
#include <optional>

namespace Quellora::platform::ui {

// How a change is animated. Recorded on changes here; playback samples them on the clock.
struct Animation {
  enum class Curve { linear, easeIn, easeOut, easeInOut, spring };

  Curve curve = Curve::easeInOut;
  double duration = 0.35;
  double response = 0.55;  // spring: ω = 2π / response
  double damping = 1;      // spring: ζ
  bool repeatsForever = false;
  bool autoreverses = true;

  static Animation linear(double duration = 0.35) { return {Curve::linear, duration}; }
  static Animation easeIn(double duration = 0.35) { return {Curve::easeIn, duration}; }
  static Animation easeOut(double duration = 0.35) { return {Curve::easeOut, duration}; }
  static Animation easeInOut(double duration = 0.35) { return {Curve::easeInOut, duration}; }
  static Animation spring(double response = 0.55, double damping = 1) {
    return {Curve::spring, 0, response, damping};
  }
  Animation repeatForever(bool reverses = true) const {
    Animation a = *this;
    a.repeatsForever = true;
    a.autoreverses = reverses;
    return a;
  }
  bool operator==(const Animation&) const = default;
};

// Runs `changes`; the state writes they make are tagged with `animation`.
void withAnimation(const Animation& animation, const std::function<void()>& changes);
// The tag of the withAnimation running on this thread, if any.
std::optional<Animation> currentAnimation();

}  // namespace Quellora::platform::ui
