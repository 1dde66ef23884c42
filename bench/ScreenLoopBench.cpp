// A host's window loop, as docs/using-the-kit.md writes it, on the real clock: the
// verification's face intro (its animated picture) shown for 10 s, drawing frame()
// whenever changed() and sleeping until nextDue(). Reports the process's CPU time
// over that time (cpu_percent: 100 is one core), the draws a second and the share
// of drawn frames identical to the one before. Also the turn from the tap on "Get
// Started" to the face intro's first frame at scale 2 (its picture is decoded in it),
// and for each intro with an animated picture, the turn from the flow's step change
// (what its tap does) to the intro's first frame at scale 2. Needs QUELLORA_RESOURCES.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/ui/ScreenHost.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/View.h"
#include "quellora/Environment.h"
#include "quellora/QuelloraSDK.h"
#include "quellora/QuelloraScreen.h"
#include "quellora/QuelloraVerificationView.h"
#include "screens/flow/VerificationFlow.h"
#include "screens/flow/VerificationFlowScreen.h"

namespace {

using namespace Quellora;
using Clock = std::chrono::system_clock;

double processCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A domain that never resolves: the enrolment that configure starts reaches no one.
void configureOffline() {
  QuelloraSDK::shared().configure(Environment::sandbox, "https://mobile.#env#.#domain#", "example.invalid",
                                  "https://registration.#env#.#domain#", "example.invalid", 1001, 2002, false);
}

QuelloraScreen verificationScreen() {
  return QuelloraScreen(QuelloraVerificationView({1001, 2002, QuelloraVerificationView::QuelloraEnvironment::sandbox,
                                                  std::nullopt},
                                                 [](const VerificationResult&) {}, [] {}));
}

// Each run's screen is dropped at the next run's start, with timing paused.
void BM_FaceIntroFirstFrame(benchmark::State& state) {
  configureOffline();
  std::optional<QuelloraScreen> screen;
  for (auto _ : state) {
    state.PauseTiming();
    screen.reset();
    screen.emplace(verificationScreen());
    screen->runDue();
    screen->frame();
    state.ResumeTiming();
    if (!screen->tap("Get Started")) {
      state.SkipWithError("no Get Started on the introduction");
      return;
    }
    screen->runDue();
    benchmark::DoNotOptimize(screen->frame());
  }
}
BENCHMARK(BM_FaceIntroFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IntroFirstFrame(benchmark::State& state, VerificationStep::Kind intro) {
  configureOffline();
  platform::ui::ScreenHostOptions options;
  options.taskWait = std::chrono::milliseconds(0);  // as QuelloraScreen: never waits for background work
  std::optional<platform::ui::ScreenHost> host;  // each run's dropped at the next run's start, timing paused
  for (auto _ : state) {
    state.PauseTiming();
    host.reset();
    auto flow = std::make_shared<VerificationFlow>();
    host.emplace(platform::ui::View(VerificationFlowScreen{flow, QuelloraVerificationView::QuelloraEnvironment::sandbox}),
                 options);
    host->runUntilIdle();
    host->render(std::nullopt, 2);
    state.ResumeTiming();
    flow->go(intro);
    host->runUntilIdle();
    benchmark::DoNotOptimize(host->render(std::nullopt, 2));
  }
}
using Intro = VerificationStep::Kind;
BENCHMARK_CAPTURE(BM_IntroFirstFrame, face, Intro::faceIntro)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_IntroFirstFrame, idFront, Intro::documentIntro)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_IntroFirstFrame, idBack, Intro::documentBackIntro)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_IntroFirstFrame, passport, Intro::passportIntro)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_IntroFirstFrame, chip, Intro::chipIntro)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FaceIntroLoop(benchmark::State& state) {
  const double scale = static_cast<double>(state.range(0));
  configureOffline();
  for (auto _ : state) {
    QuelloraScreen screen = verificationScreen();
    screen.runDue();
    if (!screen.tap("Get Started")) {
      state.SkipWithError("no Get Started on the introduction");
      return;
    }
    // Held by the wake-up too: a call under way may still run once after it is replaced.
    struct WakeUp {
      std::mutex mutex;
      std::condition_variable woken;
      bool pending = false;
    };
    const auto wake = std::make_shared<WakeUp>();
    screen.setWakeUp([wake] {
      {
        std::lock_guard lock(wake->mutex);
        wake->pending = true;
      }
      wake->woken.notify_one();
    });
    // Measured from the tap.
    long draws = 0, identical = 0;
    QuelloraScreen::Frame last;
    const auto end = Clock::now() + std::chrono::seconds(10);
    const double cpuBefore = processCpuSeconds();
    const auto start = Clock::now();
    while (Clock::now() < end) {
      screen.runDue();
      if (screen.changed()) {
        QuelloraScreen::Frame frame = screen.frame(scale);
        ++draws;
        if (frame.pixels == last.pixels) ++identical;
        last = std::move(frame);
      }
      std::unique_lock lock(wake->mutex);
      wake->woken.wait_until(lock, std::min(screen.nextDue(), end), [&] { return wake->pending; });
      wake->pending = false;
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    screen.setWakeUp({});
    state.counters["cpu_percent"] = 100 * (processCpuSeconds() - cpuBefore) / wall;
    state.counters["draws_per_second"] = static_cast<double>(draws) / wall;
    state.counters["identical_share"] = draws ? static_cast<double>(identical) / static_cast<double>(draws) : 0;
  }
}
BENCHMARK(BM_FaceIntroLoop)->Arg(2)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
