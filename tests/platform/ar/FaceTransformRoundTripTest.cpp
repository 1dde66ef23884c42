/*
 * Checks that the transform built from a pose keyframe gives back its pitch, yaw and roll when
 * read through headPose, and that it places the face in front of the camera. Single-axis poses
 * must come back within a thousandth of a degree. Combined poses must come back within a tenth of
 * a degree. A further test shows that composing the turns in the other axis order does not
 * round-trip.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "HeadPose.h"
#include "platform/ar/FaceTrackingScript.h"
#include "platform/ar/SimdMath.h"

namespace Quellora::platform::ar {
namespace {

PoseKeyframe pose(double pitch, double yaw, double roll) {
  PoseKeyframe keyframe;
  keyframe.pitch = pitch;
  keyframe.yaw = yaw;
  keyframe.roll = roll;
  return keyframe;
}

// Builds the transform, reads its angles back and compares each one. The pose is streamed with
// every check so a failure names the pose that caused it.
void expectRecovered(const PoseKeyframe& p, double tolerance) {
  const Angles a = headPose(FaceTrackingScript::faceTransform(p));
  EXPECT_NEAR(a.pitch, p.pitch, tolerance) << p.pitch << " " << p.yaw << " " << p.roll;
  EXPECT_NEAR(a.yaw, p.yaw, tolerance) << p.pitch << " " << p.yaw << " " << p.roll;
  EXPECT_NEAR(a.roll, p.roll, tolerance) << p.pitch << " " << p.yaw << " " << p.roll;
}

TEST(FaceTransformRoundTrip, SingleAxisPosesComeBackExactly) {
  for (double angle : {-89.0, -45.0, -20.0, -3.0, -0.5, 0.0, 0.5, 3.0, 12.5, 20.0, 45.0, 89.0}) {
    expectRecovered(pose(angle, 0, 0), 1e-3);
    expectRecovered(pose(0, angle, 0), 1e-3);
    expectRecovered(pose(0, 0, angle), 1e-3);
  }
  // Only yaw and roll go past 90 here: headPose reads them with atan2, which covers the whole
  // circle, while pitch comes from asin, which stays within -90 to 90.
  for (double angle : {-179.0, -135.0, 135.0, 179.0}) {
    expectRecovered(pose(0, angle, 0), 1e-3);
    expectRecovered(pose(0, 0, angle), 1e-3);
  }
}

TEST(FaceTransformRoundTrip, CombinedPosesComeBackWithinATenthOfADegree) {
  const Angles table[] = {{10, 20, 0},   {-10, 20, 5},  {15, -30, -10}, {5, 45, 3},    {-25, -25, 25},
                          {3, 3, 3},     {30, 60, -20}, {-40, 10, 80},  {20, -120, 15}, {-5, 170, -170},
                          {60, 30, 30},  {-3, -3, 0.5}};
  for (const Angles& a : table) expectRecovered(pose(a.pitch, a.yaw, a.roll), 0.1);
}

// The order Rz * Ry * Rx does not give back its angles once two axes turn,
// which is why the face transform turns about x between z and y.
TEST(FaceTransformRoundTrip, TheOtherAxisOrderMissesCombinedPoses) {
  const float pitch = 20 * std::numbers::pi_v<float> / 180, yaw = 30 * std::numbers::pi_v<float> / 180;
  const Angles a = headPose(rotationZ(0) * rotationY(-yaw) * rotationX(pitch));
  // With pitch 20 and yaw 30 in this order, the two recovered angles must be off by more than one
  // degree in total.
  EXPECT_GT(std::abs(a.pitch - 20) + std::abs(a.yaw - 30), 1.0);
}

TEST(FaceTransformRoundTrip, FaceSitsInFrontOfTheCameraAtItsDistance) {
  PoseKeyframe p = pose(10, 20, 30);
  p.distance = 0.35;
  p.offsetY = -0.02;
  // The fourth column holds the translation: distance 0.35 becomes z -0.35, offsetY becomes y, x
  // stays 0 and w is 1.
  const float4 position = FaceTrackingScript::faceTransform(p).columns[3];
  EXPECT_FLOAT_EQ(position.x, 0);
  EXPECT_FLOAT_EQ(position.y, -0.02f);
  EXPECT_FLOAT_EQ(position.z, -0.35f);
  EXPECT_FLOAT_EQ(position.w, 1);
}

}  // namespace
}  // namespace Quellora::platform::ar
