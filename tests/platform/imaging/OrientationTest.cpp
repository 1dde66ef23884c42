/*
 * Tests the orientation helpers against OpenCV. displayed turns a stored matrix as each EXIF
 * orientation does, and the parameterised test checks that orientedPoint, orientedSize and
 * Image::size agree with it for all eight orientations. Further tests cover boxes given with a
 * lower-left origin, and images that are empty or hold only a filter image.
 */
#include "platform/imaging/Orientation.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "platform/imaging/Image.h"
#include "platform/imaging/PixelStore.h"

namespace Quellora::platform::imaging {
namespace {

// The stored picture turned for display as the EXIF tag defines it.
cv::Mat displayed(const cv::Mat& stored, Orientation orientation) {
  cv::Mat out;
  // leftMirrored reflects in the main diagonal, so it is a plain transpose. rightMirrored reflects
  // in the other diagonal, which is a transpose turned 180 degrees.
  switch (orientation) {
    case Orientation::up: out = stored.clone(); break;
    case Orientation::upMirrored: cv::flip(stored, out, 1); break;
    case Orientation::down: cv::rotate(stored, out, cv::ROTATE_180); break;
    case Orientation::downMirrored: cv::flip(stored, out, 0); break;
    case Orientation::leftMirrored: cv::transpose(stored, out); break;
    case Orientation::right: cv::rotate(stored, out, cv::ROTATE_90_CLOCKWISE); break;
    case Orientation::rightMirrored: cv::transpose(stored, out); cv::rotate(out, out, cv::ROTATE_180); break;
    case Orientation::left: cv::rotate(stored, out, cv::ROTATE_90_COUNTERCLOCKWISE); break;
  }
  return out;
}

struct OrientationCase {
  Orientation orientation;
  CGPoint expected;  // of the stored point (0.25, 0.1)
};

class OrientationMapTest : public testing::TestWithParam<OrientationCase> {};

TEST_P(OrientationMapTest, PointsFollowThePixelsOfTheTurnedPicture) {
  const auto [orientation, expected] = GetParam();
  // Points are fractions of width and height, so each expected value swaps or subtracts from 1.
  // For example, right maps (0.25, 0.1) to (1 - 0.1, 0.25).
  const CGPoint p = orientedPoint({0.25, 0.1}, orientation);
  EXPECT_NEAR(p.x, expected.x, 1e-12);
  EXPECT_NEAR(p.y, expected.y, 1e-12);

  // A marker pixel at stored column 1, row 0 of a 4 x 3 picture.
  cv::Mat stored(3, 4, CV_8U, cv::Scalar(0));
  stored.at<uint8_t>(0, 1) = 255;
  const cv::Mat shown = displayed(stored, orientation);
  cv::Point marker;
  cv::minMaxLoc(shown, nullptr, nullptr, nullptr, &marker);
  // The marker's pixel centre (1.5, 0.5) is scaled to the 4 x 3 picture. Once mapped and scaled by
  // the shown size, it must land on the marker's centre, which checks the axis swap on a picture
  // that is not square.
  const CGPoint centre = orientedPoint({1.5 / 4, 0.5 / 3}, orientation);
  EXPECT_NEAR(centre.x * shown.cols, marker.x + 0.5, 1e-9);
  EXPECT_NEAR(centre.y * shown.rows, marker.y + 0.5, 1e-9);

  // Orientations that transpose give 3 x 4.
  const CGSize size = orientedSize({4, 3}, orientation);
  EXPECT_EQ(size, (CGSize{double(shown.cols), double(shown.rows)}));
  // Scale 2 halves the size, so the 4 x 3 pixels shown up give 2 x 1.5.
  const Image image(makeBitmap(cv::Mat(3, 4, CV_8UC4, cv::Scalar::all(9))), 2, orientation);
  EXPECT_EQ(image.size(), (CGSize{shown.cols / 2.0, shown.rows / 2.0}));
}

INSTANTIATE_TEST_SUITE_P(AllEight, OrientationMapTest,
                         testing::Values(OrientationCase{Orientation::up, {0.25, 0.1}},
                                         OrientationCase{Orientation::upMirrored, {0.75, 0.1}},
                                         OrientationCase{Orientation::down, {0.75, 0.9}},
                                         OrientationCase{Orientation::downMirrored, {0.25, 0.9}},
                                         OrientationCase{Orientation::leftMirrored, {0.1, 0.25}},
                                         OrientationCase{Orientation::right, {0.9, 0.25}},
                                         OrientationCase{Orientation::rightMirrored, {0.9, 0.75}},
                                         OrientationCase{Orientation::left, {0.1, 0.75}}));

TEST(OrientationTest, BoxesHaveTheirOriginLowerLeftInTheTurnedPicture) {
  const CGRect stored{{0.1, 0.2}, {0.3, 0.4}};  // top-left origin
  const CGRect up = orientedLowerLeftBox(stored, Orientation::up);
  EXPECT_NEAR(up.origin.x, 0.1, 1e-12);
  EXPECT_NEAR(up.origin.y, 0.4, 1e-12);  // 1 - 0.2 - 0.4
  EXPECT_NEAR(up.size.width, 0.3, 1e-12);
  EXPECT_NEAR(up.size.height, 0.4, 1e-12);
  // Turned right: stored rows become columns from the right.
  const CGRect right = orientedLowerLeftBox(stored, Orientation::right);
  EXPECT_NEAR(right.origin.x, 0.4, 1e-12);  // 1 - (0.2 + 0.4)
  EXPECT_NEAR(right.origin.y, 0.6, 1e-12);  // 1 - 0.1 - 0.3
  EXPECT_NEAR(right.size.width, 0.4, 1e-12);
  EXPECT_NEAR(right.size.height, 0.3, 1e-12);
}

TEST(ImageTest, EmptyAndFilterOnlyPictures) {
  const Image empty;
  EXPECT_TRUE(empty.isEmpty());
  EXPECT_EQ(empty.size(), (CGSize{0, 0}));
  EXPECT_FALSE(empty.renderedBitmap());

  const cv::Mat pixels(2, 6, CV_8UC4, cv::Scalar(1, 2, 3, 255));
  // Orientation left turns the 6 x 2 pixels to a size of 2 by 6, while renderedBitmap keeps the
  // stored width of 6.
  const Image filterOnly(makeFilterImage(pixels, {{5, 7}, {6, 2}}), 1, Orientation::left);
  EXPECT_FALSE(filterOnly.isEmpty());
  // Holds only a filter image and no bitmap, yet is not empty.
  EXPECT_FALSE(filterOnly.bitmap());
  EXPECT_EQ(filterOnly.size(), (CGSize{2, 6}));
  ASSERT_TRUE(filterOnly.renderedBitmap());
  EXPECT_EQ(filterOnly.renderedBitmap()->width(), 6);
}

}  // namespace
}  // namespace Quellora::platform::imaging
