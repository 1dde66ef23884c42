/*
 * Drives LivenessCoordinator end to end with scripted face-tracking sessions on the test clock,
 * and checks LivenessFiles and the log-line helpers on their own. The fixture clears the shared
 * FaceCapture, ScannedFace and LogManager state around each test. start() binds a coordinator to a
 * ViewState and attaches it to a scripted session; play() then advances the clock in 1/30 s steps,
 * so that the session's updates and the segment steps they schedule run. Results are read back
 * from the bound view, the meshes stored in ScannedFace, the per-update log file, the mesh files
 * with their permission bits, and the recorded debug messages. Loops that reuse the fixture call
 * cleanup() before the next start().
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <sstream>

#include "capture/FaceCapture.h"
#include "capture/ScannedFace.h"
#include "platform/Services.h"
#include "platform/ar/FaceTrackingScript.h"
#include "platform/ar/GenericFaceMesh.h"
#include "platform/ar/ScriptedFaceTrackingSession.h"
#include "platform/device/DeviceOrientationProvider.h"
#include "quellora/LogManager.h"
#include "screens/face/HeadPose.h"
#include "screens/face/LivenessCoordinator.h"
#include "testing/support/TestServices.h"

namespace Quellora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::Duration;
using platform::ar::FaceTrackingScript;

// One 1/30 s step in the platform's Duration type; play() advances the clock by this much at a
// time.
constexpr auto kTick = std::chrono::duration_cast<Duration>(std::chrono::duration<double>(1.0 / 30));

// Returns the whole file as bytes; a file that can't be opened yields an empty string.
std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A file that can't be opened yields no lines, so logLines() reads 0 when no log exists.
std::vector<std::string> lines(const fs::path& file) {
  std::vector<std::string> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Keeps only the permission bits, so the 0700 and 0600 checks ignore the file-type bits; returns 0
// when stat fails, as for a missing path.
unsigned mode(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 0777;
}

// The liveness view's state, bound as the container binds it; keeps the history of texts.
struct ViewState {
  std::string instructionText, hintText, alignmentDirection;
  // Eight slots, indexed directly by segment number.
  std::vector<SegmentState> segmentStatus = std::vector<SegmentState>(8, SegmentState::notVisited);
  ProcessingStage stage = ProcessingStage::initialInstructions;
  // These histories skip an entry equal to the last one, while instructionWrites counts every call
  // of the instruction setter; comparing the two shows whether unchanged text was written.
  std::vector<std::string> instructions, directions;
  size_t instructionWrites = 0;

  // The lambdas capture this, so they stay valid across view = ViewState{} (the address is
  // unchanged) but not beyond the ViewState's lifetime; the fixture's destructor releases the
  // coordinator before view is destroyed.
  LivenessBindings bindings() {
    return {{[this] { return instructionText; },
             [this](std::string v) {
               ++instructionWrites;
               if (instructions.empty() || instructions.back() != v) instructions.push_back(v);
               instructionText = std::move(v);
             }},
            {[this] { return hintText; }, [this](std::string v) { hintText = std::move(v); }},
            {[this] { return segmentStatus; }, [this](std::vector<SegmentState> v) { segmentStatus = std::move(v); }},
            {[this] { return stage; }, [this](ProcessingStage v) { stage = v; }},
            {[this] { return alignmentDirection; },
             [this](std::string v) {
               if (directions.empty() || directions.back() != v) directions.push_back(v);
               alignmentDirection = std::move(v);
             }}};
  }
};

class LivenessCoordinatorTest : public ::testing::Test {
 protected:
  // Clears the shared capture, mesh and log state so that an earlier test's results can't show up
  // here; the debug level makes debug messages reach debugMessages().
  LivenessCoordinatorTest() {
    FaceCapture::shared().reset();
    ScannedFace::shared().setScannedMeshes({});
    LogManager::resetForTesting();
    LogManager::setLogLevel(LogLevel::debug);
  }
  ~LivenessCoordinatorTest() override {
    // Releases the coordinator first, then the session it is attached to, then clears the shared
    // state again for the next test.
    coordinator.reset();
    session.reset();
    FaceCapture::shared().reset();
    ScannedFace::shared().setScannedMeshes({});
    LogManager::resetForTesting();
  }

  static FaceTrackingScript committed(const std::string& name) {
    // An unset variable fails the test, but the load still goes ahead relative to the current
    // directory.
    const char* source = std::getenv("QUELLORA_SOURCE_DIR");
    EXPECT_TRUE(source);
    return FaceTrackingScript::load(fs::path(source ? source : ".") / "testing/face_tracking" / name);
  }

  void start(FaceTrackingScript script) {
    // Each call makes a new coordinator and session and releases the previous ones, so a loop can
    // start a fresh capture for each case.
    coordinator = LivenessCoordinator::create(view.bindings());
    session = platform::ar::ScriptedFaceTrackingSession::create(
        std::move(script), platform::camera::PixelBuffer(platform::camera::PixelFormat::bgra8, 4, 2),
        platform::Services::current().clock(), platform::Services::current().mainQueue());
    coordinator->attach(*session);
    session->run();
  }
  // Plays `seconds` of the script frame by frame (plus the segment steps they schedule).
  void play(double seconds) {
    // A zero advance first runs whatever is already due at the current time, before any tick.
    services.advance(Duration::zero());
    // The time counter accumulates 1/30 in double, so the tick count is about seconds × 30;
    // play(3) advances roughly 90 ticks.
    for (double t = 0; t < seconds; t += 1.0 / 30) services.advance(kTick);
  }
  size_t logLines() const { return lines(coordinator->files().logFile()).size(); }
  // Drains the main queue first, so that work still queued there has run before the recorded logs
  // are read.
  std::vector<std::string> debugMessages() {
    services.drainMainQueue();
    std::vector<std::string> out;
    for (const auto& entry : LogManager::shared().logs()) out.push_back(entry.message);
    return out;
  }
  // Returns the segment numbers of the stored meshes, in the order ScannedFace keeps them.
  static std::vector<int64_t> meshSegments() {
    std::vector<int64_t> out;
    for (const auto& mesh : ScannedFace::shared().scannedMeshes()) out.push_back(mesh.segment);
    return out;
  }

  testing::TestServices services;
  ViewState view;
  std::shared_ptr<LivenessCoordinator> coordinator;
  std::shared_ptr<platform::ar::ScriptedFaceTrackingSession> session;
};

TEST_F(LivenessCoordinatorTest, FullCaptureWritesPrivateMeshFilesAndCleanupRemovesThem) {
  start(committed("full_capture.jsonl"));
  // 13 s of play runs past the script's end, so the whole capture has been delivered.
  play(13);
  EXPECT_EQ(view.stage, ProcessingStage::completed);
  EXPECT_EQ(view.instructionText, "Completed!");
  EXPECT_EQ(view.segmentStatus, std::vector<SegmentState>(8, SegmentState::completed));
  EXPECT_TRUE(FaceCapture::shared().capturedImage());
  EXPECT_TRUE(coordinator->blinkDetected());
  // The segments in the order reached (4, 5, 6, 3, 0, 7, 2, 1), plus one; the photo's mesh first.
  EXPECT_EQ(meshSegments(), (std::vector<int64_t>{0, 5, 6, 7, 4, 1, 8, 3, 2}));

  const fs::path run = coordinator->files().runFolder();
  // The run folder and its parent must be owner-only (0700), and each of the nine mesh files must
  // be 0600.
  EXPECT_EQ(mode(run), 0700u);
  EXPECT_EQ(mode(run.parent_path()), 0700u);
  for (int k = 0; k <= 8; ++k) {
    const fs::path file = run / ("face" + std::to_string(k) + ".obj");
    ASSERT_TRUE(fs::exists(file)) << file;
    EXPECT_EQ(mode(file), 0600u) << file;
  }
  ASSERT_TRUE(FaceCapture::shared().faceMeshData());
  EXPECT_EQ(*FaceCapture::shared().faceMeshData(), read(run / "face2.obj"));
  const std::string json = *FaceCapture::shared().faceMeshData();
  for (const char* member : {"\"vertices\"", "\"textureCoordinates\"", "\"triangleIndices\""})
    EXPECT_NE(json.find(member), std::string::npos) << member;

  // One log line per update, in every stage; the first ones before calibration.
  const auto log = lines(coordinator->files().logFile());
  ASSERT_GT(log.size(), 200u);
  // rfind(…, 0) == 0 is a starts-with test. The first line shows the starting distance of 38 with
  // zero angles, and, further along, an uncalibrated initialYaw and Segment -1.
  EXPECT_NE(log.front().find("initialYaw: 0.0, Roll: 0.0, Segment: -1, Time: "), std::string::npos) << log.front();
  EXPECT_EQ(log.front().rfind("distanceToFace: 38.0, Pitch: 0.0, Yaw: 0.0, yawDegrees: 0.0", 0), 0u) << log.front();
  const size_t before = log.size();
  play(0.5);  // the script has ended: nothing more arrives
  EXPECT_EQ(logLines(), before);

  coordinator->cleanup();
  EXPECT_FALSE(fs::exists(run));
  EXPECT_FALSE(fs::exists(coordinator->files().logFile()));
  EXPECT_EQ(coordinator->segmentIndex(), -1);
  EXPECT_FALSE(coordinator->blinkDetected());
  EXPECT_TRUE(coordinator->visitedSegments().empty());
}

TEST_F(LivenessCoordinatorTest, InstructionIsWrittenOnlyWhenItChanges) {
  view.instructionText = "Take a Selfie";
  start(committed("full_capture.jsonl"));
  play(13);
  ASSERT_EQ(view.stage, ProcessingStage::completed);
  // The history skips repeats but the counter does not, so equality holds only if no write repeats
  // the text written just before it.
  EXPECT_EQ(view.instructionWrites, view.instructions.size()) << "every write changes the text";
  EXPECT_LT(view.instructionWrites, 40u) << "not one per frame";
}

TEST_F(LivenessCoordinatorTest, CompletedCaptureKeepsLoggingAndChangesNothing) {
  start(committed("full_capture.jsonl"));
  play(11.9);  // completes on the last segment
  ASSERT_EQ(view.stage, ProcessingStage::completed);
  const size_t linesAt = logLines();
  const auto meshes = meshSegments();
  play(0.3);
  EXPECT_GT(logLines(), linesAt);
  EXPECT_EQ(meshSegments(), meshes);
  EXPECT_EQ(view.stage, ProcessingStage::completed);
}

TEST_F(LivenessCoordinatorTest, DistanceGateShowsTextsUntilTheFaceIsInRange) {
  // Too close, then (lifted out of the way) too far.
  start(FaceTrackingScript::parsePoseScript(R"(
{"t": 0, "pitch": 0, "yaw": 0, "roll": 0, "distance": 0.25, "offsetY": 0, "blinkL": 0, "blinkR": 0}
{"t": 1, "pitch": 0, "yaw": 0, "roll": 0, "distance": 0.25, "offsetY": 0, "blinkL": 0, "blinkR": 0}
{"t": 1.2, "pitch": 0, "yaw": 0, "roll": 0, "distance": 0.25, "offsetY": 0.2, "blinkL": 0, "blinkR": 0}
{"t": 1.5, "pitch": 0, "yaw": 0, "roll": 0, "distance": 0.5, "offsetY": 0.2, "blinkL": 0, "blinkR": 0}
{"t": 1.8, "pitch": 0, "yaw": 0, "roll": 0, "distance": 0.5, "offsetY": 0, "blinkL": 0, "blinkR": 0}
{"t": 2.5, "pitch": 0, "yaw": 0, "roll": 0, "distance": 0.5, "offsetY": 0, "blinkL": 0, "blinkR": 0}
)",
                                            "gate"));
  play(3);
  // Each text enters the history once per change: too close at 0.25, an empty instruction while
  // the face is lifted, then too far at 0.5.
  EXPECT_EQ(view.instructions, (std::vector<std::string>{"Move phone away.", "", "Move phone closer."}));
  EXPECT_EQ(view.directions, (std::vector<std::string>{"Phone Up"}));
  EXPECT_EQ(view.stage, ProcessingStage::initialInstructions);
  // 76 is one line per update when a frame arrives every 1/30 s from t = 0 through 2.5 inclusive
  // (75 intervals plus the first frame).
  EXPECT_EQ(logLines(), 76u);
}

TEST_F(LivenessCoordinatorTest, DistanceWindowIsInclusive) {
  struct Case {
    double distance;
    bool passes;
  };
  // 0.30 and 0.45 are the window's own ends and pass; 0.29 and 0.46, one step outside, don't.
  for (const Case& c : {Case{0.30, true}, Case{0.45, true}, Case{0.29, false}, Case{0.46, false}}) {
    SCOPED_TRACE(c.distance);
    view = ViewState{};
    // std::to_string prints six decimals (0.300000). distance comes last so that appending the t
    // member closes the object, which gives two frames, at 0 and 0.2 s.
    const std::string key = R"({"pitch": 0, "yaw": 0, "roll": 0, "offsetY": 0, "blinkL": 0, "blinkR": 0, "distance": )" +
                            std::to_string(c.distance);
    start(FaceTrackingScript::parsePoseScript(key + R"(, "t": 0})" + "\n" + key + R"(, "t": 0.2})" + "\n", "edge"));
    play(0.3);
    EXPECT_EQ(view.stage != ProcessingStage::initialInstructions, c.passes);
    coordinator->cleanup();
  }
}

// Face above, then (out of range while moving) below the camera, head tilted
// up, then (out of range while turning) down, then level.
TEST_F(LivenessCoordinatorTest, LevelGateGuidesPhoneAndFace) {
  start(FaceTrackingScript::parsePoseScript(R"(
{"t": 0, "pitch": 0, "yaw": 0, "roll": 0, "distance": 0.38, "offsetY": 0.15, "blinkL": 0, "blinkR": 0}
{"t": 0.5, "pitch": 0, "yaw": 0, "roll": 0, "distance": 0.38, "offsetY": 0.15, "blinkL": 0, "blinkR": 0}
{"t": 0.7, "pitch": 0, "yaw": 0, "roll": 0, "distance": 0.5, "offsetY": 0.15, "blinkL": 0, "blinkR": 0}
{"t": 1, "pitch": 0, "yaw": 0, "roll": 0, "distance": 0.5, "offsetY": -0.15, "blinkL": 0, "blinkR": 0}
{"t": 1.2, "pitch": 0, "yaw": 0, "roll": 0, "distance": 0.38, "offsetY": -0.15, "blinkL": 0, "blinkR": 0}
{"t": 1.7, "pitch": 0, "yaw": 0, "roll": 0, "distance": 0.38, "offsetY": -0.15, "blinkL": 0, "blinkR": 0}
{"t": 1.9, "pitch": 10, "yaw": 0, "roll": 0, "distance": 0.38, "offsetY": -0.15, "blinkL": 0, "blinkR": 0}
{"t": 2.1, "pitch": 10, "yaw": 0, "roll": 0, "distance": 0.38, "offsetY": 0, "blinkL": 0, "blinkR": 0}
{"t": 2.6, "pitch": 10, "yaw": 0, "roll": 0, "distance": 0.38, "offsetY": 0, "blinkL": 0, "blinkR": 0}
{"t": 2.8, "pitch": 10, "yaw": 0, "roll": 0, "distance": 0.5, "offsetY": 0, "blinkL": 0, "blinkR": 0}
{"t": 3.1, "pitch": -10, "yaw": 0, "roll": 0, "distance": 0.5, "offsetY": 0, "blinkL": 0, "blinkR": 0}
{"t": 3.3, "pitch": -10, "yaw": 0, "roll": 0, "distance": 0.38, "offsetY": 0, "blinkL": 0, "blinkR": 0}
{"t": 3.8, "pitch": -10, "yaw": 0, "roll": 0, "distance": 0.38, "offsetY": 0, "blinkL": 0, "blinkR": 0}
{"t": 4, "pitch": 0, "yaw": 0, "roll": 0, "distance": 0.38, "offsetY": 0, "blinkL": 0, "blinkR": 0}
{"t": 4.5, "pitch": 0, "yaw": 0, "roll": 0, "distance": 0.38, "offsetY": 0, "blinkL": 0, "blinkR": 0}
)",
                                            "level"));
  play(3.9);
  EXPECT_EQ(view.directions, (std::vector<std::string>{"Phone Up", "Phone Down", "Face Up", "Face Down"}));
  EXPECT_EQ(view.stage, ProcessingStage::initialInstructions);
  // From t = 4 the pose is level: the direction clears to an empty string and the gate lets the
  // stage move on.
  play(0.7);
  EXPECT_EQ(view.directions.back(), "");
  EXPECT_NE(view.stage, ProcessingStage::initialInstructions);
}

TEST_F(LivenessCoordinatorTest, BlinkRules) {
  struct Case {
    const char* script;
    bool completes;
  };
  for (const Case& c : {Case{"one_eye_blink.jsonl", true}, Case{"half_blink.jsonl", false},
                        Case{"all_segments_no_blink.jsonl", false}, Case{"missing_coefficients.jsonl", false}}) {
    SCOPED_TRACE(c.script);
    // The fixture clears ScannedFace only once per test, so each case empties it itself.
    ScannedFace::shared().setScannedMeshes({});
    view = ViewState{};
    start(committed(c.script));
    play(12);
    // Every script reaches all eight segments; only the one-eye blink counts as a blink, and
    // without a blink the capture waits on Please Blink.
    EXPECT_EQ(coordinator->visitedSegments().size(), 8u);
    EXPECT_EQ(view.stage == ProcessingStage::completed, c.completes);
    EXPECT_EQ(view.instructionText, c.completes ? "Completed!" : "Please Blink");
    coordinator->cleanup();
  }
}

// Rest pose turned 15 degrees: the calibration takes it as neutral, so no
// segment is recorded until the head really turns.
TEST_F(LivenessCoordinatorTest, OffAxisRestPoseRecordsNoSegmentUntilTheUserTurns) {
  start(FaceTrackingScript::parsePoseScript(R"(
{"t": 0, "pitch": 0, "yaw": 15, "roll": 0, "distance": 0.38, "offsetY": 0, "blinkL": 0, "blinkR": 0}
{"t": 2, "pitch": 0, "yaw": 15, "roll": 0, "distance": 0.38, "offsetY": 0, "blinkL": 0, "blinkR": 0}
{"t": 2.3, "pitch": 0, "yaw": 35, "roll": 0, "distance": 0.38, "offsetY": 0, "blinkL": 0, "blinkR": 0}
{"t": 3, "pitch": 0, "yaw": 35, "roll": 0, "distance": 0.38, "offsetY": 0, "blinkL": 0, "blinkR": 0}
)",
                                            "rest"));
  // Just before the turn at 2 s: calibration has taken 15 degrees as neutral, and nothing has been
  // visited yet.
  play(1.99);
  ASSERT_EQ(view.stage, ProcessingStage::guidedMeshCapture);
  EXPECT_NEAR(HeadPose::degrees(coordinator->initialYaw()), 15, 0.1);
  EXPECT_TRUE(coordinator->visitedSegments().empty());
  EXPECT_EQ(view.segmentStatus, std::vector<SegmentState>(8, SegmentState::notVisited));
  // Only the yaw beyond the calibrated 15 counts: at 35 degrees, the 20-degree difference reaches
  // segment 6.
  play(1.1);
  EXPECT_EQ(coordinator->visitedSegments(), (std::vector<int64_t>{6}));
}

TEST_F(LivenessCoordinatorTest, InterruptionKeepsProgress) {
  start(committed("interruption.updates.jsonl"));
  play(9);
  const auto visited = coordinator->visitedSegments();
  ASSERT_GE(visited.size(), 3u);
  EXPECT_EQ(visited.front(), 4);
  EXPECT_NE(std::find(visited.begin(), visited.end(), 6), visited.end());
  EXPECT_EQ(visited.back(), 0);  // reached after the gap, on top of what came before
  EXPECT_EQ(view.stage, ProcessingStage::guidedMeshCapture);
  // segmentStatus is indexed by segment number, unlike the stored meshes, which are numbered one
  // higher.
  for (int64_t segment : visited) EXPECT_EQ(view.segmentStatus[segment], SegmentState::completed) << segment;
}

TEST_F(LivenessCoordinatorTest, IgnoredUpdatesWriteNothing) {
  for (const char* script : {"no_frame.jsonl", "non_face_anchor.jsonl"}) {
    SCOPED_TRACE(script);
    view = ViewState{};
    const auto steps = committed(script).steps();
    size_t counted = 0;
    // Counts the steps that will be logged: those with a face anchor together with a frame. The
    // ASSERT below makes sure the script also has steps that must be ignored.
    for (const auto& step : steps) counted += step.anchor && step.anchor->isFaceAnchor() && step.hasFrame;
    ASSERT_LT(counted, steps.size());
    start(committed(script));
    // at is counted in nanoseconds here; the extra 0.2 s lets the last step be delivered.
    play(steps.back().at.count() * 1e-9 + 0.2);
    EXPECT_EQ(logLines(), counted);
    coordinator->cleanup();
  }
}

TEST_F(LivenessCoordinatorTest, BadTransformsAreSkippedWithOneDebugLine) {
  // There is no session: updates are fed to didUpdate directly, each with one face anchor and a
  // 4x2 frame.
  coordinator = LivenessCoordinator::create(view.bindings());
  platform::ar::FaceTrackingUpdate update;
  update.anchors.resize(1);
  update.anchors[0].transform = platform::ar::FaceTrackingScript::faceTransform({});
  update.anchors[0].transform.columns[0].y = std::numeric_limits<float>::quiet_NaN();
  update.currentFrame = platform::ar::Frame{{}, platform::camera::PixelBuffer(platform::camera::PixelFormat::bgra8, 4, 2), {}};
  // Clears earlier messages, so that the count below covers only these two updates.
  LogManager::shared().clearLogs();
  coordinator->didUpdate(update);
  update.anchors[0].transform.columns[0] = {3, 0, 0, 0};  // scaled: asin argument out of range
  update.anchors[0].transform.columns[1] = {0, 0, 3, 0};
  update.anchors[0].transform.columns[2] = {0, -3, 0, 0};
  coordinator->didUpdate(update);
  // A refused transform writes no log line, so the log file isn't even created.
  EXPECT_FALSE(fs::exists(coordinator->files().logFile()));
  const auto messages = debugMessages();
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "Skipped a face transform without a valid head pose"), 2);
  EXPECT_EQ(view.instructions.size(), 0u);
}

TEST_F(LivenessCoordinatorTest, PhotoWithoutGeometryStoresAnEmptyMeshAndAnEmptyFrameIsRetried) {
  coordinator = LivenessCoordinator::create(view.bindings());
  // The coordinator reads the stage through the bindings, so setting it here starts the test in
  // the photo stage.
  view.stage = ProcessingStage::capturePhoto;
  platform::ar::FaceTrackingUpdate update;
  update.anchors.resize(1);
  update.anchors[0].transform = platform::ar::FaceTrackingScript::faceTransform({});
  update.currentFrame = platform::ar::Frame{{}, platform::camera::PixelBuffer(platform::camera::PixelFormat::bgra8, 0, 0), {}};
  coordinator->didUpdate(update);  // nothing to render: the stage stays
  EXPECT_EQ(view.stage, ProcessingStage::capturePhoto);
  EXPECT_FALSE(FaceCapture::shared().capturedImage());
  // A 4x2 image succeeds. The update carries no face geometry, so the stored photo mesh has no
  // vertices, and the stage moves on to calibrating.
  update.currentFrame->capturedImage = platform::camera::PixelBuffer(platform::camera::PixelFormat::bgra8, 4, 2);
  coordinator->didUpdate(update);
  EXPECT_EQ(view.stage, ProcessingStage::calibrating);
  ASSERT_EQ(ScannedFace::shared().scannedMeshes().size(), 1u);
  const auto mesh = ScannedFace::shared().scannedMeshes()[0].faceMesh;
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->vertexCount(), 0u);
  // Both updates are logged, the failed one included, and the failure is reported exactly once.
  EXPECT_EQ(logLines(), 2u);
  const auto messages = debugMessages();
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "Failed to create CGImage from CIImage."), 1);
}

TEST_F(LivenessCoordinatorTest, LateSegmentStepsAndUpdatesAfterCleanupWriteNothing) {
  start(committed("full_capture.jsonl"));
  play(2.4);  // the first turn (segment 4) has just been reached
  ASSERT_EQ(view.segmentStatus[4], SegmentState::justVisited);
  coordinator->cleanup();
  // Segment steps scheduled before cleanup still fire during this play but write nothing: segment
  // 4 stays justVisited and no log is recreated.
  play(2);
  EXPECT_EQ(view.segmentStatus[4], SegmentState::justVisited);
  EXPECT_FALSE(fs::exists(coordinator->files().logFile()));
  EXPECT_TRUE(coordinator->visitedSegments().empty());
}

TEST_F(LivenessCoordinatorTest, LeftoversOfEarlierRunsAreRemovedAtCreation) {
  const auto first = LivenessCoordinator::create(view.bindings());
  // Lays out a folder named like an earlier run's, holding a mesh file, plus an old log line;
  // creating another coordinator must remove both.
  const fs::path old = first->files().meshRoot() / "run-0000000000000001";
  fs::create_directories(old);
  std::ofstream(old / "face3.obj") << "{}";
  std::ofstream(first->files().logFile()) << "old line\n";
  const auto second = LivenessCoordinator::create(view.bindings());
  EXPECT_FALSE(fs::exists(old));
  EXPECT_FALSE(fs::exists(second->files().logFile()));
  // Each coordinator gets a run folder of its own.
  EXPECT_NE(first->files().runFolder(), second->files().runFolder());
}

TEST_F(LivenessCoordinatorTest, UnwritableMeshFolderStillCompletes) {
  const fs::path home = services.home();
  // A file where the folder would go, under a name with a line break.
  std::ofstream(home / "blo\ncked") << "in the way";
  // LivenessFiles takes the log path, then the mesh root; with a file as the root's parent, every
  // mesh write fails with Not a directory.
  coordinator =
      LivenessCoordinator::create(view.bindings(), LivenessFiles(home / "ARLog.txt", home / "blo\ncked" / "meshes"));
  session = platform::ar::ScriptedFaceTrackingSession::create(
      committed("full_capture.jsonl"), platform::camera::PixelBuffer(platform::camera::PixelFormat::bgra8, 4, 2),
      platform::Services::current().clock(), platform::Services::current().mainQueue());
  coordinator->attach(*session);
  session->run();
  LogManager::shared().clearLogs();
  play(13);
  EXPECT_EQ(view.stage, ProcessingStage::completed);
  ASSERT_TRUE(FaceCapture::shared().faceMeshData());
  const auto last = ScannedFace::shared().scannedMeshes().back();
  // Even with no file written, the handed-on data is still the JSON of the last stored mesh.
  EXPECT_EQ(*FaceCapture::shared().faceMeshData(), *faceMeshJSON(*last.faceMesh));
  size_t failures = 0, paths = 0;
  for (const auto& message : debugMessages()) {
    // The failure line carries the error's description alone; the path has a line of its own.
    if (message.rfind("Failed to write face data to file: ", 0) == 0) {
      ++failures;
      EXPECT_EQ(message, "Failed to write face data to file: Not a directory");
    }
    // In the path message the line break appears escaped as a backslash followed by n, which is
    // why the expected prefix spells it that way.
    paths += message.rfind("Face data file not written: " + (home / "blo\\ncked").string(), 0) == 0;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
  }
  // Nine meshes (the photo and eight segments): each fails once and reports its path once.
  EXPECT_EQ(failures, 9u);
  EXPECT_EQ(paths, 9u);
}

// Clearing the log only looks: it makes no folder, says that there is no log where there is no folder or no
// file, refuses a folder that is a link (what it leads to keeps its file) and removes a log that is there.
TEST_F(LivenessCoordinatorTest, ClearingTheLogMakesNoFolderAndRefusesALinkedOne) {
  const fs::path other = services.home() / "other";
  fs::create_directories(other);
  std::ofstream(other / "ARLog.txt") << "another program's log\n";
  // Each case lays out home/Documents in one way, clears the log, and checks both the single
  // message and that Documents kept its type.
  const struct {
    const char* name;
    std::function<void(const fs::path& documents)> lay;
    const char* said;
  } cases[] = {
      {"no folder", [](const fs::path&) {}, "No log file found to clear"},
      {"a file in the folder's place", [](const fs::path& documents) { std::ofstream(documents) << "a file"; },
       "No log file found to clear"},
      {"a folder without the log", [](const fs::path& documents) { fs::create_directory(documents); },
       "No log file found to clear"},
      {"the log", [](const fs::path& documents) {
         fs::create_directory(documents);
         std::ofstream(documents / "ARLog.txt") << "distanceToFace: 38.0\n";
       },
       "Successfully cleared log file"},
      {"a link to a folder with a log",
       [&](const fs::path& documents) { fs::create_directory_symlink(other, documents); },
       "Failed to clear existing log file: Too many levels of symbolic links"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path home = services.home() / c.name;
    fs::create_directory(home);
    c.lay(home / "Documents");
    // symlink_status looks at the link itself, so a link is compared as a link, not as the folder
    // it leads to.
    const auto before = int(fs::symlink_status(home / "Documents").type());
    LogManager::shared().clearLogs();
    LivenessFiles(home / "Documents" / "ARLog.txt", home / "LivenessMeshes").clearLogFile();
    EXPECT_EQ(debugMessages(), std::vector<std::string>{c.said});
    EXPECT_EQ(int(fs::symlink_status(home / "Documents").type()), before) << "the folder was made or changed";
  }
  // Only the real log was removed; the linked folder's log is untouched.
  EXPECT_FALSE(fs::exists(services.home() / "the log" / "Documents" / "ARLog.txt"));
  EXPECT_EQ(read(other / "ARLog.txt"), "another program's log\n");
}

// The log's folder and the meshes' folder are the kit's own: when they are links to another folder, the log
// line and the meshes are not written there (the meshes' JSON is still handed on), clearing the log and the
// leftovers of earlier runs removes nothing there, and the screen's files are made all the same.
TEST(LivenessFiles, NothingGoesIntoOrLeavesAFolderLinkedElsewhere) {
  testing::TestServices services;
  const fs::path other = services.home() / "other";
  fs::create_directories(other);
  fs::permissions(other, fs::perms(0755), fs::perm_options::replace);
  std::ofstream(other / "ARLog.txt") << "another program's log\n";
  // Creates links named Documents and LivenessMeshes under home, both leading to other.
  for (const char* name : {"Documents", "LivenessMeshes"}) fs::create_directory_symlink(other, services.home() / name);
  const LivenessFiles files = LivenessFiles::inDataHome();
  files.clearLogFile();
  files.removeLeftovers();
  files.appendLogLine("distanceToFace: 38.0");
  // Returns true even though the link keeps the mesh out of other.
  EXPECT_TRUE(files.writeMeshes({ScannedMesh{0, nullptr}}));
  files.removeRunFolder();
  EXPECT_EQ(read(other / "ARLog.txt"), "another program's log\n");
  // other still holds only its own log, and its mode is still 0755, so nothing was created in it
  // or changed on it.
  EXPECT_EQ(std::distance(fs::directory_iterator(other), fs::directory_iterator()), 1);
  EXPECT_EQ(mode(other), 0755u);
}

TEST(LivenessFiles, MeshJSONKeepsFloatWidthAndEmptyGeometry) {
  platform::ar::FaceGeometry geometry;
  geometry.vertices = {{0.1f, -2.0f, 1e-5f}};
  geometry.textureCoordinates = {{0.5f, 0.25f}};
  geometry.triangleIndices = {0, -1, 32767};
  const auto json = faceMeshJSON(geometry);
  ASSERT_TRUE(json);
  // 0.1f must print as 0.1, not as the six-decimal 0.100000 or as its widened double value; -2.0
  // keeps its .0, and 1e-5 uses an exponent.
  for (const char* piece : {"0.1,", "-2.0,", "1e-05", "0.5,", "0.25", "-1,", "32767"})
    EXPECT_NE(json->find(piece), std::string::npos) << piece << "\n" << *json;
  EXPECT_EQ(json->find("0.100000"), std::string::npos);
  const auto empty = faceMeshJSON({});
  ASSERT_TRUE(empty);
  // Empty geometry still produces JSON, with an empty vertices array laid out over two line
  // breaks.
  EXPECT_NE(empty->find("\"vertices\" : [\n\n  ]"), std::string::npos) << *empty;
  geometry.vertices[0].y = std::numeric_limits<float>::infinity();
  // A single non-finite coordinate refuses the whole mesh.
  EXPECT_FALSE(faceMeshJSON(geometry));
}

TEST(LivenessLog, LineFormatAndTimeStamp) {
  // The argument order is distance, pitch, yaw, yawDegrees, adjustedYaw, initialYaw, roll,
  // segment, time; whole numbers keep one decimal, so 38 prints as 38.0.
  EXPECT_EQ(livenessLogLine(38, 1.5, 0.0123f, -0.25, 0.1, 0, -2.75, -1, "2025-03-04 10:15:30.25"),
            "distanceToFace: 38.0, Pitch: 1.5, Yaw: 0.0123, yawDegrees: -0.25, adjustedYaw: 0.1, initialYaw: 0.0, "
            "Roll: -2.75, Segment: -1, Time: 2025-03-04 10:15:30.25");
  // float32 values at their own width, doubles at theirs.
  EXPECT_EQ(livenessLogLine(-13, 0.1f, 0.1f, 1e20, 0, 0.2f, 0, 7, "t"),
            "distanceToFace: -13.0, Pitch: 0.10000000149011612, Yaw: 0.1, yawDegrees: 1e+20, adjustedYaw: 0.0, "
            "initialYaw: 0.2, Roll: 0.0, Segment: 7, Time: t");
  // TZ is set to UTC so the local-time stamp is the same on any machine; afterwards it is
  // restored, or unset again if it was unset before.
  const char* zone = std::getenv("TZ");
  const std::string saved = zone ? zone : "";
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  const auto at = std::chrono::sys_days{std::chrono::year{2025} / 3 / 4} + 10h + 15min + 30s + 259ms;
  // 259 ms prints as .25: hundredths are cut off, not rounded.
  EXPECT_EQ(livenessTimeStamp(at), "2025-03-04 10:15:30.25");
  zone ? ::setenv("TZ", saved.c_str(), 1) : ::unsetenv("TZ");
  ::tzset();
}

TEST(LivenessLog, ControlCharactersAreEscaped) {
  EXPECT_EQ(escapeControlCharacters("a\nb\rc\td\x01" "e\x7f"), "a\\nb\\rc\\td\\u0001e\\u007f");
  // Bytes above 0x7f, such as a UTF-8 é, pass through unchanged.
  EXPECT_EQ(escapeControlCharacters("plain: 1.5, \xc3\xa9"), "plain: 1.5, \xc3\xa9");
}

}  // namespace
}  // namespace Quellora
