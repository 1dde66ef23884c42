// Picture analysis and filter costs on drawn fixture frames (real time, ms):
// 1280 x 720 and 1920 x 1080, one and two threads each analysing its own frames.
// A run whose analysis finds nothing is reported as an error, not a time.
#include <benchmark/benchmark.h>

#include <sched.h>

#include <map>
#include <mutex>

#include <opencv2/imgproc.hpp>

#include "platform/imaging/ImageFilters.h"
#include "platform/imaging/PixelStore.h"
#include "platform/vision/OpenCVVisionBackend.h"
#include "testing/fixtures/Document.h"
#include "testing/fixtures/Frame.h"
#include "testing/fixtures/Mrz.h"

namespace {

using namespace Quellora;
using namespace Quellora::testing::fixtures;
using platform::imaging::Image;
using platform::imaging::FilterImage;
namespace Filters = platform::imaging::ImageFilters;

// OpenCV's own thread pool sized to the cores this process may use (taskset),
// not to the machine's.
const bool kOpenCVThreads = [] {
  // sched_getaffinity with pid 0 reads the calling thread's mask, and this runs during static
  // initialisation, before any benchmark. If the call fails, OpenCV keeps its default pool size.
  cpu_set_t cpus;
  if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) cv::setNumThreads(CPU_COUNT(&cpus));
  return true;
}();

enum class Scene { idFront, idBack, idBackCloseUp, mrzBand };

// The payload is handed to the licence-back fixture, so the drawn back carries a code for the
// barcode benchmarks to find.
std::string licencePayload() {
  return "@\n\x1e\rANSI 636000100001DL00310175DLDAQD1234-5678-9012\nDCSDOE\nDACJANE\nDADALEXANDRA\nDBB01311990\n"
         "DBA01312030\nDBD01312022\nDBC2\nDAYBRN\nDAU067 in\nDAG1234 MAPLE AVENUE\nDAISPRINGFIELD\nDAJNU\n"
         "DAK123450000\nDCGUTO\r";
}

// A height of 720 gives 1280 x 720, and any other height gives 1920 x 1080. The close-up takes
// only the size from the options, ignoring width share and perspective. The MRZ scene draws the
// passport at 0.6 of the width and returns just its MRZ band.
Image frameOf(Scene scene, int height) {
  FrameOptions options;
  options.size = height == 720 ? cv::Size(1280, 720) : cv::Size(1920, 1080);
  options.widthShare = 0.55;
  options.perspective = 0.04;
  if (scene == Scene::idFront) return Image(platform::imaging::makeBitmap(Frames::compose(Documents::idFront(), options).image));
  if (scene == Scene::idBack) {
    return Image(platform::imaging::makeBitmap(Frames::compose(Documents::idBack(licencePayload()), options).image));
  }
  if (scene == Scene::idBackCloseUp) {
    return Image(platform::imaging::makeBitmap(Frames::closeUp(Documents::idBack(licencePayload()), 1.0, 0, options.size).image));
  }
  PassportFields passport;
  passport.mrz = Mrz::td3("UTO", "ERIKSSON", "ANNA MARIA", "L898902C3", "UTO", "740812", 'F', "320415", "ZE184226B");
  options.widthShare = 0.6;
  const Frame frame = Frames::compose(Documents::passportPage(passport), options);
  // This relies on compose having located the MRZ. Intersecting with the frame bounds trims any
  // part of the band that falls outside the picture, so the crop stays inside the image.
  const cv::Rect band = cv::Rect(*frame.mrz) & cv::Rect(0, 0, options.size.width, options.size.height);
  // clone gives the bitmap its own pixels instead of a view into the whole composed frame.
  return Image(platform::imaging::makeBitmap(frame.image(band).clone()));
}

