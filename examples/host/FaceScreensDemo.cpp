/*
 * Runs the face screens on a manual clock, so time moves only when the host is advanced. It
 * installs a scripted face-tracking session over a drawn face and a main queue that also serves as
 * the global queue. FaceFlow writes its current step into a local variable that the loop polls
 * after each 1/30 s advance. The loop takes a PNG on every step change and every half second
 * between changes, and stops on completion or retry. The frames collected this way, with their
 * events, feed writeDemoIndex.
 */
#include "FaceScreensDemo.h"

#include <cstdio>
#include <string>
#include <vector>

#include "DemoIndex.h"
#include "ScreenDemo.h"
#include "platform/Services.h"
#include "platform/ar/FaceTrackingScript.h"
#include "platform/ar/ScriptedFaceTrackingSession.h"
#include "platform/camera/CameraAuthorization.h"
#include "platform/camera/PixelConversion.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/ManualClock.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Text.h"
#include "platform/ui/Views.h"
#include "screens/face/FaceScanIntroView.h"
#include "screens/face/FaceScanRetryView.h"
#include "screens/face/FaceScanView.h"
#include "testing/fixtures/FaceDrawing.h"

namespace QuelloraHost {

using namespace Quellora;
using namespace Quellora::platform::ui;

namespace {
enum class Step { intro, scan, completed, retry };

// Names used both in the printed log and as frame events; the final return only covers values
// outside the enum.
const char* nameOf(Step step) {
  switch (step) {
    case Step::intro: return "intro";
    case Step::scan: return "scan";
    case Step::completed: return "completed";
    case Step::retry: return "retry";
  }
  return "";
}

// The face steps of the verification flow, as far as this demo goes.
struct FaceFlow {
  // Must outlive the host; the runner's local step is declared before the ScreenHost, so it does.
  Step* shown;
  View body(Ctx& ctx) const {
    auto step = ctx.state<Step>("step", Step::intro);
    *shown = step.get();
    auto go = [step](Step next) { return [step, next] { step.set(next); }; };
    switch (step.get()) {
      case Step::intro: return FaceScanIntroView{go(Step::scan), nullptr};
      case Step::scan: return FaceScanView{go(Step::completed), go(Step::intro), go(Step::retry)};
      case Step::retry: return FaceScanRetryView{go(Step::scan), go(Step::intro)};
      case Step::completed: break;
    }
    // Completion has no screen of its own here, so a green checkmark and a label stand in as the
    // final frame.
    return VStack({.spacing = 16}, {View(Image::symbol("checkmark.circle.fill").resizable())
                                        .frame({.width = 80, .height = 80})
                                        .foregroundColor(Color::system("systemGreen")),
                                    Text::verbatim("Face scan complete")});
  }
};

platform::camera::PixelBuffer drawnFace() {
  // A 720×960 portrait drawing, converted to full-range NV12 like a camera buffer, is the picture
  // the scripted session serves behind the poses.
  const cv::Mat face = testing::fixtures::FaceDrawing::draw(cv::Size(720, 960));
  return platform::camera::makePixelBuffer(face, platform::camera::PixelFormat::nv12FullRange);
}
}  // namespace

void installFacePoseScript(const std::filesystem::path& script, std::shared_ptr<platform::Clock> clock,
                           std::shared_ptr<platform::RunLoopQueue> main) {
  platform::Services::current().setFaceTracking(platform::ar::ScriptedFaceTrackingSession::create(
      platform::ar::FaceTrackingScript::load(script), drawnFace(), std::move(clock), std::move(main)));
}

int runFaceScreensDemo(const std::filesystem::path& script, const std::filesystem::path& out) {
  auto& services = platform::Services::current();
  auto clock = std::make_shared<platform::ManualClock>();
  auto main = platform::RunLoopQueue::create("main", clock);
  services.setClock(clock);
  services.setMainQueue(main);
  services.setGlobalQueue(main);  // GIFs decode in turn, so every frame shows them
  // Camera access is granted up front, so the scan screen never waits for a permission prompt.
  services.setCameraAuthorization(
      std::make_shared<platform::camera::CameraAuthorization>(platform::camera::AuthorizationStatus::authorized, main));
  installFacePoseScript(script, clock, main);
  std::filesystem::create_directories(out);

  Step step = Step::intro;
  // 393×852 points is the host's screen size.
  ScreenHost host(View(FaceFlow{&step}), {.size = Size{393, 852}});
  std::vector<DemoFrame> frames;
  auto snap = [&](const std::string& event) {
    // Names run face-000.png, face-001.png and so on from the number of frames taken, so they sort
    // in the order taken.
    char name[32];
    std::snprintf(name, sizeof name, "face-%03zu.png", frames.size());
    host.snapshot(out / name);
    frames.push_back(describeFrame(host, name, host.now(), event));
    std::printf("%6.2f s  %s  %s\n", host.now(), name, event.c_str());
  };

  host.runUntilIdle();
  // Advancing half a second before the first picture lets the intro settle.
  host.advance(0.5);
  snap("intro");
  // The tap finds the button by its visible text "Next".
  host.tap(host.find(byText("Next")).one());
  host.runUntilIdle();
  snap("tapped Next");
  Step last = step;
  // Example: a change seen at 3.20 s schedules the next picture for 3.70 s. Without a change, the
  // `+= 0.5` below keeps a half-second grid even when a 1/30 s step overshoots it.
  double nextSnap = host.now() + 0.5;
  const double end = host.now() + 45;
  bool finished = false;
  while (host.now() < end) {
    host.advance(1.0 / 30);
    if (step != last) {
      last = step;
      snap(nameOf(step));
      // Completion or retry ends the run right after its picture is taken; any other change keeps
      // scanning.
      if (step == Step::completed || step == Step::retry) {
        finished = true;
        break;
      }
      nextSnap = host.now() + 0.5;
    } else if (host.now() >= nextSnap) {
      snap(nameOf(step));
      nextSnap += 0.5;
    }
  }
  // The index carries an error line only when 45 clock seconds passed without reaching an end
  // screen.
  writeDemoIndex(out, frames, finished ? std::nullopt : std::optional<std::string>("the scan neither completed nor retried"));
  return finished ? 0 : 1;
}

}  // namespace QuelloraHost
