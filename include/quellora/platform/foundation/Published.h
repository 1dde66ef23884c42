#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "quellora/platform/foundation/ObservableObject.h"
#include "quellora/Subscription.h"

namespace Quellora::platform {

// An observable value. Subscribers are called with the new value after each change
// (sink's first with the current one), on the thread that made the change;
// will-change subscribers (and the owning object's objectWillChange) are called
// before the value is stored.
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
    {
      std::lock_guard lock(state_->mutex);
      change(state_->value);
      copy = state_->value;
    }
    changed_.send(copy);
  }

  // Called before each change is stored.
  [[nodiscard]] Subscription subscribeWillChange(std::function<void()> callback) {
    return willChange_.subscribe(std::move(callback));
  }

  [[nodiscard]] Subscription subscribe(Callback callback) { return changed_.subscribe(std::move(callback)); }

  // The value's publisher: the current value at once, then each new one.
  [[nodiscard]] Subscription sink(Callback callback) {
    T current;
    Subscription subscription;
    {
      std::lock_guard lock(state_->mutex);
      current = state_->value;
      subscription = changed_.subscribe(callback);
    }
    callback(current);
    return subscription;
  }

 private:
  struct State {
    std::mutex mutex;
    T value{};
  };
  std::shared_ptr<State> state_;
  Signal<const T&> changed_;
  Signal<> willChange_;
  std::optional<Signal<>> ownerWillChange_;
};

}  // namespace Quellora::platform