// Frames are drawn once, before any timing.
const Image& frame(Scene scene, int height) {
  // With Threads(2), both threads ask for their frame at start-up. The lock lets the first caller
  // draw it while the other waits, and drawing happens before timing begins. std::map keeps
  // element references valid across later insertions, so a returned reference stays usable through
  // the timed loop.
  static std::mutex mutex;
  static std::map<std::pair<Scene, int>, Image> frames;
  std::lock_guard lock(mutex);
  auto it = frames.find({scene, height});
  if (it == frames.end()) it = frames.emplace(std::make_pair(scene, height), frameOf(scene, height)).first;
  return it->second;
}

// Args and thread counts combine, so each benchmark runs four ways: 720 and 1080, each with one
// and two threads. state.range(0) carries the height.
void configure(benchmark::internal::Benchmark* b) {
  b->Arg(720)->Arg(1080)->Threads(1)->Threads(2)->UseRealTime()->Unit(benchmark::kMillisecond);
}

template <class Analysis>
void run(benchmark::State& state, Scene scene, Analysis analysis) {
  // Threads share the cached picture but each builds its own backend.
  const Image& picture = frame(scene, int(state.range(0)));
  platform::vision::OpenCVVisionBackend vision;
  // An untimed first call checks that the scene yields a result at all; if it does not, the whole
  // run is reported as an error.
  if (!analysis(vision, picture)) {  // warms the per-thread engines too
    state.SkipWithError("nothing found");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(analysis(vision, picture));
}

void BM_Grey(benchmark::State& state) {
  // BM_Grey is a baseline: a plain BGRA-to-grey conversion of the licence back. cvtColor reuses
  // the output Mat once it has the right size, so only the first iteration allocates.
  const cv::Mat& pixels = platform::imaging::matOf(*frame(Scene::idBack, int(state.range(0))).bitmap());
  cv::Mat grey;
  for (auto _ : state) cv::cvtColor(pixels, grey, cv::COLOR_BGRA2GRAY);
}
BENCHMARK(BM_Grey)->Apply(configure);

void BM_Face(benchmark::State& state) {
  run(state, Scene::idFront, [](auto& v, const Image& p) { return !v.detectFaces(p).empty(); });
}
BENCHMARK(BM_Face)->Apply(configure);

void BM_Quad(benchmark::State& state) {
  run(state, Scene::idBack, [](auto& v, const Image& p) { return !v.detectDocuments(p).empty(); });
}
BENCHMARK(BM_Quad)->Apply(configure);

void BM_PDF417(benchmark::State& state) {
  run(state, Scene::idBack, [](auto& v, const Image& p) { return !v.detectBarcodes(p).empty(); });
}
BENCHMARK(BM_PDF417)->Apply(configure);

void BM_TextIdFront(benchmark::State& state) {
  run(state, Scene::idFront, [](auto& v, const Image& p) { return !v.recognizeText(p).empty(); });
}
BENCHMARK(BM_TextIdFront)->Apply(configure);

void BM_TextMrzBand(benchmark::State& state) {
  run(state, Scene::mrzBand, [](auto& v, const Image& p) { return !v.recognizeText(p, {false}).empty(); });
}
BENCHMARK(BM_TextMrzBand)->Apply(configure);

// What the capture engine asks of one licence-back frame: faces, document, barcode.
void BM_WholeFrame(benchmark::State& state) {
  // The face result is discarded but kept from being optimised away. Because && short-circuits, no
  // barcode search runs when no document is found.
  run(state, Scene::idBack, [](auto& v, const Image& p) {
    benchmark::DoNotOptimize(v.detectFaces(p));
    const bool document = !v.detectDocuments(p).empty();
    return document && !v.detectBarcodes(p).empty();
  });
}
BENCHMARK(BM_WholeFrame)->Apply(configure);

// The card filling the frame: the warped document holds no whole symbol, so
// the barcode comes from the fallbacks (warp with a margin, whole picture).
void BM_PDF417CloseUp(benchmark::State& state) {
  run(state, Scene::idBackCloseUp, [](auto& v, const Image& p) { return !v.detectBarcodes(p).empty(); });
}
BENCHMARK(BM_PDF417CloseUp)->Apply(configure);

// A document without a barcode (the licence front): the warp, the warp with a
// margin and the whole picture all fail, the dearest barcode search.
void BM_PDF417WithoutBarcode(benchmark::State& state) {
  // The test is inverted here: success means no barcode, so a found barcode turns the run into an
  // error.
  run(state, Scene::idFront, [](auto& v, const Image& p) { return v.detectBarcodes(p).empty(); });
}
BENCHMARK(BM_PDF417WithoutBarcode)->Apply(configure);

// The same in the analysis of a whole frame.
void BM_WholeFrameWithoutBarcode(benchmark::State& state) {
  run(state, Scene::idFront, [](auto& v, const Image& p) {
    benchmark::DoNotOptimize(v.detectFaces(p));
    const bool document = !v.detectDocuments(p).empty();
    return document && v.detectBarcodes(p).empty();
  });
}
BENCHMARK(BM_WholeFrameWithoutBarcode)->Apply(configure);

template <class Filter>
void runFilter(benchmark::State& state, Filter filter) {
  // The filter input is converted once, untimed, and every filter benchmark uses the licence
  // front.
  const FilterImage input = FilterImage::from(*frame(Scene::idFront, int(state.range(0))).bitmap());
  for (auto _ : state) benchmark::DoNotOptimize(filter(input));
}

void BM_FilterMono(benchmark::State& s) { runFilter(s, [](auto& i) { return Filters::mono(i); }); }
void BM_FilterColorControls(benchmark::State& s) {
  runFilter(s, [](auto& i) { return Filters::colorControls(i, 0.8, 0.05, 1.2); });
}
void BM_FilterMonochrome(benchmark::State& s) {
  runFilter(s, [](auto& i) { return Filters::monochrome(i, {0.6, 0.45, 0.3, 1}, 0.7); });
}
void BM_FilterExposure(benchmark::State& s) { runFilter(s, [](auto& i) { return Filters::exposureAdjust(i, 0.5); }); }
void BM_FilterNoiseReduction(benchmark::State& s) {
  runFilter(s, [](auto& i) { return Filters::noiseReduction(i, 0.02, 0.4); });
}
void BM_FilterUnsharpMask(benchmark::State& s) { runFilter(s, [](auto& i) { return Filters::unsharpMask(i, 2.5, 0.5); }); }
void BM_FilterPerspective(benchmark::State& s) {
  runFilter(s, [](auto& i) {
    // Corners are fractions of the extent, so both sizes get the same relative quad; at 1280 x 720
    // the first corner is (256, 576).
    const double w = i.extent().size.width, h = i.extent().size.height;
    return Filters::perspectiveCorrection(i, {0.2 * w, 0.8 * h}, {0.8 * w, 0.78 * h}, {0.82 * w, 0.2 * h},
                                          {0.18 * w, 0.22 * h});
  });
}
void BM_FilterAreaAverage(benchmark::State& s) { runFilter(s, [](auto& i) { return Filters::areaAverage(i); }); }
void BM_FilterAreaHistogram(benchmark::State& s) {
  runFilter(s, [](auto& i) { return Filters::areaHistogram(i, std::nullopt, 64, 1); });
}
void BM_FilterEdges(benchmark::State& s) { runFilter(s, [](auto& i) { return Filters::edges(i, 1); }); }
BENCHMARK(BM_FilterMono)->Apply(configure);
BENCHMARK(BM_FilterColorControls)->Apply(configure);
BENCHMARK(BM_FilterMonochrome)->Apply(configure);
BENCHMARK(BM_FilterExposure)->Apply(configure);
BENCHMARK(BM_FilterNoiseReduction)->Apply(configure);
BENCHMARK(BM_FilterUnsharpMask)->Apply(configure);
BENCHMARK(BM_FilterPerspective)->Apply(configure);
BENCHMARK(BM_FilterAreaAverage)->Apply(configure);
BENCHMARK(BM_FilterAreaHistogram)->Apply(configure);
BENCHMARK(BM_FilterEdges)->Apply(configure);

}  // namespace
