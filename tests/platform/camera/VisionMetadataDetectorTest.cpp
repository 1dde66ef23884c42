/*
 * Runs the OpenCV-backed vision metadata detector through a whole camera session and checks what
 * the metadata delegate receives for a licence back, a selfie and an empty desk. detect builds a
 * harness, installs the detector, scripts one frame on the back wide camera, attaches an output
 * with a recording delegate on the main queue, then advances one frame and drains the main queue.
 * raised pads a frame below, so a box flipped upside down lands in the blank half and fails the
 * containment checks that centreOf feeds.
 */
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "CameraTestSupport.h"
#include "platform/camera/vision/VisionMetadataDetector.h"
#include "platform/vision/OpenCVVisionBackend.h"
#include "tests/platform/vision/VisionFrames.h"

namespace Quellora::platform::camera {
namespace {

using testing::fixtures::FrameOptions;
using testing::fixtures::Frames;
using vision::test::VisionDocuments;

// Metadata bounds (origin top left) in frame pixels.
cv::Point2f centreOf(const CGRect& bounds, cv::Size size) {
  // Bounds are fractions of the frame, so the centre is scaled by its pixel size. For example,
  // origin x 0.25 and width 0.5 in a 1280-wide frame give x 640.
  return {float((bounds.origin.x + bounds.size.width / 2) * size.width),
          float((bounds.origin.y + bounds.size.height / 2) * size.height)};
}

// The frame with as many grey rows again below it, so what it shows sits in the top half
// and a box flipped upside down misses.
cv::Mat raised(const cv::Mat& bgr) {
  cv::Mat out;
  // Only the bottom border grows, by the frame's own row count. A 720-row frame becomes 1440 rows,
  // with the original in rows 0 to 719.
  cv::copyMakeBorder(bgr, out, 0, bgr.rows, 0, 0, cv::BORDER_CONSTANT, cv::Scalar(128, 128, 128));
  return out;
}

// A session over one fixture frame, made by a camera system with the vision detector installed, asking for `types`;
// the deliveries after one frame time.
std::vector<std::vector<MetadataObject>> detect(const cv::Mat& bgr, std::vector<MetadataObjectType> types) {
  CameraHarness camera;
  camera.system->setMetadataDetector(makeVisionMetadataDetector(std::make_shared<vision::OpenCVVisionBackend>()));
  const auto device = camera.system->device("back-wide");
  scripted(device, true)->addFrame(makeFrame(bgr));
  auto session = camera.sessionWith(device);
  auto output = MetadataOutput::create();
  auto delegate = std::make_shared<MetadataRecorder>();
  output->setMetadataObjectsDelegate(delegate, Services::current().mainQueue());
  session->addOutput(output);
  output->setMetadataObjectTypes(std::move(types));
  session->startRunning();
  camera.advanceFrames(*session, *device, 1);
  // Deliveries go through the main queue, so nothing is recorded until it is drained.
  camera.services.drainMainQueue();
  session->stopRunning();
  // The expected vector is all true and as long as the deliveries, so every delivery must have run
  // on the main queue.
  EXPECT_EQ(delegate->onMainQueue, std::vector<bool>(delegate->deliveries.size(), true));
  return delegate->deliveries;
}

TEST(VisionMetadataDetectorTest, IdBackFrameGivesItsExactPayloadWhenOnlyCodesAreRequested) {
  const auto frame = Frames::compose(VisionDocuments::idBack(), FrameOptions{});
  const auto deliveries = detect(raised(frame.image), {MetadataObjectType::pdf417});
  ASSERT_EQ(deliveries.size(), 1u);
  ASSERT_EQ(deliveries[0].size(), 1u) << "one code, no faces";
  const MetadataObject& code = deliveries[0][0];
  EXPECT_EQ(code.type, MetadataObjectType::pdf417);
  EXPECT_EQ(code.stringValue, VisionDocuments::licencePayload());
  ASSERT_TRUE(frame.barcode);
  // Bounds are fractions of the raised frame, which is twice the original height, so the centre is
  // scaled to that size. The result is compared with the barcode's place in the original frame,
  // which fills the top half.
  EXPECT_TRUE(frame.barcode->contains(centreOf(code.bounds, {frame.image.cols, 2 * frame.image.rows})));
}

TEST(VisionMetadataDetectorTest, SelfieFrameGivesTheFaceWhenFacesAreRequested) {
  const auto selfie = Frames::selfie({1280, 720});
  const auto deliveries = detect(raised(selfie.image), {MetadataObjectType::face, MetadataObjectType::pdf417});
  ASSERT_EQ(deliveries.size(), 1u);
  ASSERT_EQ(deliveries[0].size(), 1u);
  const MetadataObject& face = deliveries[0][0];
  EXPECT_EQ(face.type, MetadataObjectType::face);
  EXPECT_FALSE(face.stringValue);
  // Faces carry no string value, and the pdf417 that was also asked for finds nothing in a selfie.
  EXPECT_TRUE(selfie.faces.at(0).contains(centreOf(face.bounds, {selfie.image.cols, 2 * selfie.image.rows})));
}

TEST(VisionMetadataDetectorTest, EmptyDeskGivesNothing) {
  const auto desk = Frames::emptyDesk({1280, 720});
  // With nothing found, detect returns no delivery at all, not one empty delivery.
  EXPECT_TRUE(detect(desk.image, {MetadataObjectType::face, MetadataObjectType::pdf417}).empty());
}

}  // namespace
}  // namespace Quellora::platform::camera
