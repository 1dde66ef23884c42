#pragma once

#include <functional>
#include <memory>
#include <optional>

namespace Quellora::platform::ui {

// How a change is animated. There is no frame loop: a track made with it is
// sampled at clock times.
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
  // No animation: a tag (.animation(none, value)) under which changes jump,
  // also when an enclosing withAnimation would animate them.
  static Animation none() { return {Curve::linear, 0}; }
  Animation repeatForever(bool reverses = true) const {
    Animation a = *this;
    a.repeatsForever = true;
    a.autoreverses = reverses;
    return a;
  }
  bool operator==(const Animation&) const = default;

  // The fraction of the way from the old value to the new one `elapsed` seconds
  // after the start (a spring may overshoot 1). A zero or negative duration (or
  // spring response) is at its end at once.
  double progress(double elapsed) const;
  // Seconds until the track is done (a spring: settled within 0.1 %); absent when
  // it repeats forever.
  std::optional<double> length() const;
};

// How an inserted view comes in (and a removed one leaves) when the change is animated.
enum class Transition { identity, opacity, scale, slide };

// Called once when every track a withAnimation started has ended (at once when
// it started none).
using AnimationCompletion = std::function<void()>;

// Runs `changes`; the state writes they make are tagged with `animation`.
void withAnimation(const Animation& animation, const std::function<void()>& changes,
                   AnimationCompletion completion = nullptr);
// The tag of the withAnimation running on this thread, if any.
std::optional<Animation> currentAnimation();

// The completion of one withAnimation: shared by the tracks it started.
class CompletionGroup {
 public:
  explicit CompletionGroup(AnimationCompletion completion) : completion_(std::move(completion)) {}
  // The completion to run once, when nothing holds the group back any longer.
  void hold() { ++holds_; }
  // Returns the completion when this was the last hold (and it was not yet taken).
  AnimationCompletion release();

 private:
  AnimationCompletion completion_;
  int holds_ = 0;
};

// The completion group of the withAnimation running on this thread, if any.
std::shared_ptr<CompletionGroup> currentCompletion();
// Runs `changes` under a tag and completion group taken from another thread.
void withTransaction(const std::optional<Animation>& animation, std::shared_ptr<CompletionGroup> group,
                     const std::function<void()>& changes);

}  // namespace Quellora::platform::ui
