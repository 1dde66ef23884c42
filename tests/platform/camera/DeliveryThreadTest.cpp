/*
 * Checks the real-time path: with a system clock and the last environment flag true (the harness
 * passes false), frames reach a delegate on a serial queue without the test calling pump(). The
 * same session is started and stopped twice, each time waiting for a cumulative count, then the
 * queue is flushed and a pump on the stopped session must find nothing due.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "CameraTestSupport.h"
#include "platform/camera/VideoDataOutput.h"
#include "platform/foundation/SystemClock.h"

namespace Quellora::platform::camera {
namespace {

using namespace std::chrono_literals;

// Counts deliveries under a mutex because they arrive on the queue's thread while the test thread
// waits.
class Counter final : public VideoDataOutputSampleBufferDelegate {
 public:
  void captureOutput(VideoDataOutput&, const SampleBuffer&, Connection&) override {
    std::lock_guard lock(mutex_);
    ++count_;
    changed_.notify_all();
  }
  // Twenty seconds leaves room for real-time scheduling; false on timeout lets the caller assert
  // instead of hanging.
  bool waitFor(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 20s, [&] { return count_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
};

// On the system clock the session's own thread delivers; stopping joins it promptly.
TEST(CaptureSessionThreadTest, SessionThreadDeliversAndStopsOnRequest) {
  auto clock = std::make_shared<SystemClock>();
  auto main = RunLoopQueue::create("main", clock);
  auto worker = ConcurrentQueue::create("worker", clock, 1);
  const CameraEnvironment environment{clock, main, worker, std::make_shared<NotificationCenter>(), nullptr,
                                      UsageMode::strict, true};
  CameraSystem system(environment, smallCatalogue(64, 48));
  const auto device = system.device("back-wide");
  device->lockForConfiguration();
  device->setActiveVideoMinFrameDuration({1, 60});
  device->unlockForConfiguration();
  scripted(device, true)->addFrame(solidFrame({1, 2, 3}, 64, 48));
  auto session = system.makeSession();
  session->addInput(DeviceInput::create(device));
  auto output = VideoDataOutput::create();
  auto delegate = std::make_shared<Counter>();
  auto queue = SerialQueue::create("VideoDataOutput", clock);
  output->setSampleBufferDelegate(delegate, queue);
  session->addOutput(output);

  // Counts are cumulative: the first run waits for 3 deliveries, the second for 6, so the
  // restarted session has to deliver again.
  for (int run = 0; run < 2; ++run) {
    session->startRunning();
    ASSERT_TRUE(delegate->waitFor(3 * (run + 1)));
    session->stopRunning();
    EXPECT_FALSE(session->isRunning());
  }
  queue->sync([] {});  // calls queued before the stop have run
  const auto delivered = output->deliveredFrameCount();
  // With the queue flushed and the session stopped, pump returns 0 and the delivered count stays
  // where it was.
  EXPECT_EQ(session->pump(), 0u) << "nothing falls due once stopped";
  EXPECT_EQ(output->deliveredFrameCount(), delivered);
}

}  // namespace
}  // namespace Quellora::platform::camera
