/*
 * Broadcasts named notifications to observers kept in a shared State. addObserver stores each
 * callback under a fresh id. post copies the matching callbacks out under the mutex, then calls
 * them on the posting thread.
 */
#include "platform/foundation/NotificationCenter.h"

#include <vector>

namespace Quellora::platform {

NotificationCenter::NotificationCenter() : state_(std::make_shared<State>()) {}

Subscription NotificationCenter::addObserver(std::string name, Observer observer) {
  std::lock_guard lock(state_->mutex);
  const uint64_t id = state_->nextId++;
  state_->observers.emplace(id, std::make_pair(std::move(name), std::move(observer)));
  // The Subscription holds only a weak reference, so cancelling after the center is gone does
  // nothing.
  std::weak_ptr<State> weak = state_;
  return Subscription([weak, id] {
    if (auto state = weak.lock()) {
      std::lock_guard inner(state->mutex);
      state->observers.erase(id);
    }
  });
}

void NotificationCenter::post(std::string name, nlohmann::json object, nlohmann::json userInfo) {
  const Notification notification{std::move(name), std::move(object), std::move(userInfo)};
  std::vector<Observer> matching;
  {
    std::lock_guard lock(state_->mutex);
    for (const auto& [id, entry] : state_->observers) {
      if (entry.first.empty() || entry.first == notification.name) matching.push_back(entry.second);
    }
  }
  // These run outside the lock, so an observer may add or cancel observers without deadlock; a
  // callback already copied still runs for this post.
  for (const auto& observer : matching) observer(notification);
}

}  // namespace Quellora::platform
