// The liveness coordinator's cost per face-tracking update (pose maths, stage
// step, one appended log line) in the guided stage, and the completing update's
// nine mesh files. Updates come at 30 Hz (33 ms apart); scripts/bench-ceilings
// holds an update under 2 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "capture/FaceCapture.h"
#include "capture/ScannedFace.h"
#include "platform/ar/FaceTrackingScript.h"
#include "platform/ar/GenericFaceMesh.h"
#include "quellora/LogManager.h"
#include "screens/face/LivenessCoordinator.h"
#include "testing/support/TestServices.h"

namespace {

using namespace Quellora;
using platform::ar::FaceTrackingScript;

struct State {
  std::string text;
  std::vector<SegmentState> segments = std::vector<SegmentState>(8, SegmentState::notVisited);
  ProcessingStage stage = ProcessingStage::initialInstructions;

  LivenessBindings bindings() {
    return {{[this] { return text; }, [this](std::string v) { text = std::move(v); }},
            {[this] { return text; }, [](std::string) {}},
            {[this] { return segments; }, [this](std::vector<SegmentState> v) { segments = std::move(v); }},
            {[this] { return stage; }, [this](ProcessingStage v) { stage = v; }},
            {[this] { return text; }, [](std::string) {}}};
  }
};

platform::ar::FaceTrackingUpdate update(double pitch, double yaw, float blink) {
  platform::ar::PoseKeyframe pose;
  pose.pitch = pitch;
  pose.yaw = yaw;
  pose.distance = 0.38;
  platform::ar::FaceTrackingUpdate u;
  u.anchors.resize(1);
  u.anchors[0].transform = FaceTrackingScript::faceTransform(pose);
  u.anchors[0].geometry = platform::ar::genericFaceMesh();
  u.anchors[0].blendShapes = {{platform::ar::BlendShapeLocation::eyeBlinkLeft, blink},
                              {platform::ar::BlendShapeLocation::eyeBlinkRight, blink}};
  u.currentFrame = platform::ar::Frame{{}, platform::camera::PixelBuffer(platform::camera::PixelFormat::bgra8, 64, 48), {}};
  return u;
}

// Level until the guided stage, then round the eight segments.
std::vector<platform::ar::FaceTrackingUpdate> capture(float blink) {
  std::vector<platform::ar::FaceTrackingUpdate> updates(20, update(0, 0, 0));
  const double turns[][2] = {{15, 0}, {15, 20}, {0, 20}, {-10, 20}, {-10, 0}, {-10, -15}, {0, -15}, {15, -15}};
  for (const auto& t : turns) {
    for (int k = 0; k < 6; ++k) updates.push_back(update(t[0], t[1], blink));
    for (int k = 0; k < 6; ++k) updates.push_back(update(0, 0, blink));
  }
  return updates;
}

// Debug lines stay off, as in a release host.
struct QuietLog {
  QuietLog() { LogManager::setLogLevel(LogLevel::info); }
};

void BM_GuidedUpdate(benchmark::State& state) {
  testing::TestServices services;
  QuietLog quiet;
  State view;
  auto coordinator = LivenessCoordinator::create(view.bindings());
  const auto updates = capture(0);  // no blink: the capture never completes
  for (const auto& u : updates) coordinator->didUpdate(u);
  services.advance(std::chrono::seconds(1));
  size_t k = 0;
  for (auto _ : state) {
    coordinator->didUpdate(updates[20 + k % (updates.size() - 20)]);
    ++k;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  coordinator->cleanup();
  ScannedFace::shared().setScannedMeshes({});
  FaceCapture::shared().reset();
}
BENCHMARK(BM_GuidedUpdate)->Unit(benchmark::kMillisecond)->UseRealTime();

// A whole capture, photo to the completing update with its nine mesh files.
void BM_WholeCapture(benchmark::State& state) {
  testing::TestServices services;
  QuietLog quiet;
  const auto updates = capture(1);
  for (auto _ : state) {
    State view;
    ScannedFace::shared().setScannedMeshes({});
    auto coordinator = LivenessCoordinator::create(view.bindings());
    for (const auto& u : updates) coordinator->didUpdate(u);
    if (view.stage != ProcessingStage::completed) state.SkipWithError("the capture did not complete");
    coordinator->cleanup();
    services.advance(std::chrono::seconds(1));
  }
  state.counters["updates"] = static_cast<double>(updates.size());
  ScannedFace::shared().setScannedMeshes({});
  FaceCapture::shared().reset();
}
BENCHMARK(BM_WholeCapture)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
