/*
 * Tests analyzeImageQuality and detectBlur, which read a picture at a grid of points starting at
 * (1, 1) with step qualityGridStep(width). analyzeImageQuality first rejects pictures it cannot
 * measure. It then fails on a mean luma gradient below the blur threshold, then on too large a
 * share of bright points. The gradient at each point is taken against the right and lower
 * neighbours of the premultiplied picture. Mean and share are divided by a size-derived count N,
 * not by the number of points visited, and both thresholds let equal values pass. The blur
 * threshold depends on the device model. Every call logs under ImageUtilities, first naming the
 * threshold in force.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include <opencv2/imgproc.hpp>

#include "capture/ImageQualityCheck.h"
#include "capture/UIDevice.h"
#include "platform/imaging/ImageFilters.h"
#include "platform/imaging/PixelStore.h"
#include "sdk/FloatText.h"
#include "tests/capture/CaptureTest.h"

namespace Quellora {
namespace {

using platform::imaging::Image;
using test::pictureOf;
using test::solidPicture;

// The log source both checks write to. Every expected line is read back under it.
constexpr const char* kSource = "ImageUtilities";

// Black on odd columns, grey `level` on even ones: every grid point (odd x)
// has the same gradient, the luma of `level`.
cv::Mat stripes(cv::Size size, int level, int alpha = 255) {
  cv::Mat m(size, CV_8UC4, cv::Scalar(0, 0, 0, alpha));
  for (int x = 0; x < size.width; x += 2) m.col(x).setTo(cv::Scalar(level, level, level, alpha));
  return m;
}

// Written as three float products rather than simplified to level, because the threshold tests
// compare against this value for exact float equality. lumaOf(3) is about 3.0: below 3.2, not
// below 2.5.
float lumaOf(int level) { return 0.299f * float(level) + 0.587f * float(level) + 0.114f * float(level); }

// CaptureTest supplies the services, log capture and picture helpers.
class ImageQualityCheckTest : public test::CaptureTest {};

TEST_F(ImageQualityCheckTest, PicturesThatCannotBeMeasuredAreRejected) {
  struct Case {
    const char* name;
    Image picture;
    const char* message;
    const char* logLine;
  };
  // Width and height are each checked against 100: 99 x 500 and 500 x 99 both fail. The first log
  // line is the threshold line, so the reason is the second.
  const Case cases[] = {
      {"empty", Image(), "Invalid image for analysis", "Error: Image has invalid dimensions for quality analysis"},
      {"1x1", solidPicture({1, 1}, {255, 255, 255, 255}), "Image too small",
       "Image too small to analyze for quality: 1x1"},
      {"99x500", solidPicture({99, 500}, {0, 0, 0, 255}), "Image too small",
       "Image too small to analyze for quality: 99x500"},
      {"500x99", solidPicture({500, 99}, {0, 0, 0, 255}), "Image too small",
       "Image too small to analyze for quality: 500x99"},
  };
  for (const auto& c : cases) {
    clearLog();
    EXPECT_EQ(analyzeImageQuality(c.picture), (ImageCheckResult{false, c.message})) << c.name;
    const auto lines = logged(kSource);
    ASSERT_EQ(lines.size(), 2u) << c.name;
    EXPECT_EQ(lines[1], c.logLine) << c.name;
  }
}

// With no pixels each call logs two lines, so lines[2] is the second call's threshold line. It
// shows the explicit 7.5 replacing the default 3.2.
TEST_F(ImageQualityCheckTest, FirstLineNamesTheThresholdInForce) {
  analyzeImageQuality(Image());
  analyzeImageQuality(Image(), 7.5f);
  const auto lines = logged(kSource);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].rfind("Using blur threshold: 3.2 for device: ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[2].rfind("Using blur threshold: 7.5 for device: ", 0), 0u) << lines[2];

  // An older phone: 2.5, so a mean gradient of 3 passes there and fails elsewhere.
  const Image picture = pictureOf(stripes({100, 100}, 3));
  EXPECT_FALSE(analyzeImageQuality(picture).isAcceptable);
  auto device = Quellora::testing::TestServices::testDevice();
  // This identifier logs as "iPhone 12" with threshold 2.5. resetForTesting makes the new device
  // take effect.
  device.machineIdentifier = "iPhone13,2";
  services.setDevice(device);
  UIDevice::resetForTesting();
  clearLog();
  EXPECT_TRUE(analyzeImageQuality(picture).isAcceptable);
  EXPECT_EQ(logged(kSource).front(), "Using blur threshold: 2.5 for device: iPhone 12");
  // Reset again so later tests see the default device.
  UIDevice::resetForTesting();
}

// A solid picture has gradient 0, which fails any positive threshold. So white fails on blur
// before its glare is looked at.
TEST_F(ImageQualityCheckTest, UniformPicturesAreBlurryBeforeAnyGlare) {
  for (const auto& colour : {cv::Scalar(255, 255, 255, 255), cv::Scalar(0, 0, 0, 255), cv::Scalar(128, 128, 128, 255)}) {
    EXPECT_EQ(analyzeImageQuality(solidPicture({200, 150}, colour)),
              (ImageCheckResult{false, "Please hold the phone steady"}));
  }
  // With the blur test off, white is all glare and grey passes.
  EXPECT_EQ(analyzeImageQuality(solidPicture({200, 150}, {255, 255, 255, 255}), 0.0f).message,
            "Glare detected, please adjust lighting");
  EXPECT_TRUE(analyzeImageQuality(solidPicture({200, 150}, {128, 128, 128, 255}), 0.0f).isAcceptable);
}

// With alpha 0 premultiplying zeroes every channel. The stripes flatten to black, with gradient 0,
// while the opaque copy is sharp.
TEST_F(ImageQualityCheckTest, TransparentPixelsReadAsBlack) {
  const Image opaque = pictureOf(stripes({200, 200}, 200, 255));
  const Image transparent = pictureOf(stripes({200, 200}, 200, 0));
  EXPECT_TRUE(analyzeImageQuality(opaque).isAcceptable);
  EXPECT_EQ(analyzeImageQuality(transparent).message, "Please hold the phone steady");
}

// Passing at exactly the gradient and failing one float step above shows the blur comparison is
// "at least".
TEST_F(ImageQualityCheckTest, GradientEqualToTheThresholdPasses) {
  const Image picture = pictureOf(stripes({100, 100}, 10));
  const float gradient = lumaOf(10);  // 100 x 100: N equals the 49 x 49 points visited
  EXPECT_TRUE(analyzeImageQuality(picture, gradient).isAcceptable);
  EXPECT_EQ(analyzeImageQuality(picture, std::nextafter(gradient, 100.0f)).message, "Please hold the phone steady");
}

// Blur is off (0.0) and the area threshold is 0.5, so a solid picture fails only when each point
// is bright. 229/255 is about 0.898, and 230/255 about 0.902. Luminance 1.0 is not above 1.0, so
// brightness must strictly exceed its threshold.
TEST_F(ImageQualityCheckTest, LuminanceThresholdIsStrict) {
  // Mid-tones 229 and 230 against 0.9; an exact luminance of 1.0 against 1.0.
  struct Case {
    int level;
    float luminanceThreshold;
    bool bright;
  };
  const Case cases[] = {{229, 0.9f, false}, {230, 0.9f, true}, {255, 1.0f, false}, {255, 0.99f, true}};
  for (const auto& c : cases) {
    const auto result = analyzeImageQuality(solidPicture({120, 120}, {double(c.level), double(c.level), double(c.level), 255}),
                                            0.0f, c.luminanceThreshold, 0.5f);
    EXPECT_EQ(result.isAcceptable, !c.bright) << c.level;
  }
}

TEST_F(ImageQualityCheckTest, BrightShareEqualToTheAreaThresholdPasses) {
  // 100 x 100: 49 x 49 points, N = 2401. White rows at the first k grid rows.
  cv::Mat m(100, 100, CV_8UC4, cv::Scalar(128, 128, 128, 255));
  // Row 1 is the first grid row, so 49 of the 2401 counted points are bright, a share of about
  // 0.0204.
  m.row(1).setTo(cv::Scalar(255, 255, 255, 255));
  const Image picture = pictureOf(m);
  const float share = 49.0f / 2401.0f;
  // The share equal to the threshold passes and one float step below fails, so the area test is
  // strictly greater-than.
  EXPECT_TRUE(analyzeImageQuality(picture, 0.0f, 0.9f, share).isAcceptable);
  EXPECT_EQ(analyzeImageQuality(picture, 0.0f, 0.9f, std::nextafter(share, 0.0f)).message,
            "Glare detected, please adjust lighting");
}

TEST_F(ImageQualityCheckTest, GridAndDivisorFollowThePictureSize) {
  struct Case {
    cv::Size size;
    int64_t step;
    size_t visited;
    int64_t divisor;
  };
  // Steps fit width / 50 rounded down: 1920 gives 38 and 149 gives 2. For 1920 x 1080, 51 x 29
  // points lie within x < 1919 and y < 1079, but N is (1918/38) x (1078/38) = 50 x 28. The share
  // of all-white points is 1479/1400, about 105.6%. For 5000 x 100 only grid row y = 1 fits,
  // giving 50 points over a divisor of 1.
  const Case cases[] = {
      {{1920, 1080}, 38, 51 * 29, 50 * 28},
      {{100, 100}, 2, 49 * 49, 2401},
      {{5000, 100}, 100, 50, 1},
      {{1280, 720}, 25, 52 * 29, 51 * 28},
      {{149, 300}, 2, 74 * 149, 73 * 149},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qualityGridStep(c.size.width), c.step);
    std::vector<GlarePosition> positions;
    clearLog();
    // Blur is off, brightness is above 0.5 and the area threshold is 0, so a white picture always
    // fails on glare and reports every visited point.
    const auto result = analyzeImageQuality(solidPicture(c.size, {255, 255, 255, 255}), 0.0f, 0.5f, 0.0f, &positions);
    EXPECT_FALSE(result.isAcceptable);
    ASSERT_EQ(positions.size(), c.visited) << c.size;
    EXPECT_EQ(positions.front(), (GlarePosition{1, 1}));
    // The second position is one step right of the first, so points are reported row by row with x
    // moving fastest.
    EXPECT_EQ(positions[1], (GlarePosition{1 + c.step, 1}));
    const float share = float(c.visited) / float(c.divisor);
    const auto lines = logged(kSource);
    EXPECT_EQ(lines.back(), "Image failed quality check: Glare (Bright Area: " + FloatText::describe(share * 100.0f) +
                                "% > Threshold: 0.0%)")
        << c.size;
  }
}

// Reading the grid's pixels alone gives what the whole picture, premultiplied,
// gives: the same glare points and the same mean gradient.
TEST_F(ImageQualityCheckTest, TheGridReadsThePremultipliedPicture) {
  // A seeded random picture makes this comparison repeat exactly from run to run, with alpha
  // varying per pixel.
  cv::Mat noise(123, 257, CV_8UC4);
  cv::RNG(3).fill(noise, cv::RNG::UNIFORM, 0, 256);
  cv::Mat rgba;
  cv::cvtColor(noise, rgba, cv::COLOR_BGRA2RGBA);
  // Converts to RGBA and then premultiplies by alpha, giving the values the checks are expected to
  // read.
  cv::cvtColor(rgba, rgba, cv::COLOR_RGBA2mRGBA);
  const auto luma = [&](int x, int y) {
    const cv::Vec4b p = rgba.at<cv::Vec4b>(y, x);
    return 0.299f * float(p[0]) + 0.587f * float(p[1]) + 0.114f * float(p[2]);
  };
  const int64_t s = qualityGridStep(rgba.cols);
  std::vector<GlarePosition> expected;
  float sum = 0;
  for (int y = 1; y < rgba.rows - 1; y += int(s)) {
    for (int x = 1; x < rgba.cols - 1; x += int(s)) {
      const cv::Vec4b p = rgba.at<cv::Vec4b>(y, x);
      // Glare is judged per point on channels scaled to 0..1 against 0.4. The gradient below uses
      // the unscaled 0..255 luma of the right and lower neighbours.
      if (0.299f * (float(p[0]) / 255) + 0.587f * (float(p[1]) / 255) + 0.114f * (float(p[2]) / 255) > 0.4f) {
        expected.push_back({x, y});
      }
      const float dx = luma(x, y) - luma(x + 1, y), dy = luma(x, y) - luma(x, y + 1);
      sum += std::sqrt(dx * dx + dy * dy);
    }
  }
  // The divisor is the count of whole steps across width − 2 and height − 2, as in the grid table.
  const float mean = sum / float(((rgba.cols - 2) / s) * ((rgba.rows - 2) / s));
  std::vector<GlarePosition> found;
  // Area threshold 1.0 keeps glare from deciding the result. Passing at exactly the computed mean
  // and failing just above shows the check computes the same mean.
  EXPECT_TRUE(analyzeImageQuality(pictureOf(noise), mean, 0.4f, 1.0f, &found).isAcceptable);
  EXPECT_EQ(found, expected);
  // Guards against a vacuous match: at least one grid point is bright.
  EXPECT_FALSE(expected.empty());
  const float justAbove = std::nextafter(mean, std::numeric_limits<float>::infinity());
  EXPECT_FALSE(analyzeImageQuality(pictureOf(noise), justAbove, 0.4f, 1.0f).isAcceptable);
}

TEST_F(ImageQualityCheckTest, MeanGradientDividesByTheDivisorNotThePointsVisited) {
  // 1920 x 1080: 1479 points visited, N = 1400.
  const Image picture = pictureOf(stripes({1920, 1080}, 40));
  float sum = 0;
  // Summed one term at a time, in float, to repeat the check's accumulation. Dividing by 1400
  // rather than 1479 gives a mean above lumaOf(40).
  for (int i = 0; i < 1479; ++i) sum += std::sqrt(lumaOf(40) * lumaOf(40));
  const float mean = sum / 1400.0f;
  EXPECT_TRUE(analyzeImageQuality(picture).isAcceptable);
  const auto lines = logged(kSource);
  // The pass line shows the mean, the default threshold 3.2 and the default 8.0% area limit.
  EXPECT_EQ(lines.back(), "Image passed quality check: Gradient: " + FloatText::describe(mean) +
                              " >= 3.2, Bright Area: 0.0% <= 8.0%");
}

TEST_F(ImageQualityCheckTest, FilterOnlyPicturesAreRenderedFirst) {
  const Image bitmap = pictureOf(stripes({300, 200}, 90));
  // A filter image built from the bitmap has no pixels of its own. It must give the bitmap's exact
  // result, so it is rendered before measuring.
  const Image filterOnly(platform::imaging::FilterImage::from(*bitmap.bitmap()));
  EXPECT_EQ(analyzeImageQuality(filterOnly), analyzeImageQuality(bitmap));
  EXPECT_TRUE(analyzeImageQuality(filterOnly).isAcceptable);
}

TEST_F(ImageQualityCheckTest, BlurEstimate) {
  struct Case {
    const char* name;
    Image picture;
    bool blurry;
    std::optional<std::string> lastLine;
  };
  // 100 x 100: 2401 points visited, M = 2500.
  float sum = 0;
  // The stripes give each visited point a gradient of lumaOf(40). detectBlur divides by M, (100/2)
  // x (100/2) = 2500, rather than the 2401 points visited.
  for (int i = 0; i < 2401; ++i) sum += lumaOf(40);
  const Case cases[] = {
      {"empty", Image(), true, "Error: Image has invalid dimensions"},
      {"120x99", solidPicture({120, 99}, {9, 9, 9, 255}), true, "Image too small to analyze for blur: 120x99"},
      {"uniform", solidPicture({300, 300}, {200, 200, 200, 255}), true, "Image is blurry with gradient 0.0"},
      {"stripes", pictureOf(stripes({100, 100}, 40)), false,
       "Image is sharp with gradient " + FloatText::describe(sum / 2500.0f)},
      // 10000 x 100: s = 200 leaves M = 0; an unmeasurable picture counts as blurry.
      {"10000x100", pictureOf(stripes({10000, 100}, 200)), true, "Image is blurry with gradient inf"},
  };
  for (const auto& c : cases) {
    clearLog();
    // detectBlur returns true for blurry, so pictures that cannot be measured count as blurry too.
    EXPECT_EQ(detectBlur(c.picture), c.blurry) << c.name;
    const auto lines = logged(kSource);
    ASSERT_FALSE(lines.empty()) << c.name;
    if (c.lastLine) {
      EXPECT_EQ(lines.back(), *c.lastLine) << c.name;
    }
  }
}

}  // namespace
}  // namespace Quellora
