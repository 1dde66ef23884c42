/*
 * Drives capture sessions on the harness's manual clock and checks what each output hands its
 * delegate: late video frames dropped or queued, waiting out deliveries before a delegate is let
 * go, gaps, ends and source failures stopping the session with notifications, pacing at the active
 * frame rate, metadata filtering and throttling, and still photos. Each test configures the
 * back-wide device, scripts its frames, builds a session with one output and delegate, then moves
 * time with advanceFrames or clock().advance plus pump(). Where delegates run on the main queue
 * the test drains it before looking; delegates fed from worker threads record under a mutex and
 * offer timed waits.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

#include "CameraTestSupport.h"
#include "platform/camera/CameraError.h"
#include "platform/camera/MetadataOutput.h"
#include "platform/camera/PhotoOutput.h"
#include "platform/camera/PixelConversion.h"
#include "platform/camera/VideoDataOutput.h"
#include "platform/imaging/ImageCodec.h"
#include "platform/imaging/PixelStore.h"

namespace Quellora::platform::camera {
namespace {

using namespace std::chrono_literals;

// Records samples; optionally blocks every call until released.
class RecordingDelegate final : public VideoDataOutputSampleBufferDelegate {
 public:
  // With blocks set, every captureOutput call parks until release(); the tests use this to keep
  // one frame occupying the delegate while more frames fall due.
  explicit RecordingDelegate(bool blocks = false) : blocked_(blocks) {}

  // Counts the call as in flight before waiting, so waitInFlight sees a call that is still
  // blocked, and keeps the highest concurrent count; the sample is recorded only after release, so
  // samples_ lags inFlight_ while blocked.
  void captureOutput(VideoDataOutput&, const SampleBuffer& sample, Connection&) override {
    std::unique_lock lock(mutex_);
    ++inFlight_;
    maxInFlight_ = std::max(maxInFlight_, inFlight_);
    changed_.notify_all();
    changed_.wait(lock, [&] { return !blocked_; });
    samples_.push_back(sample);
    --inFlight_;
    changed_.notify_all();
  }
  void release() {
    std::lock_guard lock(mutex_);
    blocked_ = false;
    changed_.notify_all();
  }
  // Waits at most ten seconds for at least calls recorded samples and returns false on timeout, so
  // callers can ASSERT instead of hanging.
  bool waitFor(size_t calls) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return samples_.size() >= calls; });
  }
  bool waitInFlight(int calls) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return inFlight_ >= calls; });
  }
  std::vector<SampleBuffer> samples() {
    std::lock_guard lock(mutex_);
    return samples_;
  }
  int maxInFlight() {
    std::lock_guard lock(mutex_);
    return maxInFlight_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool blocked_;
  int inFlight_ = 0;
  int maxInFlight_ = 0;
  std::vector<SampleBuffer> samples_;
};

// One row of the late-frame table: whether the output discards late frames, how many of the ten
// frames that fall due the delegate should see, and how many the output should count as dropped.
struct DeliveryCase {
  bool discardLate;
  uint64_t delivered;
  uint64_t dropped;
};

class LateFrameTest : public ::testing::TestWithParam<DeliveryCase> {};

// The first frame blocks the delegate and nine more fall due while it is held; with discarding all
// nine are dropped (1 delivered, 9 dropped), without it the expectations allow four to wait behind
// the blocked call (1 + 4 = 5 delivered, 5 dropped).
TEST_P(LateFrameTest, BusyDelegateSeesFramesAsTheSettingSays) {
  const DeliveryCase expected = GetParam();
  CameraHarness camera;
  const auto device = camera.system->device("back-wide");
  device->lockForConfiguration();
  device->setActiveFormat(1);  // 1280x720
  device->setActiveVideoMinFrameDuration({1, 30});
  device->unlockForConfiguration();
  scripted(device, true)->addFrame(solidFrame({10, 20, 30}, 1280, 720));
  auto session = camera.sessionWith(device);
  auto output = VideoDataOutput::create();
  output->setAlwaysDiscardsLateVideoFrames(expected.discardLate);
  auto delegate = std::make_shared<RecordingDelegate>(true);
  // Late frames are discarded even on a concurrent queue; kept ones wait on a serial queue.
  std::shared_ptr<DispatchQueue> queue;
  if (expected.discardLate) {
    queue = ConcurrentQueue::create("VideoDataOutput", Services::current().clock(), 4);
  } else {
    queue = SerialQueue::create("VideoDataOutput", Services::current().clock());
  }
  output->setSampleBufferDelegate(delegate, queue);
  session->addOutput(output);
  session->startRunning();

  // The frame due at start plus 1/30 s goes to the delegate and blocks there; waitInFlight
  // confirms the call is running before more frames arrive, so the drops below are counted against
  // a busy delegate.
  EXPECT_EQ(camera.advanceFrames(*session, *device, 1), 1u);
  ASSERT_TRUE(delegate->waitInFlight(1));
  EXPECT_EQ(camera.advanceFrames(*session, *device, 9), 9u);
  // Drops are already counted while the delegate is still blocked, before release.
  EXPECT_EQ(output->droppedFrameCount(), expected.dropped);
  delegate->release();
  ASSERT_TRUE(delegate->waitFor(expected.delivered));
  session->stopRunning();
  EXPECT_EQ(output->deliveredFrameCount(), expected.delivered);
  // With discarding, at most one call is ever inside the delegate even though its queue has four
  // threads.
  EXPECT_LE(delegate->maxInFlight(), expected.discardLate ? 1 : 4);
  const auto samples = delegate->samples();
  ASSERT_EQ(samples.size(), expected.delivered);
  // The timestamp is the frame's due time, one interval of 1/30 s after the clock's start, and the
  // pixels arrive as full-range NV12 although the scripted frame was BGR.
  EXPECT_EQ(samples[0].frameNumber, 0);
  EXPECT_EQ(samples[0].timestamp, ManualClock::defaultStart() + std::chrono::duration_cast<Duration>(
                                                                    std::chrono::duration<double>(1.0 / 30)));
  ASSERT_TRUE(samples[0].imageBuffer);
  EXPECT_EQ(samples[0].imageBuffer->format(), PixelFormat::nv12FullRange);
}

// Both rows start from the same ten due frames, so delivered plus dropped is 10 in each.
INSTANTIATE_TEST_SUITE_P(CaptureSession, LateFrameTest,
                         ::testing::Values(DeliveryCase{true, 1, 9}, DeliveryCase{false, 5, 5}));

// What lets go of a delegate waits for the frames already handed to its queue; until
// then a delivery holds the delegate and its queue's thread would outlive the owner.
TEST(VideoDataOutputTest, WaitingForDeliveriesOutlastsQueuedAndRunningDelegateCalls) {
  CameraHarness camera;
  const auto device = camera.system->device("back-wide");
  scripted(device, true)->addFrame(solidFrame({10, 20, 30}, 64, 36));
  auto session = camera.sessionWith(device);
  auto output = VideoDataOutput::create();
  output->setAlwaysDiscardsLateVideoFrames(false);
  auto delegate = std::make_shared<RecordingDelegate>(true);
  output->setSampleBufferDelegate(delegate, SerialQueue::create("VideoDataOutput", Services::current().clock()));
  session->addOutput(output);
  session->startRunning();
  // Three frames fall due: the first blocks the delegate on the serial queue and, with late frames
  // kept, the next two wait behind it on that queue.
  EXPECT_EQ(camera.advanceFrames(*session, *device, 1), 1u);
  ASSERT_TRUE(delegate->waitInFlight(1));
  EXPECT_EQ(camera.advanceFrames(*session, *device, 2), 2u);
  // stopRunning returns while the first call is still blocked, which is what the waiter then has
  // to outlast.
  session->stopRunning();

  // Runs on its own thread because waitForDeliveries blocks until the delegate is released; the
  // count and use_count are read right after the wait so both show the state at its return.
  auto waiter = std::async(std::launch::async, [&] {
    output->waitForDeliveries();
    return std::make_pair(delegate->samples().size(), delegate.use_count());
  });
  EXPECT_EQ(waiter.wait_for(0s), std::future_status::timeout);  // the first call is still blocked
  delegate->release();
  // After release the two queued calls run as well, so the waiter sees all three samples, and
  // use_count 1 means only the test's own pointer is left.
  const auto [seen, holders] = waiter.get();
  EXPECT_EQ(seen, 3u);
  EXPECT_EQ(holders, 1);  // no delivery holds the delegate any more
  output->waitForDeliveries();  // nothing in flight: returns at once
}

TEST(CaptureSessionTest, GapsEndsAndFailuresOfTheSource) {
  CameraHarness camera;
  const auto device = camera.system->device("back-wide");
  // The script does not repeat: one frame, then a gap, then a failure, then nothing.
  scripted(device)->addFrame(solidFrame({0, 0, 0})).addGap().addFailure("sensor unplugged");
  auto session = camera.sessionWith(device);
  auto output = VideoDataOutput::create();
  auto delegate = std::make_shared<RecordingDelegate>();
  output->setSampleBufferDelegate(delegate, Services::current().mainQueue());
  session->addOutput(output);
  std::vector<Notification> notices;
  // The empty name takes in all three notifications this test expects, in the order they are
  // posted.
  auto subscription = camera.center->addObserver("", [&](const Notification& n) { notices.push_back(n); });

  session->startRunning();
  EXPECT_TRUE(session->isRunning());
  // One interval delivers the scripted frame; the delegate runs on the main queue, so it must be
  // drained before samples are visible.
  camera.advanceFrames(*session, *device, 1);
  camera.services.drainMainQueue();
  // Two more intervals reach the gap, delivered as a sample without an image buffer, and then the
  // failure, which stops the session and posts a runtime error carrying the failure's text before
  // the stop notification.
  camera.advanceFrames(*session, *device, 2);
  camera.services.drainMainQueue();
  EXPECT_FALSE(session->isRunning());
  const auto samples = delegate->samples();
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_TRUE(samples[0].imageBuffer);
  EXPECT_FALSE(samples[1].imageBuffer) << "a gap is a sample without pixels";
  ASSERT_EQ(notices.size(), 3u);
  EXPECT_EQ(notices[0].name, CaptureSession::didStartRunningNotification);
  EXPECT_EQ(notices[1].name, CaptureSession::runtimeErrorNotification);
  EXPECT_EQ(notices[1].userInfo["AVCaptureSessionErrorKey"], "sensor unplugged");
  EXPECT_EQ(notices[2].name, CaptureSession::didStopRunningNotification);
  session->stopRunning();  // already stopped: returns at once

  // A factory that throws makes the next start fail: after the drain the session is not running,
  // the error text is the exception's, and pumping delivers nothing.
  device->setFrameSource([]() -> std::unique_ptr<FrameSource> { throw CameraError("webcam gone"); });
  session->startRunning();
  camera.services.drainMainQueue();
  EXPECT_FALSE(session->isRunning());
  EXPECT_EQ(notices.back().userInfo["AVCaptureSessionErrorKey"], "webcam gone");
  EXPECT_EQ(camera.advanceFrames(*session, *device, 3), 0u);
}

TEST(CaptureSessionTest, PacedAtTheActiveFrameRateAndStoppedWithoutFurtherFrames) {
  CameraHarness camera;
  const auto device = camera.system->device("back-wide");
  device->lockForConfiguration();
  // At 10 fps the interval is 100 ms, so frames fall due at 100, 200 and 300 ms after start.
  device->setActiveVideoMinFrameDuration({1, 10});
  device->unlockForConfiguration();
  scripted(device, true)->addGap();
  auto session = camera.sessionWith(device);
  auto output = VideoDataOutput::create();
  auto delegate = std::make_shared<RecordingDelegate>();
  output->setSampleBufferDelegate(delegate, Services::current().mainQueue());
  session->addOutput(output);
  session->startRunning();
  // 99 ms is short of the first due time, so pump delivers nothing; one more millisecond reaches
  // it exactly.
  camera.services.clock().advance(99ms);
  EXPECT_EQ(session->pump(), 0u);
  camera.services.clock().advance(1ms);
  EXPECT_EQ(session->pump(), 1u);
  camera.services.drainMainQueue();
  // At 250 ms only the 200 ms frame has fallen due since the last pump; the next step to 350 ms
  // brings the 300 ms one.
  camera.services.clock().advance(150ms);
  EXPECT_EQ(session->pump(), 1u);
  camera.services.drainMainQueue();
  camera.services.clock().advance(100ms);
  EXPECT_EQ(session->pump(), 1u);
  camera.services.drainMainQueue();
  session->stopRunning();
  // Once stopped, a whole second of clock time brings no frame.
  camera.services.clock().advance(1s);
  EXPECT_EQ(session->pump(), 0u);
  const auto samples = delegate->samples();
  ASSERT_EQ(samples.size(), 3u);
  for (size_t i = 0; i < samples.size(); ++i) {
    // Timestamps are the 100 ms due times, not the 250 and 350 ms at which pump was called.
    EXPECT_EQ(samples[i].timestamp, ManualClock::defaultStart() + std::chrono::milliseconds(100 * (i + 1)));
  }
}

TEST(MetadataOutputTest, ScriptedObjectsArriveOnTheMainQueueForRequestedTypesOnly) {
  CameraHarness camera;
  const auto device = camera.system->device("back-wide");
  scripted(device, true)->addFrame(solidFrame({0, 0, 0}));
  const MetadataObject code{MetadataObjectType::pdf417, {{0.1, 0.2}, {0.5, 0.3}}, "@\nANSI 636000"};
  const MetadataObject face{MetadataObjectType::face, {{0.6, 0.1}, {0.2, 0.3}}, std::nullopt};
  // Metadata is scripted per frame: frame 1 carries both objects, frame 2 only the face, frame 3
  // only the code.
  device->scriptMetadata(1, {code, face});
  device->scriptMetadata(2, {face});
  device->scriptMetadata(3, {code});
  auto session = camera.sessionWith(device);
  auto output = MetadataOutput::create();
  auto delegate = std::make_shared<MetadataRecorder>();
  output->setMetadataObjectsDelegate(delegate, Services::current().mainQueue());
  session->addOutput(output);
  // Only pdf417 is requested: frame 1 yields just the code, frame 2 yields nothing and is not
  // delivered at all, frame 3 yields the code, hence two deliveries.
  output->setMetadataObjectTypes({MetadataObjectType::pdf417});
  session->startRunning();
  // Five frames pass on the test thread; the delegate's queue is the main queue, so nothing
  // arrives until it is drained.
  camera.advanceFrames(*session, *device, 5);
  EXPECT_TRUE(delegate->deliveries.empty()) << "delivered on the main queue, not the caller's";
  camera.services.drainMainQueue();
  ASSERT_EQ(delegate->deliveries.size(), 2u);
  EXPECT_EQ(delegate->deliveries[0], std::vector{code});
  EXPECT_EQ(delegate->deliveries[1], std::vector{code});
  EXPECT_EQ(delegate->onMainQueue, (std::vector<bool>{true, true}));
  session->stopRunning();
}

TEST(MetadataOutputTest, DetectorIsAskedAtMostOncePer200Milliseconds) {
  CameraHarness camera;
  const auto device = camera.system->device("back-wide");
  device->lockForConfiguration();
  device->setActiveVideoMinFrameDuration({1, 30});
  device->unlockForConfiguration();
  scripted(device, true)->addFrame(solidFrame({0, 0, 0}));
  auto session = camera.sessionWith(device);
  auto output = MetadataOutput::create();
  auto delegate = std::make_shared<MetadataRecorder>();
  output->setMetadataObjectsDelegate(delegate, Services::current().mainQueue());
  session->addOutput(output);
  output->setMetadataObjectTypes({MetadataObjectType::face});
  int asked = 0;
  // The session's detector returns a face and a pdf417 object on every call and counts how often
  // it is asked; it sees the 64-wide scripted frame.
  session->setMetadataDetector([&](const Frame& frame) {
    ++asked;
    EXPECT_EQ(frame.width, 64);
    return std::vector<MetadataObject>{{MetadataObjectType::face, {}, std::nullopt},
                                       {MetadataObjectType::pdf417, {}, "x"}};
  });
  session->startRunning();
  // Thirty frames at 30 fps span one second, and a limit of one call per 200 ms gives five calls,
  // each delivering only the requested face.
  camera.advanceFrames(*session, *device, 30);  // one second
  camera.services.drainMainQueue();
  EXPECT_EQ(asked, 5);
  ASSERT_EQ(delegate->deliveries.size(), 5u);
  EXPECT_EQ(delegate->deliveries[0].size(), 1u) << "the PDF417 object was not requested";
  session->stopRunning();
}

// Records the single photo callback from whatever thread makes it, and whether that thread was the
// main queue's; wait() gives up after ten seconds.
class PhotoRecorder final : public PhotoCaptureDelegate {
 public:
  void photoOutput(PhotoOutput&, const CapturePhoto& photo, const std::optional<PhotoError>& error) override {
    std::lock_guard lock(mutex);
    onMainQueue = Services::current().mainQueue()->isCurrent();
    result = photo;
    failure = error;
    done.notify_all();
  }
  bool wait() {
    std::unique_lock lock(mutex);
    return done.wait_for(lock, 10s, [&] { return result.has_value(); });
  }
  std::mutex mutex;
  std::condition_variable done;
  std::optional<CapturePhoto> result;
  std::optional<PhotoError> failure;
  bool onMainQueue = true;
};

TEST(PhotoOutputTest, PhotoIsTheFullSizeStillAsJpegOnAWorker) {
  CameraHarness camera;
  const auto device = camera.system->device("back-wide");
  scripted(device, true)->addFrame(solidFrame({40, 90, 200}, 320, 180));
  auto session = camera.sessionWith(device);
  auto output = PhotoOutput::create();
  session->addOutput(output);
  EXPECT_TRUE(output->isContentAwareDistortionCorrectionSupported());
  // The settings ask for 4032x3024, yet the decoded JPEG below is 320 wide, the size of the
  // scripted frame.
  const PhotoSettings settings{4032, 3024, FlashMode::off, true, false};
  // Capturing before the session runs throws a usage error instead of calling the delegate.
  EXPECT_THROW(output->capturePhoto(settings, std::make_shared<PhotoRecorder>()), CameraUsageError)
      << "not running";
  session->startRunning();
  camera.advanceFrames(*session, *device, 1);

  auto recorder = std::make_shared<PhotoRecorder>();
  output->capturePhoto(settings, recorder);
  ASSERT_TRUE(recorder->wait());
  EXPECT_FALSE(recorder->onMainQueue);
  EXPECT_FALSE(recorder->failure);
  ASSERT_TRUE(recorder->result->fileDataRepresentation());
  const Bytes& jpeg = *recorder->result->fileDataRepresentation();
  const auto decoded = imaging::ImageCodec::decode(jpeg, imaging::ImageCodec::cameraFrameBudget);
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->bitmap()->width(), 320);
  // The centre pixel (row 90, column 160) keeps the source's third colour component of 200 within
  // JPEG error of 3.
  EXPECT_NEAR(imaging::matOf(*decoded->bitmap()).at<cv::Vec4b>(90, 160)[2], 200, 3);
  // The output records each settings value it was given; the last one equals what was passed.
  EXPECT_EQ(output->recordedSettings().back(), settings);

  // Faults set on the device act on later captures: first the photo bytes fail to decode, then the
  // capture reports an error and carries no file data.
  device->faults().photoUndecodable = true;
  auto undecodable = std::make_shared<PhotoRecorder>();
  output->capturePhoto(settings, undecodable);
  ASSERT_TRUE(undecodable->wait());
  const Bytes& junk = *undecodable->result->fileDataRepresentation();
  EXPECT_FALSE(imaging::ImageCodec::decode(junk, imaging::ImageCodec::cameraFrameBudget));

  device->faults().photoFails = true;
  auto failing = std::make_shared<PhotoRecorder>();
  output->capturePhoto(settings, failing);
  ASSERT_TRUE(failing->wait());
  ASSERT_TRUE(failing->failure);
  EXPECT_FALSE(failing->result->fileData);
  session->stopRunning();
}

}  // namespace
}  // namespace Quellora::platform::camera
