/*
 * Runs the face scan screen end to end on test services. Each test installs a camera authorization
 * and a face-tracking session, which is usually a scripted one replaying pose keyframes on the
 * test clock. It then shows FaceScanView in a ScreenHost, steps time in 1/30 s frames, and checks
 * the completion, back and retry callbacks, the elements on screen, the log lines and the files
 * left behind. The fixture resets the shared singletons when it is built and again when it is
 * destroyed. setCamera() must come before script(), because the session keeps the camera current
 * at that moment, and script() must come before show() so the screen finds the session in
 * Services.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "capture/FaceCapture.h"
#include "capture/ScannedFace.h"
#include "platform/AppLifecycle.h"
#include "platform/Services.h"
#include "platform/ar/FaceTrackingEnvironment.h"
#include "platform/ar/FaceTrackingScript.h"
#include "platform/ar/ScriptedFaceTrackingSession.h"
#include "platform/camera/CameraAuthorization.h"
#include "platform/device/SettingsOpener.h"
#include "platform/foundation/FileLocations.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "quellora/LogManager.h"
#include "screens/face/FaceScanView.h"
#include "testing/support/TestServices.h"
#include "theme/ColorManager.h"

namespace Quellora {
namespace {

namespace fs = std::filesystem;
using namespace platform::ui;
using platform::ar::FaceTrackingScript;
using platform::ar::PoseKeyframe;
using platform::camera::AuthorizationStatus;

// The committed whole capture (it completes about 11.9 s in), as keyframes.
std::vector<PoseKeyframe> fullCapture() {
  // The path is relative to QUELLORA_SOURCE_DIR when it is set, else to the working directory; a
  // missing file leaves the stream failed, so the loop never runs and the result is empty.
  const char* source = std::getenv("QUELLORA_SOURCE_DIR");
  std::ifstream in(fs::path(source ? source : ".") / "testing/face_tracking/full_capture.jsonl");
  std::vector<PoseKeyframe> out;
  for (std::string line; std::getline(in, line);) {
    // Blank lines and lines starting with '#' are skipped; every other line must be one JSON
    // object, or nlohmann::json::parse throws.
    if (line.empty() || line[0] == '#') continue;
    const auto j = nlohmann::json::parse(line);
    out.push_back({.t = j["t"], .pitch = j["pitch"], .yaw = j["yaw"], .roll = j["roll"], .distance = j["distance"],
                   .offsetY = j["offsetY"], .blinkL = j["blinkL"].get<double>(), .blinkR = j["blinkR"].get<double>()});
  }
  return out;
}

// Sets only the time, distance and face presence; every other pose field keeps its PoseKeyframe
// default.
PoseKeyframe at(double t, double distance, bool face = true) {
  PoseKeyframe k;
  k.t = t;
  k.distance = distance;
  k.face = face;
  return k;
}
// No face anchor from 0 to `seconds`.
std::vector<PoseKeyframe> noFace(double seconds) { return {at(0, 0.4, false), at(seconds, 0.4, false)}; }

// `seconds` of a face too far away (the capture waits), then the whole capture.
std::vector<PoseKeyframe> captureAfter(double seconds) {
  // The far-away stretch ends 0.1 s before `seconds` and every recorded keyframe is shifted by
  // `seconds`, so captureAfter(17) holds the face at distance 1.0 until 16.9 s and starts the
  // recording at 17 s plus the file's own first time.
  std::vector<PoseKeyframe> out{at(0, 1.0), at(seconds - 0.1, 1.0)};
  for (PoseKeyframe k : fullCapture()) {
    k.t += seconds;
    out.push_back(k);
  }
  return out;
}

// A session that records what it is asked to do.
class RecordingSession final : public platform::ar::FaceTrackingSession {
 public:
  // `supported` is all isSupported() reports; the session never runs anything itself.
  explicit RecordingSession(bool supported) : supported_(supported) {}
  bool isSupported() const override { return supported_; }
  void run() override { ++runs; }
  void pause() override { ++pauses; }
  bool isRunning() const override { return false; }
  // Counters the tests read to see whether the screen asked the session to run or pause.
  int runs = 0, pauses = 0;

 protected:
  // The handler is dropped, so the screen never gets a frame from this session.
  void replaceDidUpdate(UpdateHandler) override {}

 private:
  bool supported_;
};

// Shows the face scan screen while `shown` holds.
struct ScanHost {
  // Points at the fixture's handle, so a test can flip the state the screen depends on.
  std::optional<StateHandle<bool>>* shown;
  FaceScanView screen;
  View body(Ctx& ctx) const {
    // Starts true; the handle is written back on every rebuild, so it always refers to the live
    // state.
    auto flag = ctx.state<bool>("shown", true);
    *shown = flag;
    // When the flag goes false the screen is replaced by plain text, which takes FaceScanView down
    // as a disappearance would.
    return If(flag.get(), View(screen), Text::verbatim("gone"));
  }
};

class FaceScanScreen : public ::testing::Test {
 protected:
  FaceScanScreen() {
    ColorManager::resetForTesting();
    FaceCapture::shared().reset();
    ScannedFace::shared().setScannedMeshes({});
    LogManager::resetForTesting();
    LogManager::setLogLevel(LogLevel::debug);
    platform::SettingsOpener::shared().reset();
    // Every test starts with an authorized camera unless it calls setCamera() again.
    setCamera(AuthorizationStatus::authorized);
  }
  ~FaceScanScreen() override {
    // The host goes first, so the screen's teardown runs before the shared records and logs are
    // cleared.
    host.reset();
    FaceCapture::shared().reset();
    ScannedFace::shared().setScannedMeshes({});
    LogManager::resetForTesting();
    platform::SettingsOpener::shared().reset();
  }

  void setCamera(AuthorizationStatus status) {
    // Makes a new authorization object on each call; sessions built earlier keep the one they
    // captured.
    camera = std::make_shared<platform::camera::CameraAuthorization>(status, platform::Services::current().mainQueue());
    platform::Services::current().setCameraAuthorization(camera);
  }
  // A session that, like the camera, delivers nothing without camera access.
  void script(std::vector<PoseKeyframe> keyframes,
              platform::camera::PixelBuffer picture = {platform::camera::PixelFormat::bgra8, 4, 2}) {
    // The gate captures the camera pointer by value, so the session delivers only while that
    // camera reports authorized; the default picture is a 4 by 2 BGRA buffer.
    scripted = platform::ar::ScriptedFaceTrackingSession::create(
        FaceTrackingScript::fromKeyframes(keyframes), std::move(picture), platform::Services::current().clock(),
        platform::Services::current().mainQueue(),
        [camera = camera] { return camera->status() == AuthorizationStatus::authorized; });
    platform::Services::current().setFaceTracking(scripted);
  }
  void show() {
    // Completion and retry record the host time when they fire, and back only counts, so tests can
    // check both how often and when.
    host.emplace(View(ScanHost{&shown, FaceScanView{[this] { completions.push_back(host->now()); }, [this] { ++backs; },
                                                    [this] { retries.push_back(host->now()); }}}),
                 ScreenHostOptions{.size = Size{393, 852}});
    host->update();
  }
  // Moves on frame by frame (the session delivers at 30 Hz).
  void play(double seconds) {
    const double end = host->now() + seconds;
    while (host->now() + 1e-9 < end) host->advance(std::min(1.0 / 30, end - host->now()));
  }
  size_t logCount(const std::string& message) {
    // Drains the main queue first, so work still queued there runs before the log is read.
    services.drainMainQueue();
    size_t n = 0;
    for (const auto& entry : LogManager::shared().logs()) n += entry.message == message;
    return n;
  }
  // The check mark appears once the capture has succeeded, so tests use it as the capture's
  // completion signal.
  bool hasCheckMark() const { return host->find(byId("livenessCheckMark")).count() == 1; }

  testing::TestServices services;
  std::shared_ptr<platform::camera::CameraAuthorization> camera;
  std::shared_ptr<platform::ar::ScriptedFaceTrackingSession> scripted;
  std::optional<ScreenHost> host;
  std::optional<StateHandle<bool>> shown;
  std::vector<double> completions, retries;
  int backs = 0;
};

TEST_F(FaceScanScreen, CaptureCompletingAt28SecondsCompletesOnceAndNeverRetries) {
  // Face too far for 17 s, then the recorded capture.
  script(captureAfter(17));
  show();
  play(27.5);
  EXPECT_FALSE(hasCheckMark());
  play(1.0);
  ASSERT_TRUE(hasCheckMark()) << "the capture completes between 27.5 and 28.5 s";
  // The completion callback waits 3 s after the check mark, and the 30 s retry must not fire once
  // the capture has succeeded.
  play(2.0);  // past the 30 s mark, within the 3 s delay
  EXPECT_TRUE(completions.empty());
  EXPECT_TRUE(retries.empty());
  play(10);
  ASSERT_EQ(completions.size(), 1u);
  // The check mark came between 27.5 and 28.5 s and the callback comes 3 s later, so it lands
  // between 30.5 and 31.6 s.
  EXPECT_GT(completions[0], 30.5);
  EXPECT_LT(completions[0], 31.6);
  EXPECT_TRUE(retries.empty());
  EXPECT_EQ(logCount("Face scan retry - over 30 seconds"), 0u);
}

TEST_F(FaceScanScreen, TheBackControlSitsTwentyPointsFromTheScreenEdge) {
  // The circle padded at the sides is wider than the screen; the screen keeps its width.
  script(captureAfter(17));
  show();
  // The back button's x offset is checked against the screen's edge at 20 points.
  EXPECT_NEAR(host->find(byId("backButton")).one().frame().origin.x, 20, 1e-6) << host->dump();
  EXPECT_NEAR(host->find(byId("FaceScanView")).one().frame().size.width, 393, 1e-6);
}

TEST_F(FaceScanScreen, NoFaceFor30SecondsRetriesOnce) {
  // No face for the whole 40 s, so only the 30 s timeout can end the scan.
  script(noFace(40));
  show();
  play(29.9);
  EXPECT_TRUE(retries.empty());
  play(0.2);
  ASSERT_EQ(retries.size(), 1u);
  EXPECT_NEAR(retries[0], 30, 0.05);
  // Another 35 s without a face must not fire a second retry.
  play(35);
  EXPECT_EQ(retries.size(), 1u);
  EXPECT_TRUE(completions.empty());
  EXPECT_EQ(logCount("Face scan retry - over 30 seconds"), 1u);
}

TEST_F(FaceScanScreen, ResignAndBecomeActiveMidCapturePausesAndResumes) {
  script(fullCapture());
  show();
  play(5);
  ASSERT_TRUE(scripted->isRunning());
  // Resigning active must pause the session; while it is paused the mesh count stays where it was.
  platform::AppLifecycle::postWillResignActive();
  play(0.1);
  EXPECT_FALSE(scripted->isRunning());
  const auto meshes = ScannedFace::shared().scannedMeshes().size();
  play(8);  // the whole rest of the script would have played by now
  EXPECT_EQ(ScannedFace::shared().scannedMeshes().size(), meshes);
  EXPECT_FALSE(hasCheckMark());
  platform::AppLifecycle::postDidBecomeActive();
  play(0.1);
  // Becoming active again resumes the session, and the rest of the capture then completes once.
  EXPECT_TRUE(scripted->isRunning());
  play(10);
  EXPECT_TRUE(hasCheckMark());
  EXPECT_EQ(completions.size(), 1u);
  EXPECT_TRUE(retries.empty());
}

TEST_F(FaceScanScreen, UnsupportedSessionIsNeverRunAndRetriesAt30Seconds) {
  auto session = std::make_shared<RecordingSession>(false);
  // An unsupported session is installed in place of a scripted one.
  platform::Services::current().setFaceTracking(session);
  show();
  platform::AppLifecycle::postWillResignActive();
  // Activity changes must not start an unsupported session either; the runs counter stays at zero.
  platform::AppLifecycle::postDidBecomeActive();
  play(31);
  EXPECT_EQ(session->runs, 0);
  ASSERT_EQ(retries.size(), 1u);
  EXPECT_NEAR(retries[0], 30, 0.05);
  EXPECT_EQ(logCount("Face tracking is not available (no face-tracking source): the face scan cannot capture and "
                     "shows its retry screen after 30 s"),
            1u);
}

// Each case gives the camera status, an optional answer to the permission prompt, and whether the
// alert is expected.
TEST_F(FaceScanScreen, RefusedCameraShowsTheAlertAndSettingsIsRecorded) {
  struct Case {
    AuthorizationStatus status;
    std::optional<bool> promptAnswer;
    bool alert;
  };
  // Denied, restricted and a refused prompt show the alert; an accepted prompt or an authorized
  // camera do not.
  for (const Case c : {Case{AuthorizationStatus::denied, {}, true}, Case{AuthorizationStatus::restricted, {}, true},
                       Case{AuthorizationStatus::notDetermined, false, true},
                       Case{AuthorizationStatus::notDetermined, true, false},
                       Case{AuthorizationStatus::authorized, {}, false}}) {
    SCOPED_TRACE(static_cast<int>(c.status));
    // The fixture resets these only once, so each case clears the opener and the log again, and
    // show() replaces the previous host.
    platform::SettingsOpener::shared().reset();
    LogManager::resetForTesting();
    LogManager::setLogLevel(LogLevel::debug);
    setCamera(c.status);
    if (c.promptAnswer) camera->setPromptAnswer(*c.promptAnswer);
    script(noFace(1));
    show();
    host->runUntilIdle();
    const auto alert = host->alert();
    ASSERT_EQ(alert.has_value(), c.alert) << host->dump();
    // Only a camera that was already authorized logs the line; one authorized through the prompt
    // logs nothing.
    EXPECT_EQ(logCount("Camera is Authorized"), c.status == AuthorizationStatus::authorized ? 1u : 0u);
    if (!alert) continue;
    EXPECT_EQ(host->find(byText("Camera Access Needed").within(*alert)).count(), 1u);
    EXPECT_EQ(host->find(byText("Please enable camera access in Settings.").within(*alert)).count(), 1u);
    ASSERT_TRUE(host->tap(host->find(byText("Settings").within(*alert)).one()).handled);
    host->runUntilIdle();
    EXPECT_FALSE(host->alert());
    // Tapping Settings dismisses the alert and records exactly one request for "app-settings:".
    EXPECT_EQ(platform::SettingsOpener::shared().opened(), std::vector<std::string>{"app-settings:"});
  }
}

TEST_F(FaceScanScreen, WithoutCameraAccessTheCaptureNeverStarts) {
  // With access denied, the scripted session's gate returns false, so no frames reach the screen.
  setCamera(AuthorizationStatus::denied);
  script(fullCapture());
  show();
  play(20);
  EXPECT_FALSE(hasCheckMark());
  EXPECT_TRUE(ScannedFace::shared().scannedMeshes().empty());
  EXPECT_FALSE(FaceCapture::shared().faceMeshData());
}

TEST_F(FaceScanScreen, AnEmptyCameraFrameIsSkipped) {
  // A 0 by 0 camera picture must be skipped rather than throw.
  script(fullCapture(), platform::camera::PixelBuffer(platform::camera::PixelFormat::bgra8, 0, 0));
  show();
  EXPECT_NO_THROW(play(2));
}

// Shows the face scan screen under a key the test changes.
struct KeyedScanHost {
  // Points at the fixture's key handle; changing the key changes the view id, so the framework
  // builds a new FaceScanView.
  std::optional<StateHandle<int>>* key;
  FaceScanView screen;
  View body(Ctx& ctx) const {
    auto current = ctx.state<int>("key", 0);
    *key = current;
    return View(screen).id(std::to_string(current.get()));
  }
};

// Replacing the screen in one update cleans up the old one exactly once, and the session stays
// running so the new screen can finish the capture.
TEST_F(FaceScanScreen, AScreenReplacedWithinOneUpdateKeepsTheSessionFeedingTheNewOne) {
  script(captureAfter(3));
  std::optional<StateHandle<int>> key;
  host.emplace(View(KeyedScanHost{&key, FaceScanView{[this] { completions.push_back(host->now()); }, nullptr, nullptr}}),
               ScreenHostOptions{.size = Size{393, 852}});
  host->update();
  play(1);
  // Changing the key makes a new id, so the old screen is replaced.
  key->set(1);  // the old container is taken down after the new one was made
  host->update();
  EXPECT_EQ(logCount("[LivenessView] Cleaning up AR resources"), 1u);
  EXPECT_TRUE(scripted->isRunning());
  play(14);
  EXPECT_TRUE(hasCheckMark());
}

TEST_F(FaceScanScreen, LeavingBeforeTheCompletionDelayLeavesNoTimer) {
  script(fullCapture());
  show();
  play(11.5);
  while (!hasCheckMark() && host->now() < 14) play(1.0 / 30);
  ASSERT_TRUE(hasCheckMark());
  play(1);
  // Leaving 1 s after the check mark, inside the 3 s completion delay, must cancel that timer and
  // the retry timer.
  shown->set(false);
  host->update();
  play(1);  // the ghost of the leaving screen fades
  EXPECT_EQ(services.clock().pendingTimers(), 0u);
  // The activity notices no longer reach the session.
  platform::AppLifecycle::postWillResignActive();
  platform::AppLifecycle::postDidBecomeActive();
  play(0.1);
  // The session stays paused because the screen that listened for activity changes is gone.
  EXPECT_FALSE(scripted->isRunning());
  play(40);
  EXPECT_TRUE(completions.empty());
  EXPECT_TRUE(retries.empty());
}

TEST_F(FaceScanScreen, AHostTornDownMidScanLeavesNoRetryBehind) {
  script(noFace(40));
  int lateRetries = 0;
  // The screen is hosted directly, with only a retry callback.
  host.emplace(View(FaceScanView{nullptr, nullptr, [&lateRetries] { ++lateRetries; }}),
               ScreenHostOptions{.size = Size{393, 852}});
  host->update();
  play(10);
  // The host is destroyed without an update, so the screen's disappearance never runs.
  host.reset();  // the host app closes the screen without a last update
  // Advances the services' clock directly, past the 30 s mark, with no host left.
  services.advance(std::chrono::seconds(40));
  EXPECT_EQ(lateRetries, 0);
  EXPECT_EQ(logCount("Face scan retry - over 30 seconds"), 0u);
}

TEST_F(FaceScanScreen, AppearanceResetsRecordsAndDisappearanceDeletesTheRunFiles) {
  // A record left from an earlier run must be cleared when the screen appears.
  FaceCapture::shared().setFaceMeshData(std::string("{}"));
  script(fullCapture());
  show();
  EXPECT_FALSE(FaceCapture::shared().faceMeshData());
  EXPECT_EQ(host->find(byText("Take a Selfie")).count(), 0u) << "the instruction is emptied on appearance";
  play(12.5);
  ASSERT_TRUE(hasCheckMark());
  // After capture, the AR log sits in documents and the meshes sit in a run folder found by
  // face0.obj.
  const fs::path log = platform::Services::current().files()->documents() / "ARLog.txt";
  ASSERT_TRUE(fs::exists(log));
  ASSERT_TRUE(FaceCapture::shared().faceMeshData());
  const std::string mesh = *FaceCapture::shared().faceMeshData();
  fs::path runFolder;
  for (const auto& entry : fs::recursive_directory_iterator(platform::Services::current().files()->home()))
    if (entry.path().filename() == "face0.obj") runFolder = entry.path().parent_path();
  ASSERT_FALSE(runFolder.empty());
  // Leaving deletes the AR log and the run folder, but keeps the captured mesh record.
  shown->set(false);
  host->update();
  EXPECT_FALSE(fs::exists(log));
  EXPECT_FALSE(fs::exists(runFolder));
  EXPECT_EQ(FaceCapture::shared().faceMeshData(), mesh) << "the records stay for the verification request";
  EXPECT_EQ(logCount("[LivenessView] Cleaning up AR resources"), 1u);
}

TEST_F(FaceScanScreen, StageOverlaysFollowTheCapture) {
  // The face is too far for 2 s, then the capture starts.
  script(captureAfter(2));
  show();
  play(1);  // too far away: placing the user
  EXPECT_EQ(host->find(byImage("face_overlay")).count(), 1u);
  EXPECT_EQ(host->find(byId("ProgressCircleView")).count(), 0u);
  while (host->find(byId("ProgressCircleView")).count() == 0 && host->now() < 10) play(1.0 / 30);
  const auto ring = host->find(byId("ProgressCircleView")).one();
  // The ring is drawn at half opacity while segments are being collected.
  EXPECT_NEAR(ring.effectiveOpacity(), 0.5, 1e-9);
  EXPECT_EQ(host->find(byImage("face_overlay")).count(), 0u);
  EXPECT_EQ(host->find(byText("Move head slowly \rin a small circle to \rcomplete all segments")).count(), 1u);
  while (!hasCheckMark() && host->now() < 20) play(1.0 / 30);
  ASSERT_TRUE(hasCheckMark());
  // After the check mark the ring and overlay are gone and only the instruction text remains.
  EXPECT_EQ(host->find(byId("ProgressCircleView")).count(), 0u);
  EXPECT_EQ(host->find(byImage("face_overlay")).count(), 0u);
  EXPECT_EQ(host->find(byText("Completed!")).count(), 1u) << "the instruction stays over the circle";
}

TEST_F(FaceScanScreen, UnreadableFaceScriptRetriesAt30SecondsWithALogLine) {
  // A script whose pitch is a string instead of a number.
  const fs::path bad = services.home() / "bad.jsonl";
  std::ofstream(bad) << "{\"t\": 0, \"pitch\": \"level\"}\n";
  const char* source = std::getenv("QUELLORA_SOURCE_DIR");
  ::setenv("QUELLORA_FACE_IMAGE", (fs::path(source ? source : ".") / "resources/Assets/img_system_error@2x.png").c_str(), 1);
  ::setenv("QUELLORA_FACE_SCRIPT", bad.c_str(), 1);
  // Both variables are set only around this call and unset right after, so later tests do not see
  // them.
  auto session = platform::ar::faceTrackingFromEnvironment(platform::Services::current().clock(),
                                                           platform::Services::current().mainQueue(), bad);
  ::unsetenv("QUELLORA_FACE_IMAGE");
  ::unsetenv("QUELLORA_FACE_SCRIPT");
  // A script that cannot be read yields a session that reports unsupported, so the screen can only
  // time out into a retry.
  ASSERT_FALSE(session->isSupported());
  platform::Services::current().setFaceTracking(session);
  show();
  play(31);
  EXPECT_EQ(retries.size(), 1u);
  EXPECT_EQ(logCount("Face tracking is not available (no face-tracking source): the face scan cannot capture and "
                     "shows its retry screen after 30 s"),
            1u);
}

TEST_F(FaceScanScreen, BannerTitleAndBackControl) {
  script(noFace(1));
  show();
  // The banner text, the title and the back control are all shown from the first update.
  EXPECT_EQ(host->find(byText("Keep your face inside the circle and follow the instructions.")).count(), 1u);
  EXPECT_EQ(host->find(byText("Face Scan")).count(), 1u);
  const Rect banner = host->find(byId("faceScanBanner")).one().frame();
  const Rect circle = host->find(byId("LivenessView")).one().frame();
  // The banner must sit at least 20 points below the circle's bottom edge; the 19.9 allows for
  // rounding.
  EXPECT_GE(banner.origin.y, circle.origin.y + circle.size.height + 19.9) << "20 below the circle";
  // The tap must be handled and must reach the back callback once.
  ASSERT_TRUE(host->tap(host->find(byId("backButton")).one()).handled);
  EXPECT_EQ(backs, 1);
}

// Equal per-frame writes rebuild nothing, so the banner (which prints a line
// each time it is made) is made only when something shown changes.
TEST_F(FaceScanScreen, AWholeCapturePrintsTheBannerLineAFewTimes) {
  // Standard output is captured from before the screen first appears.
  script(fullCapture());
  ::testing::internal::CaptureStdout();
  show();
  play(13);
  const std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(hasCheckMark());
  size_t banners = 0;
  // Counts every occurrence, restarting the search one character past the last match.
  for (size_t at = out.find("CustomInfoButton initialized"); at != std::string::npos;
       at = out.find("CustomInfoButton initialized", at + 1)) {
    ++banners;
  }
  EXPECT_GE(banners, 1u);
  // At 30 frames a second a 13 s capture has about 390 frames, so 40 builds or fewer means frames
  // that change nothing do not rebuild the banner.
  EXPECT_LE(banners, 40u) << "a 13 s capture at 30 frames a second";
}

}  // namespace
}  // namespace Quellora
