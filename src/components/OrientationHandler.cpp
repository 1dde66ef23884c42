#include "components/OrientationHandler.h"

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/Services.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"

namespace Quellora {
using platform::DeviceOrientation;

// What the queued checks reach: the handler while it lives, and the sequence numbers.
struct OrientationHandler::Shared {
  // Held while the handler is used, so that a release on another thread waits; recursive for
  // an observer that releases it.
  std::recursive_mutex mutex;
  OrientationHandler* handler = nullptr;  // cleared on release
  std::atomic<DeviceOrientation> desired;
  OrientationReader reader;
  std::atomic<uint64_t> issued{0};
  uint64_t published = 0;  // main queue only
};

namespace {
bool isLandscape(DeviceOrientation o) {
  return o == DeviceOrientation::landscapeLeft || o == DeviceOrientation::landscapeRight;
}
bool isPortrait(DeviceOrientation o) {
  return o == DeviceOrientation::portrait || o == DeviceOrientation::portraitUpsideDown;
}
}  // namespace

OrientationHandler::OrientationHandler(DeviceOrientation desiredOrientation, OrientationReader reader)
    : shared_(std::make_shared<Shared>()) {
  shared_->handler = this;
  shared_->desired = desiredOrientation;
  shared_->reader = reader ? std::move(reader) : [] {
    return platform::Services::current().deviceOrientation()->orientation();
  };
  std::weak_ptr<Shared> weak = shared_;
  subscription_ = platform::Services::current().notificationCenter()->addObserver(
      platform::DeviceOrientationProvider::didChangeNotification, [weak](const platform::Notification&) {
        auto shared = weak.lock();
        if (!shared) return;
        std::lock_guard lock(shared->mutex);
        if (shared->handler) shared->handler->checkOrientationAndShowAlert();
      });
}

OrientationHandler::~OrientationHandler() {
  subscription_.cancel();
  std::lock_guard lock(shared_->mutex);
  shared_->handler = nullptr;
}

DeviceOrientation OrientationHandler::desiredOrientation() const { return shared_->desired; }

void OrientationHandler::setDesiredOrientation(DeviceOrientation orientation) { shared_->desired = orientation; }

bool OrientationHandler::isMismatch(DeviceOrientation desired, DeviceOrientation current) {
  if (current == DeviceOrientation::faceUp) return false;
  return (isLandscape(desired) && !isLandscape(current)) || (isPortrait(desired) && !isPortrait(current));
}

void OrientationHandler::checkOrientationAndShowAlert() {
  auto shared = shared_;
  const uint64_t sequence = ++shared->issued;
  platform::Services::current().globalQueue()->async([shared, sequence] {
    const bool mismatch = isMismatch(shared->desired, shared->reader());
    platform::Services::current().mainQueue()->async([shared, sequence, mismatch] {
      // A check that finishes after a later one was shown is stale.
      if (sequence <= shared->published) return;
      shared->published = sequence;
      std::lock_guard lock(shared->mutex);
      if (shared->handler) shared->handler->showAlert.set(mismatch);
    });
  });
}

}  // namespace Quellora
