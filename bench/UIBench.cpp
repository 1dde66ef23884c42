// The UI layer's frame cost (real time, ms): building, laying out and drawing a
// full-screen test view (text, a gradient background, a glow, images, symbols)
// at scale 2, and writing that frame as PNG. The demo writes a frame every
// 100 ms while animations run, so layout plus render must stay well below that.
#include <benchmark/benchmark.h>

#include <filesystem>

#include <opencv2/core.hpp>

#include "platform/imaging/PixelStore.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "testing/support/TemporaryFolder.h"
#include "testing/support/TestServices.h"

namespace {

using namespace Quellora::platform::ui;
namespace imaging = Quellora::platform::imaging;

// Each call builds a new tree from the same inputs. Only the photo is passed in, so every timed
// iteration lays out and draws the same content.
View testScreen(const std::shared_ptr<const imaging::Bitmap>& photo) {
  const LinearGradient background{{{Color::rgb(0.1, 0.2, 0.5), 0}, {Color::rgb(0.6, 0.2, 0.5), 1}}};
  std::vector<View> rows;
  for (int i = 0; i < 6; ++i) {
    // Odd rows get the checkmark symbol and even rows the warning triangle, so both symbols are
    // drawn in every frame.
    rows.push_back(HStack({Image::symbol(i % 2 ? "checkmark.circle.fill" : "exclamationmark.triangle.fill")
                               .foregroundColor(Color::white()),
                           Text::verbatim("Step " + std::to_string(i + 1) + ": hold the document flat and steady")
                               .foregroundColor(Color::white()),
                           Spacer()}));
  }
  return VStack({
                    Text::verbatim("Verify your identity").font(Font::textStyle(TextStyle::largeTitle)).foregroundColor(Color::white()),
                    Image::bitmap(photo, 2)
                        .resizable()
                        .aspectRatio(std::nullopt, false)
                        .frame({.width = 240, .height = 180})
                        .clipShape(RoundedRectangle(16)),
                    Circle()
                        .trim(0, 0.7)
                        .stroke(Color::white(), {.lineWidth = 6, .lineCap = LineCap::round})
                        .frame({.width = 80, .height = 80})
                        .rotationEffect(247.5)
                        .glow(Color::rgb(0.4, 0.8, 1), 8, 10),
                    VStack({.alignment = Alignment::leading()}, std::move(rows)).padding(),
                    Spacer(),
                    Text::verbatim("Continue")
                        .font(Font::textStyle(TextStyle::headline))
                        .foregroundColor(Color::white())
                        .frame({.maxWidth = INFINITY})
                        .padding()
                        .background(Capsule().fill(Color::blue()))
                        .shadow(6, 0, 3)
                        .padding(),
                })
      .frame({.maxWidth = INFINITY, .maxHeight = INFINITY})
      .background(background);
}

std::shared_ptr<const imaging::Bitmap> photo() {
  // The photo is 480 x 360, four 8-bit channels of uniform noise. cv::randu's upper bound is
  // exclusive, so values run 0 to 254, and noise leaves that part of the PNG frame nearly
  // incompressible.
  cv::Mat pixels(360, 480, CV_8UC4);
  cv::randu(pixels, cv::Scalar::all(0), cv::Scalar::all(255));
  return std::make_shared<const imaging::Bitmap>(imaging::makeBitmap(pixels));
}

void BM_LayoutAndRender(benchmark::State& state) {
  // The test services are created before any host and outlive the loop, so every host in the loop
  // is built and rendered while they exist.
  Quellora::testing::TestServices services;
  // The photo is made once, outside the loop, so generating the noise is not part of the measured
  // time.
  const auto picture = photo();
  for (auto _ : state) {
    // A new host each iteration means building the tree and laying it out are timed together with
    // the render, not only a redraw of a laid-out screen.
    ScreenHost host(testScreen(picture));
    benchmark::DoNotOptimize(host.render());
  }
}
// Wall-clock time is reported, the same kind of time as the 100 ms frame interval the layer must
// stay under.
BENCHMARK(BM_LayoutAndRender)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WritePNG(benchmark::State& state) {
  Quellora::testing::TestServices services;
  Quellora::testing::TemporaryFolder folder;
  // The frame is rendered once before timing, so the loop measures only PNG encoding and writing.
  // Every iteration overwrites the same file.
  ScreenHost host(testScreen(photo()));
  const Snapshot frame = host.render();
  for (auto _ : state) {
    // After SkipWithError the range loop stops at its next check, and the run is reported as an
    // error instead of a time.
    if (!frame.writePNG(folder.path() / "frame.png")) state.SkipWithError("the PNG was not written");
  }
}
BENCHMARK(BM_WritePNG)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
