#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/foundation/ObservableObject.h"
#include "quellora/Subscription.h"

namespace Quellora::platform {

// An observable value. Subscribers are called with the new value after each change,
// on the thread that made the change; will-change subscribers (and the owning
// object's objectWillChange) are called before the value is stored.
template <class T>
class Published {
 public:
  using Callback = std::function<void(const T&)>;

  Published() : state_(std::make_shared<State>()) {}
  explicit Published(T initial) : state_(std::make_shared<State>()) { state_->value = std::move(initial); }
  // A member of `owner`: each change is first reported to owner.objectWillChange().
  Published(T initial, const ObservableObject& owner) : Published(std::move(initial)) { reportTo(owner); }

  void reportTo(const ObservableObject& owner) { ownerWillChange_ = owner.objectWillChange(); }

  T value() const {
    std::lock_guard lock(state_->mutex);
    return state_->value;
  }

  void set(T value) {
    modify([&](T& current) { current = std::move(value); });
  }

  // Changes the value in place under the lock, then notifies once.
  template <class F>
  void modify(F&& change) {
    willChange_.send();
    if (ownerWillChange_) ownerWillChange_->send();
    T copy;
    std::map<uint64_t, Callback> callbacks;
    {
      std::lock_guard lock(state_->mutex);
      change(state_->value);
      copy = state_->value;
      callbacks = state_->callbacks;
    }
    for (auto& [id, callback] : callbacks) callback(copy);
  }

  // Called before each change is stored.
  [[nodiscard]] Subscription subscribeWillChange(std::function<void()> callback) {
    return willChange_.subscribe(std::move(callback));
  }

  [[nodiscard]] Subscription subscribe(Callback callback) {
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

 private:
  struct State {
    std::mutex mutex;
    T value{};
    std::map<uint64_t, Callback> callbacks;
    uint64_t nextId = 1;
  };
  std::shared_ptr<State> state_;
  Signal<> willChange_;
  std::optional<Signal<>> ownerWillChange_;
};

}  // namespace Quellora::platform
