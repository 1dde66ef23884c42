/*
 * Implements ShownRequest: bind subscribes to the shared request id and moves each change onto the
 * main queue, where State::changed follows a new id until displayed is set and marks the binding
 * stale after that.
 */
#include "screens/auth/ShownRequest.h"

#include <utility>

#include "platform/Services.h"
#include "platform/foundation/DispatchQueue.h"
#include "quellora/AppNotificationState.h"

namespace Quellora {

void ShownRequest::State::changed(const std::optional<int64_t>& now) {
  if (stale || now == id) return;
  if (displayed) {
    stale = true;
  } else {
    id = now;
  }
  if (onChange) onChange();
}

void ShownRequest::bind(std::optional<int64_t> id, std::function<void()> onChange, std::function<void()> onDisplayed) {
  // A new State for each bind empties the weak pointers held by older callbacks.
  subscription_.cancel();
  state_ = std::make_shared<State>();
  state_->id = id;
  state_->onChange = std::move(onChange);
  std::weak_ptr<State> weak = state_;
  auto main = platform::Services::current().mainQueue();
  subscription_ = AppNotificationState::shared().subscribeRequestId([weak, main](const std::optional<int64_t>& now) {
    auto apply = [weak, now] {
      if (auto state = weak.lock()) state->changed(now);
    };
    if (main->isCurrent()) {
      apply();
    } else {
      main->async(apply);
    }
  });
  // Queued after the subscription, so changes queued earlier are still followed.
  main->async([weak, onDisplayed = std::move(onDisplayed)] {
    auto state = weak.lock();
    if (!state) return;
    state->displayed = true;
    if (onDisplayed) onDisplayed();
  });
}

bool ShownRequest::stillShown() const {
  // Checks the current id at once, which can turn the binding stale and run onChange.
  state_->changed(AppNotificationState::shared().requestId());
  return !state_->stale;
}

}  // namespace Quellora
