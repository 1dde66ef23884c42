#pragma once

#include <functional>
#include <utility>

#include "quellora/platform/foundation/Signal.h"
#include "quellora/Subscription.h"

namespace Quellora::platform {

// A stream of values handed to the subscribers present at each send, on the
// sending thread. Nothing is kept: a later subscriber sees only later values.
template <class T>
class PassthroughSubject {
 public:
  using Callback = std::function<void(const T&)>;

  void send(const T& value) const { signal_.send(value); }

  [[nodiscard]] Subscription subscribe(Callback callback) const { return signal_.subscribe(std::move(callback)); }

 private:
  Signal<const T&> signal_;
};

}  // namespace Quellora::platform
