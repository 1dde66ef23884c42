// Per delivered camera frame at 720p and 1080p (real time, ms): MJPEG video
// decode, BGR to NV12 and back, and the whole way from the video source to
// the delegate (decode, fit, NV12, hand-off to the delegate's queue), which
// scripts/bench-ceilings holds under a frame time at 1080p.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "platform/camera/CameraSystem.h"
#include "platform/camera/CaptureDevice.h"
#include "platform/camera/CaptureSession.h"
#include "platform/camera/DeviceInput.h"
#include "platform/camera/FrameSources.h"
#include "platform/camera/PixelConversion.h"
#include "platform/camera/VideoDataOutput.h"
#include "platform/camera/VideoFileSource.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NotificationCenter.h"

namespace {

using namespace Quellora::platform;
using namespace Quellora::platform::camera;
namespace fs = std::filesystem;

// A desk-like picture: gradient, noise, a card with text; shifted per frame.
cv::Mat scene(cv::Size size, int shift) {
  // Each row gets one colour, so the picture is a vertical gradient: blue runs from 90 toward 150
  // and red from 140 toward 100 as y goes down, and green stays at 110. Integer division means,
  // for example, y = 360 at 720 rows gives blue 90 + 30 = 120.
  cv::Mat picture(size, CV_8UC3);
  for (int y = 0; y < size.height; ++y)
    picture.row(y).setTo(cv::Scalar(90 + 60 * y / size.height, 110, 140 - 40 * y / size.height));
  cv::Mat noise(size, CV_8UC3);
  // The seed depends on the shift, so each clip frame gets different noise that is still the same
  // on every run.
  cv::RNG(7 + shift).fill(noise, cv::RNG::NORMAL, 0, 6);
  picture += noise;
  // The card is half the frame in each dimension, a quarter in from the top left, and it moves
  // right by `shift` pixels. The last clip frame shifts by 116, so its right edge is at 960 + 116
  // = 1076 at 1280 wide.
  const cv::Rect card(size.width / 4 + shift, size.height / 4, size.width / 2, size.height / 2);
  cv::rectangle(picture, card, cv::Scalar(235, 235, 230), cv::FILLED);
  // The eight text lines are spaced a ninth of the card's height apart. The font scale follows the
  // height: 0.8 at 720 and 1.2 at 1080.
  for (int line = 0; line < 8; ++line)
    cv::putText(picture, "DLN D1234567 DOE JOHN 1980-01-01", {card.x + 20, card.y + 40 + line * card.height / 9},
                cv::FONT_HERSHEY_SIMPLEX, size.height / 900.0, cv::Scalar(30, 30, 30), 2);
  return picture;
}

// An MJPEG clip of 30 frames in a temporary folder, made once per size.
class Clip {
 public:
  // The folder name carries the process id, so benchmark processes running at the same time do not
  // write over each other's clips.
  explicit Clip(cv::Size size) {
    folder_ = fs::temp_directory_path() / ("quellora-camera-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    file_ = folder_ / ("clip" + std::to_string(size.height) + ".avi");
    cv::VideoWriter writer(file_.string(), cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 30, size);
    // There are 30 frames at 30 fps, and each moves the card 4 pixels further than the one before,
    // so consecutive decoded frames differ.
    for (int i = 0; i < 30; ++i) writer.write(scene(size, i * 4));
  }
  // The error code keeps a failed removal from throwing out of the destructor.
  ~Clip() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  const fs::path& file() const { return file_; }

 private:
  fs::path folder_;
  fs::path file_;
};

// Any argument other than 1080 gives the 720p size.
cv::Size sizeOf(const benchmark::State& state) {
  return state.range(0) == 1080 ? cv::Size(1920, 1080) : cv::Size(1280, 720);
}

void BM_DecodeMJPEG(benchmark::State& state) {
  // The clip is written before the timed loop, once per benchmark run.
  const Clip clip(sizeOf(state));
  VideoFileSource source(clip.file(), true);
  for (auto _ : state) {
    const SourceItem item = source.next();
    // A source item that is not a frame ends the run as an error instead of timing it.
    if (item.kind != SourceItem::Kind::frame) return state.SkipWithError("no frame decoded");
    benchmark::DoNotOptimize(item.frame.pixels);
  }
}

void BM_BGRToNV12(benchmark::State& state) {
  const cv::Mat picture = scene(sizeOf(state), 0);
  for (auto _ : state) benchmark::DoNotOptimize(makePixelBuffer(picture, PixelFormat::nv12FullRange));
}

void BM_NV12ToBGR(benchmark::State& state) {
  // The NV12 buffer is made once, so only the conversion back to BGR is timed.
  const PixelBuffer buffer = makePixelBuffer(scene(sizeOf(state), 0), PixelFormat::nv12FullRange);
  for (auto _ : state) benchmark::DoNotOptimize(bgrOf(buffer));
}

// Waits for each frame at the delegate.
class Arrivals final : public VideoDataOutputSampleBufferDelegate {
 public:
  void captureOutput(VideoDataOutput&, const SampleBuffer& sample, Connection&) override {
    std::lock_guard lock(mutex_);
    // `ok_` latches: once any sample arrives without an image buffer, it stays false for the rest
    // of the run.
    ok_ = ok_ && sample.imageBuffer.has_value();
    ++count_;
    arrived_.notify_all();
  }
  // `count` is a running total, not a number of new frames. The call blocks until that many frames
  // have reached the delegate, then reports whether every one so far had pixels.
  bool waitFor(uint64_t count) {
    std::unique_lock lock(mutex_);
    arrived_.wait(lock, [&] { return count_ >= count; });
    return ok_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  uint64_t count_ = 0;
  bool ok_ = true;
};

void BM_SourceToDelegate(benchmark::State& state) {
  const cv::Size size = sizeOf(state);
  const Clip clip(size);
  // The clock is manual, so frames are only due when the benchmark advances it. Each timed step is
  // therefore exactly one frame.
  auto clock = std::make_shared<ManualClock>();
  auto main = RunLoopQueue::create("main", clock);
  auto worker = ConcurrentQueue::create("worker", clock, 1);
  const CameraEnvironment environment{clock, main, worker, std::make_shared<NotificationCenter>(), nullptr,
                                      UsageMode::strict, false};
  DeviceDescription description;
  description.uniqueID = "bench";
  description.localizedName = "Bench Camera";
  // This single format matches the benchmarked size at 30 fps, so the device delivers frames at
  // the size being measured.
  description.formats = {DeviceFormat{size.width, size.height, {{1, 30}}, {ColorSpace::sRGB}, 8, 34, 2000, false}};
  description.presets = {SessionPreset::high};
  auto device = std::make_shared<CaptureDevice>(description, environment);
  device->setFrameSource(frameSourceFactory("video-loop:" + clip.file().string(), nullptr));
  auto session = CaptureSession::create(environment);
  session->addInput(DeviceInput::create(device));
  auto output = VideoDataOutput::create();
  // The delegate's call may still be finishing when the next frame is due: keep it.
  output->setAlwaysDiscardsLateVideoFrames(false);
  auto delegate = std::make_shared<Arrivals>();
  auto queue = SerialQueue::create("VideoDataOutput", clock);
  output->setSampleBufferDelegate(delegate, queue);
  session->addOutput(output);
  session->startRunning();
  const auto frameTime = std::chrono::duration_cast<Duration>(std::chrono::duration<double>(1.0 / 30));
  uint64_t frames = 0;
  clock->advance(frameTime);  // the first frame opens the decoder: not timed
  session->pump();
  delegate->waitFor(++frames);
  // Each iteration advances one frame time, pumps the session and waits for that frame at the
  // delegate. The measured time therefore covers decoding through to the hand-off.
  for (auto _ : state) {
    clock->advance(frameTime);
    session->pump();
    if (!delegate->waitFor(++frames)) return state.SkipWithError("a frame arrived without pixels");
  }
  session->stopRunning();
  // This is read after stopping, so it counts every frame the output dropped during the run.
  state.counters["dropped"] = double(output->droppedFrameCount());
}

#define PER_SIZE(bench) BENCHMARK(bench)->Arg(720)->Arg(1080)->Unit(benchmark::kMillisecond)->UseRealTime()
PER_SIZE(BM_DecodeMJPEG);
PER_SIZE(BM_BGRToNV12);
PER_SIZE(BM_NV12ToBGR);
PER_SIZE(BM_SourceToDelegate);

}  // namespace
