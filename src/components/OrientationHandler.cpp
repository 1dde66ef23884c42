/*
 * A shared block holds the desired orientation, the reader and the published flag, so queued work
 * can outlive the handler. Each orientation notification and each explicit check goes through
 * check(). It numbers the request, reads the device on the global queue and publishes the mismatch
 * on the main queue. Sequence numbers drop results that arrive after a newer one was published.
 * The released flag drops every result after destruction.
 */
#include "components/OrientationHandler.h"

#include <atomic>
#include <cstdint>

#include "platform/Services.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"

namespace Quellora {
using platform::DeviceOrientation;

// What the queued checks reach: the published value, whether the handler was
// released, and the sequence numbers.
struct OrientationHandler::Shared {
  platform::Published<bool> showAlert{false};
  std::atomic<bool> released{false};
  // Atomic because the global-queue read and setDesiredOrientation can run on different threads.
  std::atomic<DeviceOrientation> desired;
  OrientationReader reader;
  std::atomic<uint64_t> issued{0};
  // Not atomic: it is read and written only inside main-queue blocks.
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

// Reads the device on the global queue and publishes the result on the main queue,
// unless a later check was published first or the handler was released.
void OrientationHandler::check(const std::shared_ptr<Shared>& shared) {
  // Numbers follow call order. If checks 1 and 2 are issued and 2 is published first, check 1 then
  // arrives with 1 <= 2 and is dropped.
  const uint64_t sequence = ++shared->issued;
  platform::Services::current().globalQueue()->async([shared, sequence] {
    const bool mismatch = isMismatch(shared->desired, shared->reader());
    platform::Services::current().mainQueue()->async([shared, sequence, mismatch] {
      if (shared->released || sequence <= shared->published) return;
      shared->published = sequence;
      shared->showAlert.set(mismatch);
    });
  });
}

OrientationHandler::OrientationHandler(DeviceOrientation desiredOrientation, OrientationReader reader)
    : shared_(std::make_shared<Shared>()), showAlert(shared_->showAlert) {
  showAlert.reportTo(*this);
  shared_->desired = desiredOrientation;
  // An empty reader falls back to the services' orientation provider, which is queried at each
  // check.
  shared_->reader = reader ? std::move(reader) : [] {
    return platform::Services::current().deviceOrientation()->orientation();
  };
  // The observer holds only a weak reference, so the subscription keeps no Shared alive. A notice
  // after the last owner is gone is ignored.
  std::weak_ptr<Shared> weak = shared_;
  subscription_ = platform::Services::current().notificationCenter()->addObserver(
      platform::DeviceOrientationProvider::didChangeNotification, [weak](const platform::Notification&) {
        auto shared = weak.lock();
        if (shared && !shared->released) check(shared);
      });
}

OrientationHandler::~OrientationHandler() {
  // Cancelling stops new checks. Setting released then stops any result already queued from being
  // published.
  subscription_.cancel();
  shared_->released = true;
}

DeviceOrientation OrientationHandler::desiredOrientation() const { return shared_->desired; }

void OrientationHandler::setDesiredOrientation(DeviceOrientation orientation) { shared_->desired = orientation; }

bool OrientationHandler::isMismatch(DeviceOrientation desired, DeviceOrientation current) {
  // Example: desired landscapeLeft with current landscapeRight is the same family, so false. With
  // current portrait it is true.
  if (current == DeviceOrientation::faceUp) return false;
  return (isLandscape(desired) && !isLandscape(current)) || (isPortrait(desired) && !isPortrait(current));
}

void OrientationHandler::checkOrientationAndShowAlert() { check(shared_); }

}  // namespace Quellora
