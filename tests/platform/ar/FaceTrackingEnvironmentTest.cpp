/*
 * Tests faceTrackingFromEnvironment and Services::faceTracking, which build a scripted
 * face-tracking session from a picture named by QUELLORA_FACE_IMAGE and a pose script named by
 * QUELLORA_FACE_SCRIPT, or else a default script path. Before each test the fixture writes a drawn
 * 641 by 480 face picture into a temporary folder. Afterwards it unsets both variables. Playback
 * runs on the TestServices clock, so updates arrive only as advance moves time. Failures are
 * logged under the "ar" category, which LogCapture collects.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/Services.h"
#include "platform/ar/FaceTrackingEnvironment.h"
#include "platform/ar/FaceTrackingSession.h"
#include "platform/camera/CameraAuthorization.h"
#include "testing/fixtures/FaceDrawing.h"
#include "testing/fixtures/PictureFiles.h"
#include "testing/support/LogCapture.h"
#include "testing/support/TemporaryFolder.h"
#include "testing/support/TestServices.h"

namespace Quellora::platform::ar {
namespace {

class FaceTrackingEnvironmentTest : public ::testing::Test {
 protected:
  FaceTrackingEnvironmentTest() {
    // The odd width of 641 makes the session trim the picture to 640, as checked below.
    testing::fixtures::PictureFiles::writePNG(folder.path() / "face.png", testing::fixtures::FaceDrawing::draw(cv::Size(641, 480)));
  }
  // setenv changes the whole process, so a variable left set would change the sessions built by
  // later tests.
  ~FaceTrackingEnvironmentTest() override {
    ::unsetenv("QUELLORA_FACE_IMAGE");
    ::unsetenv("QUELLORA_FACE_SCRIPT");
  }
  std::shared_ptr<FaceTrackingSession> fromEnvironment() {
    // The third argument is the script read when QUELLORA_FACE_SCRIPT is unset.
    return faceTrackingFromEnvironment(Services::current().clock(), Services::current().mainQueue(),
                                       folder.path() / "default.jsonl");
  }

  testing::TestServices services;
  testing::TemporaryFolder folder{"quellora-face"};
  testing::LogCapture log;
};

TEST_F(FaceTrackingEnvironmentTest, PlaysTheScriptOverThePicture) {
  std::ofstream(folder.path() / "default.jsonl")
      << R"({"t": 0, "pitch": 0, "yaw": 0, "roll": 0, "distance": 0.4, "offsetY": 0, "blinkL": 0, "blinkR": 0})" << "\n"
      << R"({"t": 0.1, "pitch": 0, "yaw": 0, "roll": 0, "distance": 0.4, "offsetY": 0, "blinkL": 0, "blinkR": 0})" << "\n";
  ::setenv("QUELLORA_FACE_IMAGE", (folder.path() / "face.png").c_str(), 1);
  auto session = fromEnvironment();
  ASSERT_TRUE(session->isSupported());
  std::vector<FaceTrackingUpdate> updates;
  session->setDidUpdate([&](const FaceTrackingUpdate& update) { updates.push_back(update); });
  session->run();
  services.advance(std::chrono::seconds(1));
  // Keyframes at 0 and 0.1 s are played as steps at 0, 1/30, 2/30 and 3/30 s, giving four updates
  // within one second.
  ASSERT_EQ(updates.size(), 4u);
  ASSERT_TRUE(updates[0].currentFrame);
  const camera::PixelBuffer& picture = updates[0].currentFrame->capturedImage;
  // The picture arrives as full-range NV12, whose 4:2:0 chroma plane needs an even width.
  EXPECT_EQ(picture.format(), camera::PixelFormat::nv12FullRange);
  EXPECT_EQ(picture.width(), 640);  // trimmed to an even width
  EXPECT_EQ(picture.height(), 480);
}

TEST_F(FaceTrackingEnvironmentTest, TheServicesSessionDeliversNothingWithoutCameraAccess) {
  std::ofstream(folder.path() / "script.jsonl")
      << R"({"t": 0, "pitch": 0, "yaw": 0, "roll": 0, "distance": 0.4, "offsetY": 0, "blinkL": 0, "blinkR": 0})" << "\n"
      << R"({"t": 2, "pitch": 0, "yaw": 0, "roll": 0, "distance": 0.4, "offsetY": 0, "blinkL": 0, "blinkR": 0})" << "\n";
  ::setenv("QUELLORA_FACE_IMAGE", (folder.path() / "face.png").c_str(), 1);
  ::setenv("QUELLORA_FACE_SCRIPT", (folder.path() / "script.jsonl").c_str(), 1);
  // With access denied, the running session delivers nothing; the status is then changed on this
  // same object.
  auto camera = std::make_shared<camera::CameraAuthorization>(camera::AuthorizationStatus::denied,
                                                              Services::current().mainQueue());
  Services::current().setCameraAuthorization(camera);
  auto session = Services::current().faceTracking();
  ASSERT_TRUE(session->isSupported());
  size_t updates = 0;
  session->setDidUpdate([&](const FaceTrackingUpdate&) { ++updates; });
  session->run();
  services.advance(std::chrono::seconds(1));
  EXPECT_EQ(updates, 0u);
  camera->setStatus(camera::AuthorizationStatus::authorized);
  services.advance(std::chrono::seconds(1));
  // Once access is authorized, updates arrive within the next second without calling run again.
  EXPECT_GT(updates, 0u);
}

TEST_F(FaceTrackingEnvironmentTest, WithoutAPlayableScriptOrPictureThereIsNoTracking) {
  // Without a picture named, the session is unsupported and nothing is logged, so only the two
  // later failures appear in the log.
  EXPECT_FALSE(fromEnvironment()->isSupported());  // no picture named
  ::setenv("QUELLORA_FACE_IMAGE", (folder.path() / "missing.png").c_str(), 1);
  EXPECT_FALSE(fromEnvironment()->isSupported());
  ::setenv("QUELLORA_FACE_IMAGE", (folder.path() / "face.png").c_str(), 1);
  // This keyframe has only t and pitch; the logged error names yaw and adds "no face tracking".
  std::ofstream(folder.path() / "bad.jsonl") << R"({"t": 0, "pitch": 0})" << "\n";
  ::setenv("QUELLORA_FACE_SCRIPT", (folder.path() / "bad.jsonl").c_str(), 1);
  EXPECT_FALSE(fromEnvironment()->isSupported());
  const auto messages = log.messages("ar");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_NE(messages[0].find("missing.png is not a readable picture"), std::string::npos);
  EXPECT_EQ(messages[1], (folder.path() / "bad.jsonl").string() + ":1: missing \"yaw\"; no face tracking");
}

}  // namespace
}  // namespace Quellora::platform::ar
