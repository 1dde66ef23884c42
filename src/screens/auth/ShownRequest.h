#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "quellora/Subscription.h"

namespace Quellora {

// The pushed request a screen shows. Bound when the screen appears; once the
// shared state holds another request the binding is stale for good (a new
// request needs a new screen and a new gate). Main thread only.
class ShownRequest {
 public:
  // Binds `id` and watches the shared state; `onStale` runs on the main queue
  // when another request replaces it.
  void bind(std::optional<int64_t> id, std::function<void()> onStale);
  const std::optional<int64_t>& id() const { return state_->id; }
  bool isStale() const { return state_->stale; }
  // Not stale, the shared state's request checked right now.
  bool stillShown() const;

 private:
  struct State {
    std::optional<int64_t> id;
    bool stale = false;
    std::function<void()> onStale;
    void changed(const std::optional<int64_t>& now);
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
  Subscription subscription_;
};

}  // namespace Quellora
