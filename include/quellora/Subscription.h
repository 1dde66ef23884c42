/*
 * Owns one cancel callback and runs it at most once: on cancel(), on destruction, or when
 * move-assignment replaces it. Moves hand the callback over and leave the source empty, so copying
 * is deleted.
 */
#pragma once

#include <functional>

namespace Quellora {

// Keeps an observation alive; cancelling it or letting it go ends the observation.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  ~Subscription() { cancel(); }
  Subscription(Subscription&& other) noexcept : cancel_(std::move(other.cancel_)) { other.cancel_ = nullptr; }
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      cancel();
      cancel_ = std::move(other.cancel_);
      other.cancel_ = nullptr;
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;

  void cancel() {
    if (cancel_) {
      // Clearing the member before the call means a cancel() reached from inside the callback
      // finds nothing to run.
      auto cancel = std::move(cancel_);
      cancel_ = nullptr;
      cancel();
    }
  }

 private:
  std::function<void()> cancel_;
};

}  // namespace Quellora
