#pragma once

#include <atomic>
#include <memory>

#include "platform/camera/CaptureOutput.h"
#include "platform/camera/PixelBuffer.h"
#include "platform/camera/SampleBuffer.h"

namespace Quellora::platform {
class DispatchQueue;
}

namespace Quellora::platform::camera {

class VideoDataOutput;

class VideoDataOutputSampleBufferDelegate {
 public:
  virtual ~VideoDataOutputSampleBufferDelegate() = default;
  virtual void captureOutput(VideoDataOutput& output, const SampleBuffer& sample, Connection& connection) = 0;
};

// Frames to a delegate on its queue. With late-frame discard on, a frame due
// while the delegate is still busy is dropped (one call in flight, even on a
// concurrent queue); with it off, up to four frames wait and later ones drop.
class VideoDataOutput final : public CaptureOutput, public std::enable_shared_from_this<VideoDataOutput> {
 public:
  static constexpr int64_t waitingFramesWhenKept = 4;

  static std::shared_ptr<VideoDataOutput> create();

  PixelFormat pixelFormat() const { return pixelFormat_; }
  void setPixelFormat(PixelFormat format) { pixelFormat_ = format; }
  bool alwaysDiscardsLateVideoFrames() const { return discardLate_; }
  void setAlwaysDiscardsLateVideoFrames(bool discard) { discardLate_ = discard; }
  // The delegate is held weakly.
  void setSampleBufferDelegate(std::weak_ptr<VideoDataOutputSampleBufferDelegate> delegate,
                               std::shared_ptr<DispatchQueue> queue);

  // Frames handed to the delegate, and frames dropped for want of a slot.
  uint64_t deliveredFrameCount() const { return delivered_; }
  uint64_t droppedFrameCount() const { return dropped_; }

  // Session side: takes a delivery slot, or counts the frame as dropped and
  // returns false (also false, uncounted, without a delegate).
  bool reserveDelivery();
  // Delivers a sample into a slot taken with reserveDelivery().
  void deliver(SampleBuffer sample);
  // Blocks until no frame waits for the delegate or is in a delegate call; from then on
  // the delegate is held by no delivery. Not from the delegate's own queue.
  void waitForDeliveries() const;

 private:
  VideoDataOutput() = default;
  void releaseSlot();

  std::atomic<PixelFormat> pixelFormat_ = PixelFormat::nv12FullRange;
  std::atomic<bool> discardLate_ = true;
  mutable std::mutex delegateMutex_;
  std::weak_ptr<VideoDataOutputSampleBufferDelegate> delegate_;
  std::shared_ptr<DispatchQueue> queue_;
  std::atomic<int64_t> outstanding_ = 0;
  std::atomic<uint64_t> delivered_ = 0;
  std::atomic<uint64_t> dropped_ = 0;
};

}  // namespace Quellora::platform::camera
