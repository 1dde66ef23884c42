/*
 * Tests for the ImageFilters functions. Each test builds a small BGRA cv::Mat, wraps it with
 * makeFilterImage and an extent, runs a filter, and reads the result back through matOf. Per-pixel
 * colour filters are checked on one-colour pictures against worked values. Edges, colour controls,
 * monochrome and sharpenedGrey are compared pixel by pixel with OpenCV or a scalar formula on
 * random pictures whose sizes are not round numbers. Crops, perspective correction and area
 * averages also check the extent, whose coordinates count up from the bottom.
 */
#include "platform/imaging/ImageFilters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/imaging/PixelStore.h"

namespace Quellora::platform::imaging {
namespace {

using namespace ImageFilters;

// A picture of one BGRA value.
FilterImage solid(cv::Vec4b bgra, int width = 3, int height = 2) {
  // The extent starts at the origin and spans the matrix, so one pixel is one unit; every channel,
  // alpha included, takes the matching value of `bgra`.
  return makeFilterImage(cv::Mat(height, width, CV_8UC4, cv::Scalar(bgra[0], bgra[1], bgra[2], bgra[3])),
                         {{0, 0}, {double(width), double(height)}});
}

// The matrix is indexed row first, so (2, 1) is the last pixel of a default 3 x 2 solid picture.
cv::Vec4b pixel(const FilterImage& image, int x = 0, int y = 0) { return matOf(image).at<cv::Vec4b>(y, x); }

// A 3 x 3 picture: columns 0-1 at 0, column 2 and on at `high` (grey, opaque).
FilterImage step(uint8_t high, int width = 5) {
  cv::Mat m(3, width, CV_8UC4, cv::Scalar(0, 0, 0, 255));
  // With the default width of 5, columns 0 and 1 stay black and columns 2 to 4 take `high`; alpha
  // is 255 everywhere.
  m.colRange(2, width).setTo(cv::Scalar(high, high, high, 255));
  return makeFilterImage(m, {{0, 0}, {double(width), 3}});
}

// `name` labels failures and becomes the test name; `filter` runs on a solid picture of `input`,
// and every pixel must equal `expected` exactly.
struct ColourCase {
  const char* name;
  std::function<FilterImage(const FilterImage&)> filter;
  cv::Vec4b input;
  cv::Vec4b expected;
};

class ColourFilterTest : public testing::TestWithParam<ColourCase> {};

TEST_P(ColourFilterTest, GivesTheFormulasValue) {
  const auto& c = GetParam();
  // At saturation 0.5, each of B 10, G 20 and R 200 becomes half itself plus half the luma: 41.34,
  // 46.34 and 136.34, which round to 41, 46 and 136. Brightness 0.2 adds 0.2 x 255 = 51, and 250
  // clamps to 255.
  const FilterImage out = c.filter(solid(c.input));
  // The monochrome colour is given red first, so {1, 0.5, 0} gives red 72.68 (73), green 36.34
  // (36) and blue 0. At intensity 0.5, red is 100 + 36.34, which gives 136.
  EXPECT_EQ(pixel(out), c.expected) << c.name;
  // Contrast 1.5 stretches about the middle: ((100/255 - 0.5) x 1.5 + 0.5) x 255 = 86.25 gives 86,
  // and 10 falls below 0 and clamps. Exposure +1 takes 128 to 176, not to twice the byte.
  EXPECT_EQ(pixel(out, 2, 1), c.expected) << c.name;
  // The far corner and the extent are checked, so a filter that writes only part of the picture or
  // moves it fails.
  EXPECT_EQ(out.extent(), solid(c.input).extent()) << c.name;
}

// Luma of B 10, G 20, R 200 is 72.68.
INSTANTIATE_TEST_SUITE_P(
    TinyPictures, ColourFilterTest,
    testing::Values(
        ColourCase{"mono", [](auto& i) { return mono(i); }, {10, 20, 200, 128}, {73, 73, 73, 128}},
        ColourCase{"identity controls", [](auto& i) { return colorControls(i, 1, 0, 1); }, {10, 20, 200, 9},
                   {10, 20, 200, 9}},
        ColourCase{"saturation 0", [](auto& i) { return colorControls(i, 0, 0, 1); }, {10, 20, 200, 255},
                   {73, 73, 73, 255}},
        ColourCase{"saturation 0.5", [](auto& i) { return colorControls(i, 0.5, 0, 1); }, {10, 20, 200, 255},
                   {41, 46, 136, 255}},
        ColourCase{"brightness 0.2", [](auto& i) { return colorControls(i, 1, 0.2, 1); }, {100, 0, 250, 255},
                   {151, 51, 255, 255}},
        ColourCase{"contrast 1.5", [](auto& i) { return colorControls(i, 1, 0, 1.5); }, {100, 200, 10, 255},
                   {86, 236, 0, 255}},
        ColourCase{"monochrome full", [](auto& i) { return monochrome(i, {1, 0.5, 0, 1}, 1); }, {10, 20, 200, 255},
                   {0, 36, 73, 255}},
        ColourCase{"monochrome half", [](auto& i) { return monochrome(i, {1, 0.5, 0, 1}, 0.5); },
                   {10, 20, 200, 255}, {5, 28, 136, 255}},
        ColourCase{"exposure plus 1", [](auto& i) { return exposureAdjust(i, 1); }, {128, 128, 128, 7}, {176, 176, 176, 7}},
        ColourCase{"exposure minus 1", [](auto& i) { return exposureAdjust(i, -1); }, {255, 255, 255, 255},
                   {188, 188, 188, 255}},
        ColourCase{"exposure plus 2", [](auto& i) { return exposureAdjust(i, 2); }, {64, 255, 0, 255}, {125, 255, 0, 255}},
        ColourCase{"exposure minus 2", [](auto& i) { return exposureAdjust(i, -2); }, {200, 200, 200, 255},
                   {106, 106, 106, 255}}),
    [](const auto& param) {
      std::string name = param.param.name;
      for (char& ch : name) {
        // Parameter names in gtest may hold only letters, digits and underscores, so "saturation
        // 0.5" becomes "saturation_0_5"; the names must still differ after this.
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

TEST(ImageFiltersTest, ExposureZeroKeepsEveryValue) {
  cv::Mat ramp(1, 256, CV_8UC4);
  // All 256 grey levels sit in one row. At EV 0 every one must come back unchanged, since NORM_INF
  // is the largest difference.
  for (int x = 0; x < 256; ++x) ramp.at<cv::Vec4b>(0, x) = cv::Vec4b(uint8_t(x), uint8_t(x), uint8_t(x), 255);
  const FilterImage out = exposureAdjust(makeFilterImage(ramp, {{0, 0}, {256, 1}}), 0);
  EXPECT_EQ(cv::norm(matOf(out), ramp, cv::NORM_INF), 0);
}

TEST(ImageFiltersTest, EdgesAreTheSobelMagnitudeTimesIntensity) {
  const FilterImage out = edges(step(100), 0.1);
  // Kernel weights 1 2 1 over a 100 step: 400.
  EXPECT_EQ(pixel(out, 0, 1), cv::Vec4b(0, 0, 0, 255));
  // At intensity 0.1, 400 becomes 40. Columns 1 and 2 both have a neighbour of 0 and one of 100.
  // Columns 0 and 4 see equal values through the replicated border.
  EXPECT_EQ(pixel(out, 1, 1), cv::Vec4b(40, 40, 40, 255));
  EXPECT_EQ(pixel(out, 2, 1), cv::Vec4b(40, 40, 40, 255));
  EXPECT_EQ(pixel(out, 4, 1), cv::Vec4b(0, 0, 0, 255));
}

// Worked in bands of rows and vector lanes: the same values as the formula
// over the whole picture, across band seams and in the ragged last columns.
TEST(ImageFiltersTest, EdgesMatchTheWholePictureFormula) {
  cv::Mat input(101, 45, CV_8UC4);
  cv::RNG(3).fill(input, cv::RNG::UNIFORM, 0, 256);
  const FilterImage out = edges(makeFilterImage(input, {{0, 0}, {45, 101}}), 0.3);
  cv::Mat dx, dy;
  // The reference is cv::Sobel with a replicated border and float output. Each colour channel must
  // be the saturated magnitude times 0.3, and alpha must be the input's.
  cv::Sobel(input, dx, CV_32F, 1, 0, 3, 1, 0, cv::BORDER_REPLICATE);
  cv::Sobel(input, dy, CV_32F, 0, 1, 3, 1, 0, cv::BORDER_REPLICATE);
  // `wrong` counts every mismatching channel, so a single expectation reports how many failed.
  int wrong = 0;
  for (int y = 0; y < input.rows; ++y) {
    for (int x = 0; x < input.cols; ++x) {
      const cv::Vec4b got = pixel(out, x, y);
      for (int c = 0; c < 3; ++c) {
        const float gx = dx.at<cv::Vec4f>(y, x)[c], gy = dy.at<cv::Vec4f>(y, x)[c];
        wrong += got[c] != cv::saturate_cast<uint8_t>(std::sqrt(gx * gx + gy * gy) * 0.3f) ? 1 : 0;
      }
      wrong += got[3] != input.at<cv::Vec4b>(y, x)[3] ? 1 : 0;
    }
  }
  EXPECT_EQ(wrong, 0);
}

// The colour mixes in vector lanes and in the ragged last columns agree with
// the scalar formula on every pixel of a random picture.
// Saturations 0 and 1 take paths of their own.
TEST(ImageFiltersTest, ColourControlsMatchTheFormulaOnEveryPixel) {
  cv::Mat input(97, 37, CV_8UC4);
  cv::RNG(5).fill(input, cv::RNG::UNIFORM, 0, 256);
  for (const float saturation : {0.7f, 0.0f, 1.0f}) {
    SCOPED_TRACE(saturation);
    // Brightness 0.05 and contrast 1.2 stay fixed while saturation changes.
    const FilterImage out = colorControls(makeFilterImage(input, {{0, 0}, {37, 97}}), saturation, 0.05, 1.2);
    int wrong = 0;
    for (int y = 0; y < input.rows; ++y) {
      for (int x = 0; x < input.cols; ++x) {
        const cv::Vec4b p = input.at<cv::Vec4b>(y, x);
        const float luma = 0.114f * p[0] + 0.587f * p[1] + 0.299f * p[2];
        for (int c = 0; c < 3; ++c) {
          const uint8_t mixed = cv::saturate_cast<uint8_t>(saturation * p[c] + (1 - saturation) * luma);
          const double expected = std::clamp((mixed / 255.0 + 0.05 - 0.5) * 1.2 + 0.5, 0.0, 1.0) * 255;
          // The saturation mix is saturated to a byte first. The result is compared with the
          // unrounded value, allowing half a step plus 1e-3 for float rounding.
          wrong += std::abs(pixel(out, x, y)[c] - expected) > 0.5 + 1e-3 ? 1 : 0;
        }
        wrong += pixel(out, x, y)[3] != p[3] ? 1 : 0;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// Monochrome mixes each channel with its own luma weight (the tint): every
// pixel of a random picture, in vector lanes and the ragged last columns.
TEST(ImageFiltersTest, MonochromeMatchesTheFormulaOnEveryPixel) {
  cv::Mat input(13, 61, CV_8UC4);
  cv::RNG(9).fill(input, cv::RNG::UNIFORM, 0, 256);
  const float tint[3] = {0.3f, 0.45f, 0.6f}, intensity = 0.7f;  // blue, green, red
  // `tint` lists blue, green, red, while the filter's colour lists red first, so 0.6 applies to
  // red in both. The comparison is exact.
  const FilterImage out = monochrome(makeFilterImage(input, {{0, 0}, {61, 13}}), {0.6, 0.45, 0.3, 1}, intensity);
  int wrong = 0;
  for (int y = 0; y < input.rows; ++y) {
    for (int x = 0; x < input.cols; ++x) {
      const cv::Vec4b p = input.at<cv::Vec4b>(y, x);
      const float luma = 0.114f * p[0] + 0.587f * p[1] + 0.299f * p[2];
      for (int c = 0; c < 3; ++c) {
        wrong += pixel(out, x, y)[c] != cv::saturate_cast<uint8_t>((1 - intensity) * p[c] + intensity * tint[c] * luma);
      }
      wrong += pixel(out, x, y)[3] != p[3] ? 1 : 0;
    }
  }
  EXPECT_EQ(wrong, 0);
}

// The one-channel grey sharpening gives the pixels of the two filters in turn,
// opaque or not, in vector lanes and the ragged last columns.
TEST(ImageFiltersTest, SharpenedGreyIsColourControlsThenUnsharpMask) {
  cv::Mat noise(45, 61, CV_8UC4);
  cv::RNG(11).fill(noise, cv::RNG::UNIFORM, 0, 256);
  cv::Mat opaque = noise.clone();
  opaque.forEach<cv::Vec4b>([](cv::Vec4b& p, const int*) { p[3] = 255; });
  cv::Mat translucentCorner = opaque.clone();
  // This picture differs from `opaque` only in the alpha of its last pixel, so that single pixel
  // must still give the reference result.
  translucentCorner.at<cv::Vec4b>(44, 60)[3] = 254;
  struct Case {
    double brightness, contrast, radius, intensity;
  };
  for (const cv::Mat& picture : {opaque, noise, translucentCorner}) {
    // The extent starts at (3, 4), not at the origin, and the result must keep it.
    const FilterImage input = makeFilterImage(picture, {{3, 4}, {61, 45}});
    // The last case has intensity 0, where the mask adds nothing.
    for (const Case c : {Case{0.1, 1.3, 1, 0.7}, Case{0, 1.5, 1, 0.8}, Case{-0.2, 0.8, 2.5, 0.5}, Case{0, 1, 1, 0}}) {
      SCOPED_TRACE(testing::Message() << c.brightness << " " << c.contrast << " " << c.radius << " " << c.intensity);
      // The reference applies colour controls at saturation 0 and then the unsharp mask. The
      // combined filter must match it to the byte.
      const FilterImage expected = unsharpMask(colorControls(input, 0, c.brightness, c.contrast), c.radius, c.intensity);
      const FilterImage got = sharpenedGrey(input, c.brightness, c.contrast, c.radius, c.intensity);
      EXPECT_EQ(cv::norm(matOf(got), matOf(expected), cv::NORM_INF), 0);
      EXPECT_EQ(got.extent(), input.extent());
    }
  }
}

TEST(ImageFiltersTest, UnsharpMaskOvershootsAStepAndKeepsFlatAreas) {
  // A flat 7 x 7 grey must come back unchanged at radius 2.
  const FilterImage flat = unsharpMask(solid({90, 90, 90, 255}, 7, 7), 2, 1);
  EXPECT_EQ(cv::norm(matOf(flat), cv::Mat(7, 7, CV_8UC4, cv::Scalar(90, 90, 90, 255)), cv::NORM_INF), 0);
  cv::Mat m(3, 12, CV_8UC4, cv::Scalar(50, 50, 50, 255));
  m.colRange(6, 12).setTo(cv::Scalar(150, 150, 150, 255));
  // The picture steps from 50 to 150 at column 6. At radius 1, the values overshoot on both sides
  // of the step, while columns 0 and 11, far from it, keep their values.
  const FilterImage out = unsharpMask(makeFilterImage(m, {{0, 0}, {12, 3}}), 1, 1);
  EXPECT_LT(pixel(out, 5, 1)[0], 50);
  EXPECT_GT(pixel(out, 6, 1)[0], 150);
  EXPECT_EQ(pixel(out, 0, 1)[0], 50);
  EXPECT_EQ(pixel(out, 11, 1)[0], 150);
}

TEST(ImageFiltersTest, NoiseReductionSmoothsNoiseAndKeepsAnEdge) {
  cv::Mat noisy(40, 40, CV_8UC4, cv::Scalar(100, 100, 100, 255));
  noisy.colRange(20, 40).setTo(cv::Scalar(220, 220, 220, 255));
  cv::Mat noise(40, 40, CV_8SC4);
  // The noise has deviation 6 on B, G and R and none on alpha; cv::add saturates the sum into
  // bytes.
  cv::RNG(7).fill(noise, cv::RNG::NORMAL, cv::Scalar(0, 0, 0, 0), cv::Scalar(6, 6, 6, 0));
  cv::Mat input;
  cv::add(noisy, noise, input, cv::noArray(), CV_8UC4);
  const FilterImage out = noiseReduction(makeFilterImage(input, {{0, 0}, {40, 40}}), 0.02, 0.4);
  cv::Scalar before, after, spread0, spread1;
  // Columns 2 to 15 and rows 2 to 37 lie on the dark side, away from the edge at column 20. The
  // spread there must drop below 70% while the mean moves by at most 3.
  cv::meanStdDev(input(cv::Rect(2, 2, 14, 36)), before, spread0);
  cv::meanStdDev(matOf(out)(cv::Rect(2, 2, 14, 36)), after, spread1);
  EXPECT_LT(spread1[0], spread0[0] * 0.7);
  EXPECT_NEAR(after[0], before[0], 3);
  // Columns 22 and 17 are two and three pixels from the step, and they must stay on their own
  // sides of it.
  EXPECT_GT(pixel(out, 22, 20)[0], 180);
  EXPECT_LT(pixel(out, 17, 20)[0], 140);
  EXPECT_EQ(pixel(out, 10, 10)[3], 255);
}

TEST(ImageFiltersTest, PerspectiveCorrectionOfExactCornersIsExact) {
  cv::Mat m(3, 4, CV_8UC4);
  cv::RNG(3).fill(m, cv::RNG::UNIFORM, 0, 256);
  const FilterImage image = makeFilterImage(m, {{0, 0}, {4, 3}});
  // The whole picture, corners in order: unchanged.
  const FilterImage same = perspectiveCorrection(image, {0, 3}, {4, 3}, {4, 0}, {0, 0});
  // Corners are passed top-left, top-right, bottom-right, bottom-left in bottom-up coordinates, so
  // (0, 3) is the top-left of a 3-row picture.
  EXPECT_EQ(cv::norm(matOf(same), m, cv::NORM_INF), 0);
  // Corners named from the opposite side: turned half way round.
  const FilterImage turned = perspectiveCorrection(image, {4, 0}, {0, 0}, {0, 3}, {4, 3});
  cv::Mat expected;
  cv::rotate(m, expected, cv::ROTATE_180);
  EXPECT_EQ(cv::norm(matOf(turned), expected, cv::NORM_INF), 0);
  // An inner rectangle (lower-left coordinates): its pixels.
  const FilterImage inner = perspectiveCorrection(image, {1, 2}, {3, 2}, {3, 1}, {1, 1});
  // With y from 1 to 2 counted from the bottom of 3 rows, only matrix row 1 is taken; x from 1 to
  // 3 takes columns 1 and 2. The extent starts at the origin.
  EXPECT_EQ(cv::norm(matOf(inner), m(cv::Rect(1, 1, 2, 1)), cv::NORM_INF), 0);
  EXPECT_EQ(inner.extent(), (CGRect{{0, 0}, {2, 1}}));
}

TEST(ImageFiltersTest, AreaAverageAndHistogram) {
  cv::Mat m(2, 2, CV_8UC4);
  m.at<cv::Vec4b>(0, 0) = {0, 10, 20, 255};
  m.at<cv::Vec4b>(0, 1) = {100, 10, 20, 255};
  m.at<cv::Vec4b>(1, 0) = {255, 30, 20, 255};
  m.at<cv::Vec4b>(1, 1) = {254, 30, 21, 255};
  const FilterImage image = makeFilterImage(m, {{0, 0}, {2, 2}});
  // Blue averages (0 + 100 + 255 + 254) / 4 = 152.25, which gives 152; red averages 81 / 4 =
  // 20.25, which gives 20.
  EXPECT_EQ(pixel(areaAverage(image)), cv::Vec4b(152, 20, 20, 255));
  // The top row only (lower-left coordinates: y from 1 to 2).
  const FilterImage top = areaAverage(image, CGRect{{0, 1}, {2, 1}});
  EXPECT_EQ(pixel(top), cv::Vec4b(50, 10, 20, 255));
  // The average is a single pixel placed at the rectangle's origin.
  EXPECT_EQ(top.extent(), (CGRect{{0, 1}, {1, 1}}));

  const FilterImage histogram = areaHistogram(image, std::nullopt, 4, 1);
  ASSERT_EQ(matOf(histogram).cols, 4);
  // Blue: 0 and 100 in bins 0 and 1, 255 and 254 in bin 3.
  EXPECT_EQ(pixel(histogram, 0)[0], 64);
  EXPECT_EQ(pixel(histogram, 1)[0], 64);
  EXPECT_EQ(pixel(histogram, 2)[0], 0);
  // Each bin holds its pixels' share in byte units: one pixel of four gives 64, and two give 128.
  EXPECT_EQ(pixel(histogram, 3)[0], 128);
  // Alpha all in the top bin; a scale of 0.5 halves it.
  EXPECT_EQ(pixel(areaHistogram(image, std::nullopt, 4, 0.5), 3)[3], 128);
}

TEST(ImageFiltersTest, CropsKeepTheirPosition) {
  cv::Mat m(3, 4, CV_8UC4);
  cv::RNG(5).fill(m, cv::RNG::UNIFORM, 0, 256);
  const FilterImage image = makeFilterImage(m, {{10, 20}, {4, 3}});
  const FilterImage part = cropped(image, {{11, 21}, {2, 1}});
  // The crop is in the picture's own coordinates, origin (10, 20), so (11, 21) is one pixel in on
  // each axis.
  EXPECT_EQ(part.extent(), (CGRect{{11, 21}, {2, 1}}));
  // A rectangle reaching past the picture is cut to the overlap: x 12 to 14, y 20 to 23.
  EXPECT_EQ(cv::norm(matOf(part), m(cv::Rect(1, 1, 2, 1)), cv::NORM_INF), 0);
  // Beyond the picture: only the part inside.
  EXPECT_EQ(cropped(image, {{12, 0}, {100, 100}}).extent(), (CGRect{{12, 20}, {2, 3}}));
}

}  // namespace
}  // namespace Quellora::platform::imaging
