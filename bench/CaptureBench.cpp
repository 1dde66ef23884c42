// Camera engine costs per frame (real time, ms) on a drawn licence-back frame
// delivered as NV12, 1280 x 720 and 1920 x 1080: the newer-device path (eight
// frames skipped, one published), the older-device path's processing of one
// frame (publish, OCR enhancement, analysis with the real vision backend) and
// the enhancement alone. A processed frame whose analysis finds nothing is
// reported as an error, not a time.
#include <benchmark/benchmark.h>

#include <sched.h>

#include <opencv2/core.hpp>

#include "capture/CameraCaptureManager.h"
#include "capture/OCREnhancement.h"
#include "capture/UIDevice.h"
#include "platform/Services.h"
#include "platform/camera/Connection.h"
#include "platform/camera/PixelConversion.h"
#include "platform/device/DeviceInfo.h"
#include "platform/imaging/PixelStore.h"
#include "platform/vision/OpenCVVisionBackend.h"
#include "testing/fixtures/Document.h"
#include "testing/fixtures/Frame.h"

namespace {

using namespace Quellora;
namespace camera = Quellora::platform::camera;
using namespace Quellora::testing::fixtures;

const bool kOpenCVThreads = [] {
  cpu_set_t cpus;
  if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) cv::setNumThreads(CPU_COUNT(&cpus));
  return true;
}();

cv::Mat licenceBack(int height) {
  FrameOptions options;
  options.size = height == 720 ? cv::Size(1280, 720) : cv::Size(1920, 1080);
  options.widthShare = 0.55;
  options.perspective = 0.04;
  const std::string payload = "@\n\x1e\rANSI 636000100001DL00310050DLDAQD1234-5678-9012\nDCSDOE\nDACJANE\nDCGUTO\r";
  return Frames::compose(Documents::idBack(payload), options).image;
}

camera::SampleBuffer sampleOf(const cv::Mat& bgr) {
  camera::SampleBuffer sample;
  sample.imageBuffer = camera::makePixelBuffer(bgr, camera::PixelFormat::nv12FullRange);
  return sample;
}

// An engine on the given device model with the real analyses.
std::shared_ptr<CameraCaptureManager> engineOn(const std::string& model) {
  auto device = platform::DeviceInfo{};
  device.machineIdentifier = model;
  platform::Services::current().setDevice(std::make_shared<const platform::DeviceInfo>(device));
  platform::Services::current().setVision(std::make_shared<platform::vision::OpenCVVisionBackend>());
  UIDevice::resetForTesting();
  return CameraCaptureManager::create();
}

void deliver(CameraCaptureManager& engine, const camera::SampleBuffer& sample) {
  static auto video = camera::VideoDataOutput::create();
  camera::Connection connection(camera::UsageMode::lenient);
  engine.captureOutput(*video, sample, connection);
}

void BM_NewerDeviceFrame(benchmark::State& state) {
  auto engine = engineOn("iPhone15,2");
  const auto sample = sampleOf(licenceBack(int(state.range(0))));
  int64_t published = 0;
  auto subscription = engine->currentFrame.subscribe([&](const auto&) { ++published; });
  for (auto _ : state) deliver(*engine, sample);
  state.counters["published"] = double(published);
}
BENCHMARK(BM_NewerDeviceFrame)->Arg(720)->Arg(1080)->Unit(benchmark::kMillisecond)->UseRealTime();

// Nine frames: eight skipped and one published (the nominal throttle).
void BM_NewerDevicePublishedFrame(benchmark::State& state) {
  auto engine = engineOn("iPhone15,2");
  const auto sample = sampleOf(licenceBack(int(state.range(0))));
  for (auto _ : state)
    for (int i = 0; i < 9; ++i) deliver(*engine, sample);
}
BENCHMARK(BM_NewerDevicePublishedFrame)->Arg(720)->Arg(1080)->Unit(benchmark::kMillisecond)->UseRealTime();

// Two frames at the nominal interval of 2: one skipped, one processed.
void BM_ProcessFrameImmediately(benchmark::State& state) {
  auto engine = engineOn("iPhone13,2");
  const auto sample = sampleOf(licenceBack(int(state.range(0))));
  for (auto _ : state)
    for (int i = 0; i < 2; ++i) deliver(*engine, sample);
  if (engine->objectObservations().empty()) state.SkipWithError("the analysis found nothing");
}
BENCHMARK(BM_ProcessFrameImmediately)->Arg(720)->Arg(1080)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EnhanceImageForOCR(benchmark::State& state) {
  const platform::imaging::Image frame(platform::imaging::makeBitmap(licenceBack(int(state.range(0)))));
  for (auto _ : state) benchmark::DoNotOptimize(enhanceImageForOCR(frame, OCREnhancementType::document));
}
BENCHMARK(BM_EnhanceImageForOCR)->Arg(720)->Arg(1080)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
