/*
 * Passes frames to a weakly held delegate on its dispatch queue, bounding how many are in flight
 * with an atomic slot count. The session reserves a slot, then delivers into it, and each queued
 * call releases the slot when done, waking waitForDeliveries().
 */
#include "platform/camera/VideoDataOutput.h"

#include "platform/foundation/DispatchQueue.h"

namespace Quellora::platform::camera {

std::shared_ptr<VideoDataOutput> VideoDataOutput::create() {
  return std::shared_ptr<VideoDataOutput>(new VideoDataOutput());
}

void VideoDataOutput::setSampleBufferDelegate(std::weak_ptr<VideoDataOutputSampleBufferDelegate> delegate,
                                              std::shared_ptr<DispatchQueue> queue) {
  std::lock_guard lock(delegateMutex_);
  delegate_ = std::move(delegate);
  queue_ = std::move(queue);
}

bool VideoDataOutput::reserveDelivery() {
  {
    std::lock_guard lock(delegateMutex_);
    if (!queue_ || delegate_.expired()) return false;
  }
  // With discard there is 1 slot, the call in progress; otherwise there are 1 + 4 = 5.
  const int64_t limit = discardLate_ ? 1 : 1 + waitingFramesWhenKept;
  int64_t current = outstanding_.load();
  while (current < limit) {
    // A failed exchange reloads current, so the loop retries until it wins or reaches the limit.
    if (outstanding_.compare_exchange_weak(current, current + 1)) return true;
  }
  ++dropped_;
  return false;
}

void VideoDataOutput::deliver(SampleBuffer sample) {
  std::shared_ptr<DispatchQueue> queue;
  std::weak_ptr<VideoDataOutputSampleBufferDelegate> delegate;
  {
    std::lock_guard lock(delegateMutex_);
    queue = queue_;
    delegate = delegate_;
  }
  auto connection = this->connection();
  // The reserved slot must be freed here, or waitForDeliveries() would never return.
  if (!queue || !connection) {
    releaseSlot();
    return;
  }
  queue->async([self = shared_from_this(), delegate, connection, sample = std::move(sample)] {
    // A delegate gone by now is skipped uncounted, but the slot is still released.
    if (auto target = delegate.lock()) {
      ++self->delivered_;
      target->captureOutput(*self, sample, *connection);
    }
    self->releaseSlot();
  });
}

void VideoDataOutput::releaseSlot() {
  --outstanding_;
  outstanding_.notify_all();
}

void VideoDataOutput::waitForDeliveries() const {
  for (int64_t current = outstanding_.load(); current != 0; current = outstanding_.load()) outstanding_.wait(current);
}

}  // namespace Quellora::platform::camera
