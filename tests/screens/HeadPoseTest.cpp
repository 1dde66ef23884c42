/*
 * Checks HeadPose's pure helpers with table-driven cases: recovering pitch, yaw and roll in
 * radians from face transforms, refusing transforms that hold non-finite entries or whose scale
 * pushes the asin argument out of range, degree conversion in float arithmetic, rounding a
 * position's z into a signed distance, sorting yaw and pitch into eight segments, and the angle
 * correction between two device orientations. Each loop tags a failure with its case's inputs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "platform/ar/FaceTrackingScript.h"
#include "platform/ar/SimdMath.h"
#include "screens/face/HeadPose.h"

namespace Quellora {
namespace {

using platform::DeviceOrientation;
using platform::ar::float4x4;
using platform::ar::PoseKeyframe;

// Converts the helper's radians so that the expectations below can be written in degrees.
double deg(float radians) { return HeadPose::degrees(radians); }

// Rotations built as the face-tracking stand-in builds them give back their angles:
// single axes to float precision, combined poses within 0.1 degree.
TEST(HeadPose, AnglesOfRotationMatrices) {
  struct Case {
    double pitch, yaw, roll, tolerance;
  };
  // Single-axis poses hold to 1e-4 degrees; 89 degrees of pitch gets 1e-2, because asin loses
  // precision as its argument nears 1.
  const Case cases[] = {
      {0, 0, 0, 1e-4},     {15, 0, 0, 1e-4},    {-10, 0, 0, 1e-4},  {0, 20, 0, 1e-4},   {0, -12, 0, 1e-4},
      {0, 0, 30, 1e-4},    {0, 0, -45, 1e-4},   {89, 0, 0, 1e-2},   {15, 20, 0, 0.1},   {-10, 20, 5, 0.1},
      {12, -25, -8, 0.1},  {-20, -30, 10, 0.1}, {5, 3, 1, 0.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pitch << " " << c.yaw << " " << c.roll);
    PoseKeyframe pose;
    pose.pitch = c.pitch;
    pose.yaw = c.yaw;
    pose.roll = c.roll;
    const auto angles = HeadPose::angles(platform::ar::FaceTrackingScript::faceTransform(pose));
    // Stops this case on a refused transform, so the dereferences below never touch an empty
    // result.
    ASSERT_TRUE(angles);
    EXPECT_NEAR(deg(angles->pitch), c.pitch, c.tolerance);
    EXPECT_NEAR(deg(angles->yaw), c.yaw, c.tolerance);
    EXPECT_NEAR(deg(angles->roll), c.roll, c.tolerance);
  }
  // The plain axis rotations: x gives pitch, y gives -yaw, z gives -roll.
  const float theta = 0.3f;
  EXPECT_NEAR(HeadPose::angles(platform::ar::rotationX(theta))->pitch, theta, 1e-6);
  EXPECT_NEAR(HeadPose::angles(platform::ar::rotationY(theta))->yaw, -theta, 1e-6);
  EXPECT_NEAR(HeadPose::angles(platform::ar::rotationZ(theta))->roll, -theta, 1e-6);
}

TEST(HeadPose, TransformsWithoutAPoseAreRefused) {
  float4x4 nan;
  nan.columns[1].z = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(HeadPose::angles(nan));
  // A rotation with a non-finite translation is refused too, so the check also covers the
  // translation column.
  float4x4 inf = platform::ar::rotationY(0.2f);
  inf.columns[3].x = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(HeadPose::angles(inf));
  // A scaled rotation: the quaternion's asin argument is 3.
  float4x4 scaled = platform::ar::rotationX(std::numbers::pi_v<float> / 2);
  for (int c = 0; c < 3; ++c) {
    scaled.columns[c].x *= 3;
    scaled.columns[c].y *= 3;
    scaled.columns[c].z *= 3;
  }
  EXPECT_FALSE(HeadPose::angles(scaled));
}

TEST(HeadPose, CalibratedDegreesUseFloatArithmetic) {
  const float pi = std::numbers::pi_v<float>;
  // Exact equality: the expected value is computed in float and only then widened, so only the
  // float computation is expected to match it.
  EXPECT_EQ(HeadPose::degrees(pi / 4), static_cast<double>(pi / 4 * 180.0f / pi));
  // The two-argument form converts the difference: (0.5 - 0.25) rad × 57.2958 ≈ 14.3239 degrees.
  EXPECT_NEAR(HeadPose::degrees(0.5f, 0.25f), 14.3239, 1e-3);
}

TEST(HeadPose, DistanceRoundsHalvesAwayFromZeroAndReadsOnlyZ) {
  struct Case {
    float x, y, z, distance;
  };
  // The result is round(-100 · z). For example, -0.125 gives 12.5, which is rounded away from zero
  // to 13, and +0.125 gives -13. These fractions are exact in binary, so they are true halves. The
  // x and y values never change the result.
  const Case cases[] = {
      {0, 0, -0.40f, 40},    {0.20f, 0.05f, -0.40f, 40}, {0, 0, -0.125f, 13}, {0, 0, -0.3125f, 31},
      {0, 0, -0.375f, 38},   {0, 0, 0.125f, -13},        {0, 0, 0, 0},        {0, 0, -0.4531f, 45},
  };
  for (const Case& c : cases) EXPECT_EQ(HeadPose::distanceToFace({c.x, c.y, c.z}), c.distance) << c.z;
  platform::ar::float4x4 face = platform::ar::translation(0.2f, 0.1f, -0.3f);
  platform::ar::float4x4 camera = platform::ar::translation(0.0f, 0.05f, 0.1f);
  // The face's translation minus the camera's: (0.2 - 0, 0.1 - 0.05, -0.3 - 0.1) = (0.2, 0.05,
  // -0.4), which rounds to a distance of 40.
  const auto relative = HeadPose::relativePosition(face, camera);
  EXPECT_FLOAT_EQ(relative.x, 0.2f);
  EXPECT_FLOAT_EQ(relative.y, 0.05f);
  EXPECT_FLOAT_EQ(relative.z, -0.4f);
  EXPECT_EQ(HeadPose::distanceToFace(relative), 40);
}

TEST(HeadPose, SegmentBandsFirstMatchWins) {
  struct Case {
    double yaw, pitch;
    int segment;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Where bands overlap, the first band tested decides: (3, 3) gives 4, but (3.5, 3) gives 6 and
  // (3.5, 3.5) gives 5. Zero on both axes, or NaN on either axis, gives -1.
  const Case cases[] = {
      {0, 0, -1},     {nan, 10, -1},  {10, nan, -1}, {3, 3, 4},      {3, 3.5, 4},   {3.5, 3, 6},
      {3.5, 3.5, 5},  {-12, 0, 2},    {0, -3.5, 0},  {-3, -3, 0},    {-3.5, -3, 2}, {-3.01, 3.01, 1},
      {20, -10, 3},   {-20, -10, 7},  {12, 0, 6},    {0, 0.001, 4},  {-3, 20, 4},   {3.001, -20, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HeadPose::calculateSegmentIndex(c.yaw, c.pitch, 45), c.segment) << c.yaw << " " << c.pitch;
}

TEST(HeadPose, OrientationCorrectionTable) {
  using O = DeviceOrientation;
  struct Case {
    O from, to;
    double correction;
  };
  // Swapped pairs give opposite signs, even for half turns (180 one way, -180 the other); equal
  // orientations and the pairs here with unknown, faceUp or faceDown give 0.
  const Case cases[] = {
      {O::portrait, O::landscapeLeft, 90},          {O::portrait, O::landscapeRight, -90},
      {O::portrait, O::portraitUpsideDown, 180},    {O::portraitUpsideDown, O::portrait, -180},
      {O::landscapeLeft, O::landscapeRight, 180},   {O::landscapeRight, O::landscapeLeft, -180},
      {O::landscapeLeft, O::portrait, -90},         {O::landscapeRight, O::portraitUpsideDown, -90},
      {O::portraitUpsideDown, O::landscapeRight, 90}, {O::landscapeLeft, O::landscapeLeft, 0},
      {O::unknown, O::landscapeLeft, 0},            {O::faceUp, O::landscapeLeft, 0},
      {O::portrait, O::faceDown, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HeadPose::orientationAdjustment(c.from, c.to), c.correction)
        << static_cast<int>(c.from) << "->" << static_cast<int>(c.to);
}

}  // namespace
}  // namespace Quellora
