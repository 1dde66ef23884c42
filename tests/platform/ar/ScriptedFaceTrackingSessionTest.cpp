/*
 * Tests the scripted face tracking session, which plays a parsed pose or update script as 30 Hz
 * updates on the main queue. It runs against the test services' clock, so time passes only when a
 * test advances it. A Recorder collects each update together with whether it arrived on the main
 * queue. playTo moves the clock to an absolute point in script time. The tests check the
 * in-between values, which anchors and frames each step carries, and the camera image flattened to
 * its first sample when there is no face. They also cover pausing and resuming, steps dropped
 * without camera access, handler ownership, app activity notices and the default tracking service.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/Services.h"
#include "platform/ar/FaceTrackingSession.h"
#include "platform/ar/ScriptedFaceTrackingSession.h"
#include "platform/foundation/NotificationCenter.h"
#include "testing/support/TestServices.h"

namespace Quellora::platform::ar {
namespace {

using namespace std::chrono_literals;

// One thirtieth of a second in the clock's Duration, which is the gap between updates.
constexpr auto kTick = std::chrono::duration_cast<Duration>(std::chrono::duration<double>(1.0 / 30));

// A 4 by 2 BGRA picture that the session hands out as each frame's captured image; the first test
// checks that its width of 4 comes through.
camera::PixelBuffer picture() { return camera::PixelBuffer(camera::PixelFormat::bgra8, 4, 2); }

// Two seconds: pitch 0 -> 30 in the first, blinks reported then missing; the
// anchor stops being a face and the frame goes away in the second.
constexpr const char* kScript = R"(# test script
{"t": 0, "pitch": 0, "yaw": 0, "roll": 0, "distance": 0.4, "offsetY": 0, "blinkL": 0, "blinkR": 1, "note": "ignored"}
{"t": 1, "pitch": 30, "yaw": -10, "roll": 0, "distance": 0.3, "offsetY": 0.01, "blinkL": 1, "blinkR": null}
{"t": 1.5, "pitch": 0, "yaw": 0, "roll": 0, "distance": 0.3, "offsetY": 0, "blinkL": 0, "blinkR": 0, "face": false}
{"t": 2, "pitch": 0, "yaw": 0, "roll": 0, "distance": 0.3, "offsetY": 0, "blinkL": 0, "blinkR": 0, "frame": false}
)";

// The handler lambda captures this, so the Recorder must outlive every delivery; as a fixture
// member it outlives the sessions made inside each test.
struct Recorder {
  std::vector<FaceTrackingUpdate> updates;
  std::vector<bool> onMain;
  void attach(FaceTrackingSession& session) {
    session.setDidUpdate([this](const FaceTrackingUpdate& update) {
      updates.push_back(update);
      onMain.push_back(Services::current().mainQueue()->isCurrent());
    });
  }
};

class ScriptedFaceTrackingSessionTest : public ::testing::Test {
 protected:
  // Uses the test services' clock and main queue, so steps fire only as the test advances
  // services.
  std::shared_ptr<ScriptedFaceTrackingSession> make(const char* text = kScript) {
    return ScriptedFaceTrackingSession::create(FaceTrackingScript::parsePoseScript(text, "test"), picture(),
                                               Services::current().clock(), Services::current().mainQueue());
  }
  // Runs the session to `seconds` after `start` of script time.
  void playTo(TimePoint start, double seconds) {
    // The target is measured from start rather than from now, so successive calls land on absolute
    // script times; the clock is then advanced by the gap that remains.
    const auto target = start + std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds));
    services.advance(target - services.clock().now());
  }

  testing::TestServices services;
  Recorder recorder;
};

TEST_F(ScriptedFaceTrackingSessionTest, PlaysTheScriptAt30HzOnTheMainQueue) {
  auto session = make();
  recorder.attach(*session);
  EXPECT_TRUE(session->isSupported());
  const TimePoint start = services.clock().now();
  session->run();
  // A zero advance runs the work that run() queued, so the step at t = 0 arrives without waiting a
  // tick.
  services.advance(Duration::zero());
  ASSERT_EQ(recorder.updates.size(), 1u);  // the step at t = 0
  // Just short of one second gives the steps 0/30 to 29/30, which is 30 updates; the 1e-6 keeps
  // the t = 1 step out.
  playTo(start, 1.0 - 1e-6);
  ASSERT_EQ(recorder.updates.size(), 30u);
  // Reaching exactly one second adds the t = 1 step, for 31 updates.
  playTo(start, 1.0);
  ASSERT_EQ(recorder.updates.size(), 31u);
  for (bool main : recorder.onMain) EXPECT_TRUE(main);
  for (size_t k = 0; k < recorder.updates.size(); ++k) {
    ASSERT_TRUE(recorder.updates[k].currentFrame);
    const auto at = recorder.updates[k].currentFrame->timestamp - start;
    // Update k carries a frame stamped k/30 s after start; for example, update 15 is at 0.5 s.
    EXPECT_NEAR(std::chrono::duration<double>(at).count(), k / 30.0, 1e-6);
  }
  // Half way through the first second: half the pitch, distance and blinks.
  const FaceTrackingUpdate& half = recorder.updates[15];
  ASSERT_EQ(half.anchors.size(), 1u);
  const Anchor& anchor = half.anchors[0];
  EXPECT_TRUE(anchor.isFaceAnchor());
  // Distance goes from 0.4 to 0.3, so half way it is 0.35. It is stored as negative z, in front of
  // the camera.
  EXPECT_NEAR(anchor.transform.columns[3].z, -0.35f, 1e-6);
  // Yaw is already -5 at this step, yet the test expects exactly sin 15° in this entry.
  EXPECT_NEAR(anchor.transform.columns[1].z, std::sin(15.0 * M_PI / 180), 1e-4);  // pitch 15
  // blinkL goes from 0 to 1, so half way it is 0.5.
  EXPECT_NEAR(anchor.blendShapes.at(BlendShapeLocation::eyeBlinkLeft), 0.5f, 1e-6);
  EXPECT_FALSE(anchor.blendShapes.contains(BlendShapeLocation::eyeBlinkRight));  // null at t = 1
  ASSERT_TRUE(anchor.geometry);
  // This face anchor carries geometry with 120 vertices.
  EXPECT_EQ(anchor.geometry->vertexCount(), 120u);
  // At t = 0 the script gives blinkR as 1, and the first update reports it; only the steps heading
  // toward the null value leave it out.
  EXPECT_EQ(recorder.updates[0].anchors[0].blendShapes.at(BlendShapeLocation::eyeBlinkRight), 1.0f);
  EXPECT_EQ(half.currentFrame->capturedImage.width(), 4);
}

TEST_F(ScriptedFaceTrackingSessionTest, ReportsNonFaceAnchorsAndUpdatesWithoutAFrame) {
  auto session = make();
  recorder.attach(*session);
  const TimePoint start = services.clock().now();
  session->run();
  playTo(start, 2.0);
  // From 0 to 2 s inclusive at 30 Hz there are 61 updates.
  ASSERT_EQ(recorder.updates.size(), 61u);
  const FaceTrackingUpdate& other = recorder.updates[45];  // t = 1.5
  ASSERT_EQ(other.anchors.size(), 1u);
  EXPECT_FALSE(other.anchors[0].isFaceAnchor());
  // A non-face anchor comes with no geometry and no blend shapes.
  EXPECT_FALSE(other.anchors[0].geometry);
  EXPECT_TRUE(other.anchors[0].blendShapes.empty());
  // The "face": false step still has a frame; only the t = 2 step drops it.
  EXPECT_TRUE(other.currentFrame);
  EXPECT_FALSE(recorder.updates[60].currentFrame);  // t = 2
  // The script is over: nothing more comes.
  services.advance(1s);
  // A further second past the last step delivers nothing.
  EXPECT_EQ(recorder.updates.size(), 61u);
}

// Every byte of a plane, row by row.
std::vector<uint8_t> planeBytes(const camera::PixelBuffer& buffer, size_t plane) {
  // Copies bytesPerRow times planeHeight bytes, so any row padding is compared as well.
  const uint8_t* data = buffer.planeData(plane);
  return {data, data + buffer.bytesPerRow(plane) * size_t(buffer.planeHeight(plane))};
}

// A picture whose bytes all differ from its first sample's.
camera::PixelBuffer patterned(camera::PixelFormat format) {
  // Each plane's first four bytes are 10 to 13 and the later bytes count up from 200. A frame that
  // repeats the first sample can therefore be told apart from the original.
  camera::PixelBuffer buffer(format, 4, 2);
  for (size_t plane = 0; plane < buffer.planeCount(); ++plane) {
    uint8_t* data = buffer.mutablePlaneData(plane);
    const size_t bytes = buffer.bytesPerRow(plane) * size_t(buffer.planeHeight(plane));
    for (size_t i = 0; i < bytes; ++i) data[i] = uint8_t(i < 4 ? 10 + i : 200 + i);
  }
  return buffer;
}

TEST_F(ScriptedFaceTrackingSessionTest, TheCameraShowsTheFaceOnlyWhileTheScriptHasOne) {
  // Pose steps with a face, then "face": false (another anchor); an update step with no anchor at all.
  constexpr const char* kUpdates = R"({"t": 0, "anchor": null, "camera": [1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1]})";
  // faceShown lists, for each update, whether the original picture is expected. An empty list
  // stands for the pose script and is filled in below.
  struct Case {
    const char* name;
    camera::PixelFormat format;
    FaceTrackingScript script;
    std::vector<bool> faceShown;  // per update
  };
  const FaceTrackingScript pose = FaceTrackingScript::parsePoseScript(kScript, "test");
  const FaceTrackingScript updates = FaceTrackingScript::parseUpdates(kUpdates, "updates");
  for (const Case& c : {Case{"pose, NV12", camera::PixelFormat::nv12FullRange, pose, {}},
                        Case{"pose, BGRA", camera::PixelFormat::bgra8, pose, {}},
                        Case{"no anchor", camera::PixelFormat::bgra8, updates, {false}}}) {
    SCOPED_TRACE(c.name);
    const camera::PixelBuffer picture = patterned(c.format);
    auto session = ScriptedFaceTrackingSession::create(c.script, picture, Services::current().clock(),
                                                       Services::current().mainQueue());
    Recorder seen;
    seen.attach(*session);
    const TimePoint start = services.clock().now();
    session->run();
    // Stopping just short of 2 s gives the pose script's 60 updates, numbered 0 to 59.
    playTo(start, 2.0 - 1e-6);
    std::vector<bool> expected = c.faceShown;
    if (expected.empty()) {  // the pose script: a face until t = 1.5
      // Updates 0 to 44 fall before t = 1.5, where "face": false begins.
      for (size_t k = 0; k < 60; ++k) expected.push_back(k < 45);
    }
    ASSERT_EQ(seen.updates.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k) {
      ASSERT_TRUE(seen.updates[k].currentFrame) << k;
      const camera::PixelBuffer& shown = seen.updates[k].currentFrame->capturedImage;
      // The shown image must keep the picture's format and size whether or not there is a face.
      ASSERT_EQ(shown.format(), picture.format());
      ASSERT_EQ(shown.width(), picture.width());
      ASSERT_EQ(shown.height(), picture.height());
      for (size_t plane = 0; plane < picture.planeCount(); ++plane) {
        std::vector<uint8_t> want = planeBytes(picture, plane);
        if (!expected[k]) {  // the first sample everywhere
          // This is the bytes per sample, bytesPerRow over planeWidth; for example, 16 over 4
          // gives 4 for a BGRA row.
          const size_t sample = picture.bytesPerRow(plane) / size_t(picture.planeWidth(plane));
          // Each byte takes the value of the same byte within the first sample; with 4-byte
          // samples, byte 6 takes byte 2.
          for (size_t i = sample; i < want.size(); ++i) want[i] = want[i % sample];
        }
        EXPECT_EQ(planeBytes(shown, plane), want) << "update " << k << ", plane " << plane;
      }
    }
  }
}

TEST_F(ScriptedFaceTrackingSessionTest, PauseHoldsTheScriptAndRunResumesIt) {
  auto session = make();
  recorder.attach(*session);
  const TimePoint start = services.clock().now();
  session->run();
  // Playing to 10/30 s gives steps 0 to 10, which is 11 updates.
  playTo(start, 10.0 / 30);
  ASSERT_EQ(recorder.updates.size(), 11u);
  session->pause();
  EXPECT_FALSE(session->isRunning());
  // While paused, five seconds pass without a single update.
  services.advance(5s);
  EXPECT_EQ(recorder.updates.size(), 11u);
  session->run();
  // After run() the next step waits a full tick; one microsecond short of it, nothing has arrived
  // yet.
  services.advance(kTick - std::chrono::microseconds(1));
  EXPECT_EQ(recorder.updates.size(), 11u);
  services.advance(std::chrono::microseconds(1));
  ASSERT_EQ(recorder.updates.size(), 12u);
  // It goes on with the step after the last one delivered (t = 11/30: pitch 11).
  EXPECT_NEAR(recorder.updates.back().anchors[0].transform.columns[1].z, std::sin(11.0 * M_PI / 180), 1e-4);
}

TEST_F(ScriptedFaceTrackingSessionTest, AnUpdateQueuedBeforePauseIsNotDelivered) {
  auto session = make();
  recorder.attach(*session);
  session->run();
  services.clock().advance(Duration::zero());  // queued on main, not yet run
  // Pausing must also stop an update that is already queued, so draining the main queue afterwards
  // delivers nothing.
  session->pause();
  services.drainMainQueue();
  EXPECT_TRUE(recorder.updates.empty());
}

TEST_F(ScriptedFaceTrackingSessionTest, StepsDueWithoutCameraAccessAreDropped) {
  bool allowed = false;
  // The fifth argument reports whether camera access is allowed. While it returns false, steps
  // that fall due are dropped but script time keeps moving.
  auto session = ScriptedFaceTrackingSession::create(FaceTrackingScript::parsePoseScript(kScript, "test"), picture(),
                                                     Services::current().clock(), Services::current().mainQueue(),
                                                     [&allowed] { return allowed; });
  recorder.attach(*session);
  const TimePoint start = services.clock().now();
  session->run();
  playTo(start, 1.0 - 1e-6);
  EXPECT_TRUE(recorder.updates.empty());
  allowed = true;
  playTo(start, 1.0);
  ASSERT_EQ(recorder.updates.size(), 1u);  // the step at t = 1: the script went on meanwhile
  // The step at t = 1 has pitch 30, so this entry holds sin 30°.
  EXPECT_NEAR(recorder.updates[0].anchors[0].transform.columns[1].z, std::sin(30.0 * M_PI / 180), 1e-4);
}

TEST_F(ScriptedFaceTrackingSessionTest, OnlyTheOwnerOfTheHandlerClearsIt) {
  auto session = make();
  int first = 0, second = 0;
  // The second argument is the handler's owner. A second setDidUpdate replaces the first handler,
  // so the first owner can no longer clear it, and nullptr matches no owner.
  session->setDidUpdate([&first](const FaceTrackingUpdate&) { ++first; }, &first);
  session->setDidUpdate([&second](const FaceTrackingUpdate&) { ++second; }, &second);
  EXPECT_FALSE(session->clearDidUpdate(&first)) << "replaced: no longer its handler";
  EXPECT_FALSE(session->clearDidUpdate(nullptr));
  session->run();
  services.advance(Duration::zero());
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  // Clearing succeeds only once: no more calls arrive after it, and a second clear with the same
  // owner returns false.
  EXPECT_TRUE(session->clearDidUpdate(&second));
  services.advance(kTick);
  EXPECT_EQ(second, 1);
  EXPECT_FALSE(session->clearDidUpdate(&second));
}

TEST_F(ScriptedFaceTrackingSessionTest, AppActivityNoticesAloneChangeNothing) {
  auto session = make();
  recorder.attach(*session);
  session->run();
  services.advance(Duration::zero());
  auto center = Services::current().notificationCenter();
  // A resign-active notice neither pauses the session nor stops the next tick from delivering its
  // update.
  center->post("UIApplicationWillResignActiveNotification");
  services.advance(kTick);
  EXPECT_TRUE(session->isRunning());
  EXPECT_EQ(recorder.updates.size(), 2u);
  session->pause();
  // A become-active notice does not restart a session that was paused explicitly.
  center->post("UIApplicationDidBecomeActiveNotification");
  services.advance(kTick);
  EXPECT_FALSE(session->isRunning());
  EXPECT_EQ(recorder.updates.size(), 2u);
}

TEST_F(ScriptedFaceTrackingSessionTest, ServicesTakeAnInstalledSessionAndDefaultToNoTracking) {
  ::unsetenv("QUELLORA_FACE_IMAGE");
  // With that environment variable unset, the default tracking service reports no support.
  // setFaceTracking then installs the given session, and faceTracking returns that same pointer.
  EXPECT_FALSE(Services::current().faceTracking()->isSupported());
  auto session = make();
  Services::current().setFaceTracking(session);
  EXPECT_EQ(Services::current().faceTracking(), session);
}

}  // namespace
}  // namespace Quellora::platform::ar
