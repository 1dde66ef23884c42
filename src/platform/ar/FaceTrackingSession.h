#pragma once

#include <functional>
#include <memory>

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
  // The handler for didUpdate(anchors); replaces any earlier one.
  virtual void setDidUpdate(UpdateHandler handler) = 0;
};

}  // namespace Quellora::platform::ar
