/*
 * Tests checkLighting and the glare diagnostics, all logging under ImageUtilities. checkLighting
 * averages the whole picture's colour and compares that colour's luma with a dark and a bright
 * bound. A picture it cannot read passes after logging its size, scale and orientation code.
 * testGlareThresholds and tuneGlareParameters run the quality check over fixed luminance and area
 * threshold pairs and log the result per pair. createGlareVisualization writes a JPEG in Documents
 * with red dots at glare positions scaled to the picture's point size. The helpers measure those
 * dots from the decoded file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sys/stat.h>

#include <opencv2/imgproc.hpp>

#include "capture/GlareDiagnostics.h"
#include "capture/LightingCheck.h"
#include "platform/imaging/ImageCodec.h"
#include "platform/imaging/PixelStore.h"
#include "quellora/Bytes.h"
#include "tests/capture/CaptureTest.h"

namespace Quellora {
namespace {

using platform::imaging::Image;
using test::pictureOf;
using test::solidPicture;

constexpr const char* kSource = "ImageUtilities";

class LightingCheckTest : public test::CaptureTest {};

TEST_F(LightingCheckTest, LumaOfTheAverageColourAgainstTheBounds) {
  struct Case {
    cv::Scalar bgra;
    ImageCheckResult expected;
  };
  const Case cases[] = {
      {{0, 0, 0, 255}, {false, "Image too dark"}},
      {{25, 25, 25, 255}, {false, "Image too dark"}},  // 0.098
      {{26, 26, 26, 255}, {true, "Lighting acceptable"}},  // 0.102
      {{128, 128, 128, 255}, {true, "Lighting acceptable"}},
      {{216, 216, 216, 255}, {true, "Lighting acceptable"}},  // 0.847
      {{217, 217, 217, 255}, {false, "Image too bright"}},  // 0.851
      {{255, 255, 255, 255}, {false, "Image too bright"}},
      {{255, 0, 0, 255}, {true, "Lighting acceptable"}},  // pure blue: 0.114
      {{0, 0, 255, 255}, {true, "Lighting acceptable"}},  // pure red: 0.299
  };
  for (const auto& c : cases) EXPECT_EQ(checkLighting(solidPicture({64, 48}, c.bgra)), c.expected) << c.bgra;
}

TEST_F(LightingCheckTest, AveragesTheWholePicture) {
  // Left half black, right half white: 0.5 on average, not the corner's colour.
  cv::Mat m(100, 200, CV_8UC4, cv::Scalar(0, 0, 0, 255));
  m.colRange(100, 200).setTo(cv::Scalar(255, 255, 255, 255));
  // The average colour has luma 0.5, which passes. The black corner alone would have read as too
  // dark.
  EXPECT_TRUE(checkLighting(pictureOf(m)).isAcceptable);
  const auto lines = logged(kSource);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().rfind("Image luminance: 0.5", 0), 0u) << lines.back();
}

// No pixels, or none to average: the frame passes after the diagnostics,
// which give the platform image's orientation code (0 for up).
TEST_F(LightingCheckTest, PicturesThatCannotBeMeasuredPass) {
  using platform::imaging::Orientation;
  // A zero-size bitmap has no pixels to average, so it takes the same path as a missing bitmap.
  const auto noPixels = *solidPicture({0, 0}, {0, 0, 0, 255}).bitmap();
  struct Case {
    Image picture;
    std::string properties;
  };
  // Orientation codes are up 0, down 1, right 3 and leftMirrored 6. The scale in the image is
  // logged as given.
  const Case cases[] = {
      {Image(), "Image properties - size: (0.0, 0.0), scale: 1.0, orientation: 0"},
      {Image(noPixels), "Image properties - size: (0.0, 0.0), scale: 1.0, orientation: 0"},
      {Image(noPixels, 2, Orientation::down), "Image properties - size: (0.0, 0.0), scale: 2.0, orientation: 1"},
      {Image(noPixels, 3, Orientation::right), "Image properties - size: (0.0, 0.0), scale: 3.0, orientation: 3"},
      {Image(noPixels, 1, Orientation::leftMirrored),
       "Image properties - size: (0.0, 0.0), scale: 1.0, orientation: 6"},
  };
  for (const auto& c : cases) {
    clearLog();
    const auto result = checkLighting(c.picture);
    EXPECT_TRUE(result.isAcceptable) << c.properties;
    EXPECT_EQ(result.message, "Lighting acceptable") << c.properties;
    // The three lines are the failure, the picture's properties, and a failed JPEG conversion, in
    // that order.
    EXPECT_EQ(logged(kSource), (std::vector<std::string>{"Lighting check failed: couldn't get valid CGImage",
                                                         c.properties, "Image cannot be converted to JPEG data"}));
  }
  const auto dark = solidPicture({10, 10}, {0, 0, 0, 255});
  // A filter-only picture is rendered and measured, so solid black is reported as too dark.
  const Image filterOnly(platform::imaging::FilterImage::from(*dark.bitmap()));
  EXPECT_EQ(checkLighting(filterOnly).message, "Image too dark");
}

class GlareDiagnosticsTest : public test::CaptureTest {};

TEST_F(GlareDiagnosticsTest, ThresholdPairsInOrderWithTheirSummary) {
  // Uniform grey has gradient 0. Every pair therefore reports glare, from the blur threshold 5.0
  // and not from brightness.
  const auto results = testGlareThresholds(solidPicture({200, 200}, {128, 128, 128, 255}));
  ASSERT_EQ(results.size(), 16u);
  const float luminance[] = {0.85f, 0.9f, 0.95f, 0.98f};
  const float area[] = {0.01f, 0.03f, 0.05f, 0.1f};
  for (size_t i = 0; i < 16; ++i) {
    // Luminance is the outer loop and area the inner: i / 4 picks the luminance and i % 4 picks
    // the area.
    EXPECT_EQ(results[i].luminance, luminance[i / 4]);
    EXPECT_EQ(results[i].area, area[i % 4]);
    EXPECT_TRUE(results[i].glareDetected);  // uniform grey fails the blur threshold 5.0
  }
  auto lines = logged(kSource);
  // rfind with position 0 returns 0 only when the line starts with that prefix. So a line is
  // erased only when it starts with neither the summary header nor an indented luminance line.
  std::erase_if(lines, [](const std::string& l) { return l.rfind("Glare Threshold", 0) && l.rfind("  Luminance", 0); });
  ASSERT_EQ(lines.size(), 17u);
  EXPECT_EQ(lines[0], "Glare Threshold Testing Summary:");
  // Areas are logged as percentages: 0.01 shows as 1.0%.
  EXPECT_EQ(lines[1], "  Luminance: 0.85, Area: 1.0% -> Glare Detected: true");
  EXPECT_EQ(lines[16], "  Luminance: 0.98, Area: 10.0% -> Glare Detected: true");

  clearLog();
  // Empty threshold lists give no results and log only the summary header.
  EXPECT_TRUE(testGlareThresholds(solidPicture({200, 200}, {0, 0, 0, 255}), {}, {}).empty());
  EXPECT_EQ(logged(kSource), std::vector<std::string>{"Glare Threshold Testing Summary:"});
}

TEST_F(GlareDiagnosticsTest, TuningMatrixRows) {
  auto matrix = [&](const Image& picture) {
    clearLog();
    tuneGlareParameters(picture);
    auto lines = logged(kSource);
    std::vector<std::string> kept;
    for (const auto& l : lines) {
      // Keeps only the matrix itself, dropping the threshold and image-property lines each quality
      // run logs.
      if (l.rfind("Using blur", 0) && l.rfind("Image ", 0)) kept.push_back(l);
    }
    return kept;
  };
  const auto grey = matrix(solidPicture({200, 100}, {128, 128, 128, 255}));
  // Header, column header, one row each for luminance 0.75 to 0.95 in steps of 0.05, and footer.
  ASSERT_EQ(grey.size(), 8u);
  EXPECT_EQ(grey[0], "--- GLARE PARAMETER TUNING MATRIX ---");
  EXPECT_EQ(grey[1], "Luminance \\ Area% | 1.00% | 2.00% | 3.00% | 5.00% | 10.00%");
  // Uniform grey passes every cell, so the tuning runs do not fail it for blur as
  // testGlareThresholds does.
  EXPECT_EQ(grey[2], "0.75 | PASS | PASS | PASS | PASS | PASS");
  EXPECT_EQ(grey[6], "0.95 | PASS | PASS | PASS | PASS | PASS");
  EXPECT_EQ(grey[7], "--- END GLARE PARAMETER TUNING ---");
  const auto white = matrix(solidPicture({200, 100}, {255, 255, 255, 255}));
  EXPECT_EQ(white[3], "0.80 | FAIL | FAIL | FAIL | FAIL | FAIL");
  const auto small = matrix(solidPicture({50, 300}, {128, 128, 128, 255}));
  // A picture 50 wide is too small to measure, so every cell fails. The dimensions line it logs is
  // checked below.
  EXPECT_EQ(small[4], "0.85 | FAIL | FAIL | FAIL | FAIL | FAIL");
  const auto all = logged(kSource);
  EXPECT_NE(std::find(all.begin(), all.end(), "Image dimensions: 50.0 x 300.0"), all.end());
}

TEST_F(GlareDiagnosticsTest, VisualisationIsAPrivateJpegInDocuments) {
  // 1920 x 1080 pixels at scale 3: dots land at position x 640/1920.
  const Image picture(*solidPicture({1920, 1080}, {0, 0, 0, 255}).bitmap(), 3);
  // The position is in pixels. Dividing by scale 3 puts the dot at point (500, 180) on a 640 x 360
  // drawing.
  createGlareVisualization(picture, {{1500, 540}}, 38);
  // Writes nothing, so exactly one file must exist afterwards.
  createGlareVisualization(Image(), {{1, 1}}, 38);  // no bitmap: nothing
  const auto documents = services.home() / "Documents";
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(documents)) files.push_back(entry.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename().string().rfind("glare_debug_", 0), 0u);
  EXPECT_EQ(files[0].extension(), ".jpg");
  struct stat info {};
  ASSERT_EQ(::stat(files[0].c_str(), &info), 0);
  // Only the owner may read or write the saved JPEG.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const auto bytes = [&] {
    std::ifstream in(files[0], std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }();
  const auto drawn = platform::imaging::ImageCodec::decode(bytes);
  ASSERT_TRUE(drawn);
  const cv::Mat& m = platform::imaging::matOf(*drawn->bitmap());
  EXPECT_EQ(m.size(), cv::Size(640, 360));
  // The dot's centre is strongly red. 100 points to the left, the drawing is still near black.
  const cv::Vec4b centre = m.at<cv::Vec4b>(180, 500);
  EXPECT_GT(centre[2], 200);  // red
  EXPECT_LT(centre[1], 60);
  const cv::Vec4b away = m.at<cv::Vec4b>(180, 400);
  EXPECT_LT(away[2], 40);
  EXPECT_EQ(logged(kSource).back(), "Glare visualization saved to: " + files[0].string());
}

// How red a pixel of a red-over-grey drawing is: 0 grey, 1 red.
double redness(const cv::Vec4b& p) { return (double(p[2]) - double(p[1])) / 255; }

// The width at half height of the red along one row: where the redness crosses
// one half, interpolated between pixels.
double redWidthAlongRow(const cv::Mat& bgra, int row) {
  // Indexes into the given row only.
  const auto at = [&](int x) { return redness(bgra.at<cv::Vec4b>(row, x)); };
  // Interpolates linearly between an inside pixel and its outside neighbour. With redness 0.2
  // outside and 0.8 one pixel in, the crossing lies 0.5 past the outside pixel.
  const auto crossing = [&](int inside, int outside) {
    return outside + (0.5 - at(outside)) / (at(inside) - at(outside)) * (inside - outside);
  };
  int left = 0, right = bgra.cols - 1;
  while (left < bgra.cols - 1 && at(left) < 0.5) ++left;
  while (right > 0 && at(right) < 0.5) --right;
  // Returns 0 when the red reaches either edge or no pixel reaches one half, since no crossing can
  // be found there.
  if (left == 0 || right == bgra.cols - 1 || left > right) return 0;
  return crossing(right, right + 1) - crossing(left, left - 1);
}

// The diameter of the disc with the drawing's red area.
double redAreaDiameter(const cv::Mat& bgra) {
  // Sums redness as a fractional pixel area, so partly red edge pixels count in part.
  double area = 0;
  for (int y = 0; y < bgra.rows; ++y) {
    for (int x = 0; x < bgra.cols; ++x) area += redness(bgra.at<cv::Vec4b>(y, x));
  }
  // Turns the area into a disc diameter: an area of about 19.63 gives 5.
  return 2 * std::sqrt(area / std::numbers::pi);
}

TEST_F(GlareDiagnosticsTest, DotDiameterIsTheSamplingStepAtLeastFive) {
  const struct {
    int64_t sampleEvery;
    double diameter;
  } cases[] = {{0, 5}, {1, 5}, {5, 5}, {12, 12}, {38, 38}};
  const auto documents = services.home() / "Documents";
  for (const auto& c : cases) {
    // Clearing Documents first makes the one file in it this case's drawing.
    std::filesystem::remove_all(documents);
    // 400 pixels drawn as 200 points: (201, 201) falls on the middle of point (100, 100).
    const Image picture(*solidPicture({400, 400}, {128, 128, 128, 255}).bitmap(), 2);
    createGlareVisualization(picture, {{201, 201}}, c.sampleEvery);
    ASSERT_TRUE(std::filesystem::exists(documents));
    const auto file = std::filesystem::directory_iterator(documents)->path();
    std::ifstream in(file, std::ios::binary);
    const auto drawn = platform::imaging::ImageCodec::decode(Bytes(std::istreambuf_iterator<char>(in), {}));
    ASSERT_TRUE(drawn);
    const cv::Mat& m = platform::imaging::matOf(*drawn->bitmap());
    ASSERT_EQ(m.size(), cv::Size(200, 200));
    const std::string name = "sampleEvery " + std::to_string(c.sampleEvery);
    // Dots under 10 points across are measured by red area. Larger ones are measured by width
    // across row 100 and, after a quarter turn, down the same column.
    if (c.diameter < 10) {
      // A small dot loses its peak to the JPEG's halved colour resolution, not its red.
      EXPECT_NEAR(redAreaDiameter(m), c.diameter, 0.35) << name;
      continue;
    }
    cv::Mat turned;
    cv::rotate(m, turned, cv::ROTATE_90_CLOCKWISE);
    EXPECT_NEAR(redWidthAlongRow(m, 100), c.diameter, 0.35) << name << ", across";
    EXPECT_NEAR(redWidthAlongRow(turned, 100), c.diameter, 0.35) << name << ", down";
  }
}

// A picture without a bitmap, or with an empty one, stops the visualisation silently.
TEST_F(GlareDiagnosticsTest, VisualisationOfAPictureWithoutPixelsWritesAndLogsNothing) {
  // Covers both a missing bitmap and a zero-size one.
  for (const Image& picture : {Image(), solidPicture({0, 0}, {0, 0, 0, 255})}) {
    EXPECT_NO_THROW(createGlareVisualization(picture, {{1, 1}}, 5));
  }
  // Passes when Documents is missing or empty, whichever state the run leaves.
  EXPECT_FALSE(std::filesystem::exists(services.home() / "Documents") &&
               !std::filesystem::is_empty(services.home() / "Documents"));
  EXPECT_EQ(logged(kSource), std::vector<std::string>{});
}

}  // namespace
}  // namespace Quellora
