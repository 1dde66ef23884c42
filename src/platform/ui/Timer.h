#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/Clock.h"
#include "platform/ui/CancelToken.h"

namespace Quellora::platform::ui {

// A one-shot timer on the services clock whose action runs on the main queue.
// Cancelling it (or the screen that owns it doing so) keeps the action from running.
class Timer {
 public:
  static Timer after(Duration delay, std::function<void()> action);
  static Timer after(double seconds, std::function<void()> action);
  // Runs nothing once `guard` is cancelled (the view that made it is gone).
  static Timer after(double seconds, std::function<void()> action, const CancelToken& guard) {
    return after(seconds, guard.guard(std::move(action)));
  }

  void cancel() const;

 private:
  struct State;
  explicit Timer(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

}  // namespace Quellora::platform::ui
