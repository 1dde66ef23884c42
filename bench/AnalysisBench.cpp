// The capture analyses on drawn fixture frames (real time, ms), 1280 x 720 and
// 1920 x 1080: the quality check and the lighting check (alone and together),
// the document reader on the ID front, the barcode reader on an ID back (the
// first attempt decodes) and on an empty desk (all 16 attempts fail), and on
// 3212 x 3212 pixels of 1-bit noise, rows repeated, which the document search
// takes for a large document (all 16 fail too). A run whose analysis does not
// give its expected answer is reported as an error.
#include <benchmark/benchmark.h>

#include <sched.h>

#include <cstdlib>
#include <map>
#include <mutex>

#include <opencv2/core.hpp>

#include "capture/BarcodeReader.h"
#include "capture/DocumentReader.h"
#include "capture/ImageQualityCheck.h"
#include "capture/LightingCheck.h"
#include "platform/imaging/ImageCodec.h"
#include "platform/imaging/PixelStore.h"
#include "platform/vision/CurrentVision.h"
#include "quellora/LogManager.h"
#include "testing/fixtures/Document.h"
#include "testing/fixtures/Frame.h"
#include "testing/fixtures/PictureFiles.h"

namespace {

using namespace Quellora;
using namespace Quellora::testing::fixtures;
using platform::imaging::Image;
using platform::imaging::Orientation;

const bool kSetUp = [] {
  cpu_set_t cpus;
  if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) cv::setNumThreads(CPU_COUNT(&cpus));
  LogManager::setLogLevel(std::getenv("BENCH_DEBUG") ? LogLevel::debug : LogLevel::error);  // the readers' debug lines are not part of the cost
  return true;
}();

enum class Scene { idFront, idBack, emptyDesk };

const std::string& licencePayload() {
  static const std::string payload =
      "@\n\x1e\rANSI 636015100002DL00410190ZT02310008DLDAQ12345678\nDCSSAMPLE\nDACJOHN\nDADQUINCY\nDBB04151985\n"
      "DBA04152031\nDBD04152023\nDBC1\nDAYBLU\nDAU070 IN\nDAG100 MAIN STREET\nDAIAUSTIN\nDAJTX\nDAK787010000\n"
      "DCGUSA\r";
  return payload;
}

Image frameOf(Scene scene, int height) {
  FrameOptions options;
  options.size = height == 720 ? cv::Size(1280, 720) : cv::Size(1920, 1080);
  options.widthShare = 0.6;
  options.perspective = 0.03;
  if (scene == Scene::emptyDesk) return Image(platform::imaging::makeBitmap(Frames::emptyDesk(options.size).image));
  const Document document = scene == Scene::idFront ? Documents::idFront() : Documents::idBack(licencePayload());
  return Image(platform::imaging::makeBitmap(Frames::compose(document, options).image));
}

// Frames are drawn once, before any timing.
const Image& frame(Scene scene, int height) {
  static std::mutex mutex;
  static std::map<std::pair<Scene, int>, Image> frames;
  std::lock_guard lock(mutex);
  auto it = frames.find({scene, height});
  if (it == frames.end()) it = frames.emplace(std::make_pair(scene, height), frameOf(scene, height)).first;
  return it->second;
}

void configure(benchmark::internal::Benchmark* b) {
  b->Arg(720)->Arg(1080)->UseRealTime()->Unit(benchmark::kMillisecond);
}

template <class Analysis>
void run(benchmark::State& state, const Image& picture, Analysis analysis) {
  if (!analysis(picture)) {  // warms the per-thread engines too
    state.SkipWithError("unexpected answer");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(analysis(picture));
}

template <class Analysis>
void run(benchmark::State& state, Scene scene, Analysis analysis) {
  run(state, frame(scene, int(state.range(0))), analysis);
}

// A verdict on the measured frame (the drawn card is bright enough to count as glare).
bool measured(const ImageCheckResult& r) {
  return r.isAcceptable || r.message == "Glare detected, please adjust lighting" ||
         r.message == "Please hold the phone steady";
}

void BM_QualityCheck(benchmark::State& state) {
  run(state, Scene::idFront, [](const Image& p) { return measured(analyzeImageQuality(p)); });
}
BENCHMARK(BM_QualityCheck)->Apply(configure);

void BM_Lighting(benchmark::State& state) {
  run(state, Scene::idFront, [](const Image& p) { return checkLighting(p).isAcceptable; });
}
BENCHMARK(BM_Lighting)->Apply(configure);

// What the ID validators ask of each frame before reading it.
void BM_QualityAndLighting(benchmark::State& state) {
  run(state, Scene::idFront,
      [](const Image& p) { return checkLighting(p).isAcceptable && measured(analyzeImageQuality(p)); });
}
BENCHMARK(BM_QualityAndLighting)->Apply(configure);

void BM_OcrDocument(benchmark::State& state) {
  run(state, Scene::idFront, [](const Image& p) {
    // At 720p the preparation can leave too little of the small print to read: the cost still counts.
    return DocumentReader(p, Orientation::up).ocrDocument().has_value();
  });
}
BENCHMARK(BM_OcrDocument)->Apply(configure);

void BM_ReadCodes(benchmark::State& state) {
  BarcodeReader reader;
  run(state, Scene::idBack, [&](const Image& p) { return reader.readCodes(p, Orientation::up) == licencePayload(); });
}
BENCHMARK(BM_ReadCodes)->Apply(configure);

// No barcode: the default row's 4 treatments x 4 orientations all fail.
void BM_ReadCodesFull(benchmark::State& state) {
  BarcodeReader reader;
  run(state, Scene::emptyDesk, [&](const Image& p) { return !reader.readCodes(p, Orientation::up).has_value(); });
}
BENCHMARK(BM_ReadCodesFull)->Apply(configure);

void BM_ReadCodesFullOnNoise(benchmark::State& state) {
  static const Image noise = *platform::imaging::ImageCodec::decode(PictureFiles::repeatedNoiseRows(3212));
  BarcodeReader reader;
  run(state, noise, [&](const Image& p) { return !reader.readCodes(p, Orientation::up).has_value(); });
}
BENCHMARK(BM_ReadCodesFullOnNoise)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
