#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "quellora/Subscription.h"

namespace Quellora::platform {

// A list of callbacks called on the sending thread, in subscription order.
// Copies share the list; a subscription outliving it ends quietly.
template <class... Args>
class Signal {
 public:
  using Callback = std::function<void(Args...)>;

  [[nodiscard]] Subscription subscribe(Callback callback) const {
    std::lock_guard lock(state_->mutex);
    const uint64_t id = state_->nextId++;
    state_->callbacks.emplace(id, std::move(callback));
    std::weak_ptr<State> weak = state_;
    return Subscription([weak, id] {
      if (auto state = weak.lock()) {
        std::lock_guard inner(state->mutex);
        state->callbacks.erase(id);
      }
    });
  }

  void send(Args... args) const {
    std::map<uint64_t, Callback> callbacks;
    {
      std::lock_guard lock(state_->mutex);
      callbacks = state_->callbacks;
    }
    for (auto& entry : callbacks) entry.second(args...);
  }

 private:
  struct State {
    std::mutex mutex;
    std::map<uint64_t, Callback> callbacks;
    uint64_t nextId = 1;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace Quellora::platform
