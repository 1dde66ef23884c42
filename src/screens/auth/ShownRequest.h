#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "quellora/Subscription.h"

namespace Quellora {

// The pushed request a screen shows: the one it first displays. Bound when the
// screen appears, it follows the shared state until the main queue has run the
// work queued before then (a hand-over recorded in the same turn as the
// presentation lands first); from then on another request makes the binding
// stale for good (a new request needs a new screen and a new gate). Main thread
// only.
class ShownRequest {
 public:
  // Binds `id` and watches the shared state; `onChange` runs on the main queue
  // when the binding follows another request or turns stale, `onDisplayed` once
  // the binding is the displayed one.
  void bind(std::optional<int64_t> id, std::function<void()> onChange, std::function<void()> onDisplayed = {});
  const std::optional<int64_t>& id() const { return state_->id; }
  bool isStale() const { return state_->stale; }
  // Not stale, the shared state's request checked right now.
  bool stillShown() const;

 private:
  struct State {
    std::optional<int64_t> id;
    bool displayed = false;
    bool stale = false;
    std::function<void()> onChange;
    void changed(const std::optional<int64_t>& now);
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
  Subscription subscription_;
};

}  // namespace Quellora
