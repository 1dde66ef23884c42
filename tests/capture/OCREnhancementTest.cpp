/*
 * Checks enhanceImageForOCR against an 8x8 picture whose left four columns hold one colour and
 * whose right four hold another. For each mode the result must be grey. Far from the edge it must
 * also match a plain colour-controls pass with that mode's brightness and contrast, and only modes
 * that sharpen may differ from that pass anywhere. Other tests pin the default mode to document
 * and check that pictures without a bitmap come back as they are, while bitmap pictures lose their
 * scale and orientation.
 */
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "capture/OCREnhancement.h"
#include "platform/imaging/ImageFilters.h"
#include "platform/imaging/PixelStore.h"

using namespace Quellora;
using namespace Quellora::platform::imaging;

namespace {
// A colour picture with a sharp vertical edge.
cv::Mat edgePicture() {
  cv::Mat m(8, 8, CV_8UC4, cv::Scalar(40, 90, 160, 255));
  m.colRange(4, 8).setTo(cv::Scalar(200, 170, 120, 255));
  return m;
}

// Only the first three channels are compared; the fourth is ignored.
bool isGrey(const cv::Mat& m) {
  for (int y = 0; y < m.rows; ++y)
    for (int x = 0; x < m.cols; ++x) {
      const auto p = m.at<cv::Vec4b>(y, x);
      if (p[0] != p[1] || p[1] != p[2]) return false;
    }
  return true;
}

// The first colour setting is fixed at 0.0, and the result is rendered back into a matrix so it
// can be compared pixel by pixel with the enhanced output.
cv::Mat colourPass(const cv::Mat& in, double brightness, double contrast) {
  return matOf(ImageFilters::colorControls(FilterImage::from(makeBitmap(in)), 0.0, brightness, contrast).render());
}
}  // namespace

TEST(OCREnhancementTest, EveryModeGivesGreyAndOnlyDocumentAndMrzAreSharpened) {
  const cv::Mat in = edgePicture();
  struct Case {
    OCREnhancementType type;
    double brightness, contrast;
    bool sharpened;
  };
  for (const Case c : {Case{OCREnhancementType::document, 0.1, 1.3, true}, Case{OCREnhancementType::mrz, 0.0, 1.5, true},
                       Case{OCREnhancementType::barcode, 0.0, 1.7, false}}) {
    SCOPED_TRACE(int(c.type));
    const Image out = enhanceImageForOCR(Image(makeBitmap(in)), c.type);
    const cv::Mat& pixels = matOf(*out.bitmap());
    EXPECT_TRUE(isGrey(pixels));
    const cv::Mat colourOnly = colourPass(in, c.brightness, c.contrast);
    // Far from the edge both agree; at the edge only a sharpened copy differs.
    EXPECT_EQ(pixels.at<cv::Vec4b>(0, 0), colourOnly.at<cv::Vec4b>(0, 0));
    // NORM_INF is the largest per-element difference, so it is nonzero as soon as one channel of
    // one pixel differs from the unsharpened pass.
    EXPECT_EQ(cv::norm(pixels, colourOnly, cv::NORM_INF) > 0, c.sharpened);
  }
}

TEST(OCREnhancementTest, DefaultModeIsDocument) {
  const Image in(makeBitmap(edgePicture()));
  EXPECT_EQ(cv::norm(matOf(*enhanceImageForOCR(in).bitmap()),
                     matOf(*enhanceImageForOCR(in, OCREnhancementType::document).bitmap()), cv::NORM_INF),
            0);
}

TEST(OCREnhancementTest, FilterOnlyPicturesComeBackUnchangedAndFlagsAreDropped) {
  const Image filterOnly(makeFilterImage(edgePicture(), {{0, 0}, {8, 8}}), 2, Orientation::right);
  const Image same = enhanceImageForOCR(filterOnly);
  EXPECT_FALSE(same.bitmap());
  EXPECT_EQ(same.orientation(), Orientation::right);
  EXPECT_TRUE(enhanceImageForOCR(Image()).isEmpty());

  const Image turned(makeBitmap(edgePicture()), 3, Orientation::right);
  const Image out = enhanceImageForOCR(turned);
  EXPECT_EQ(out.orientation(), Orientation::up);
  EXPECT_EQ(out.scale(), 1);
  // The picture is 8 by 8, so this width holds whether or not the pixels were turned for the old
  // orientation.
  EXPECT_EQ(out.bitmap()->width(), 8);
}
