#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "platform/ar/FaceTrackingUpdate.h"

namespace Quellora::platform {
class DispatchQueue;
}

namespace Quellora::platform::ar {

// Face tracking as the liveness capture drives it. Updates reach the handler on
// the main queue, one per tracked frame, while the session runs. The session
// never pauses or resumes itself: its owner does that on app activity changes.
class FaceTrackingSession {
 public:
  using UpdateHandler = std::function<void(const FaceTrackingUpdate&)>;

  virtual ~FaceTrackingSession() = default;

  virtual bool isSupported() const = 0;
  // Starts, or resumes where pause() left off.
  virtual void run() = 0;
  virtual void pause() = 0;
  virtual bool isRunning() const = 0;

  // The handler for didUpdate(anchors), set on behalf of `owner` (none: no one's);
  // replaces any earlier one.
  void setDidUpdate(UpdateHandler handler, const void* owner = nullptr) {
    std::lock_guard lock(ownerLock_);
    owner_ = owner;
    replaceDidUpdate(std::move(handler));
  }
  // Clears the handler if `owner` set the current one; false (nothing changed) otherwise.
  bool clearDidUpdate(const void* owner) {
    std::lock_guard lock(ownerLock_);
    if (!owner || owner_ != owner) return false;
    owner_ = nullptr;
    replaceDidUpdate(nullptr);
    return true;
  }

 protected:
  virtual void replaceDidUpdate(UpdateHandler handler) = 0;

 private:
  std::mutex ownerLock_;
  const void* owner_ = nullptr;
};

}  // namespace Quellora::platform::ar
