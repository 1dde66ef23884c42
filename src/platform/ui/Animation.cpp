#include "platform/ui/Animation.h"

namespace Quellora::platform::ui {

namespace {
thread_local std::optional<Animation> current;
}

void withAnimation(const Animation& animation, const std::function<void()>& changes) {
  const std::optional<Animation> outer = current;
  current = animation;
  struct Restore {
    const std::optional<Animation>& outer;
    ~Restore() { current = outer; }
  } restore{outer};
  changes();
}

std::optional<Animation> currentAnimation() { return current; }

}  // namespace Quellora::platform::ui
