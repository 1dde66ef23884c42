#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "FlowViewsFixture.h"
#include "capture/AnimatedImageFrames.h"
#include "platform/Services.h"
#include "platform/ar/UnsupportedFaceTrackingSession.h"
#include "platform/camera/CameraSystem.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/ManualClock.h"
#include "platform/imaging/ImageCodec.h"
#include "platform/imaging/PixelStore.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/Timer.h"
#include "quellora/Error.h"
#include "quellora/LogManager.h"
#include "quellora/MainQueue.h"
#include "quellora/QuelloraScreen.h"
#include "testing/fixtures/Document.h"
#include "testing/fixtures/FaceDrawing.h"
#include "testing/fixtures/Frame.h"
#include "testing/fixtures/PictureFiles.h"
#include "testing/support/ScopedEnvironment.h"
#include "testing/support/TemporaryFolder.h"

namespace Quellora::test {
namespace {

using namespace platform::ui;
using Env = QuelloraVerificationView::QuelloraEnvironment;

bool contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

class QuelloraScreenTest : public FlowViewsTest {
 protected:
  QuelloraScreenTest() { configure(Environment::sandbox, false); }

  QuelloraVerificationView view() {
    return QuelloraVerificationView({7, std::nullopt, Env::sandbox, std::nullopt},
                                    [this](const VerificationResult& result) { completions.push_back(result); },
                                    [this] { ++cancels; });
  }

  std::vector<VerificationResult> completions;
  int cancels = 0;
};

TEST_F(QuelloraScreenTest, TheFirstFrameIsTheIntroductionDrawnAsRGBARows) {
  QuelloraScreen screen(view());
  screen.runDue();
  const std::vector<std::string> texts = screen.texts();
  for (const char* text : {"Back", "Get Verified", "Scan your face", "Get your result", "Get Started"}) {
    EXPECT_TRUE(contains(texts, text)) << text;
  }

  const QuelloraScreen::Frame frame = screen.frame();
  ASSERT_EQ(frame.width, 786);
  ASSERT_EQ(frame.height, 1704);
  ASSERT_EQ(frame.stride, 786 * 4);
  ASSERT_EQ(frame.pixels.size(), static_cast<size_t>(frame.stride) * frame.height);

  // The same pixels as the kit's own drawing of the screen, byte for byte in R, G, B, A order.
  ScreenHost reference{View(view())};  // the kit's own host of the same view, for its layout
  const Point button = reference.find(byText("Get Started")).one().frame().origin;
  const Point title = reference.find(byText("Get Verified")).one().frame().origin;
  struct Probe {
    const char* name;
    Point at;
  };
  std::vector<std::array<uint8_t, 4>> seen;
  for (const Probe& probe : {Probe{"background", {5, 5}}, Probe{"button beside its label", {button.x - 40, button.y + 4}},
                             Probe{"bottom right", {392.5, 851.5}}, Probe{"title", {title.x + 1, title.y + 1}}}) {
    SCOPED_TRACE(probe.name);
    const ColorComponents expected = reference.pixel(probe.at.x, probe.at.y);
    const size_t offset = static_cast<size_t>(std::floor(probe.at.y * 2)) * frame.stride +
                          static_cast<size_t>(std::floor(probe.at.x * 2)) * 4;
    const std::array<uint8_t, 4> rgba{frame.pixels[offset], frame.pixels[offset + 1], frame.pixels[offset + 2],
                                      frame.pixels[offset + 3]};
    EXPECT_NEAR(rgba[0], expected.r * 255, 1);
    EXPECT_NEAR(rgba[1], expected.g * 255, 1);
    EXPECT_NEAR(rgba[2], expected.b * 255, 1);
    EXPECT_EQ(rgba[3], 255);
    seen.push_back(rgba);
  }
  // The button is not the background: the frame is not one flat colour.
  EXPECT_NE(seen[0], seen[1]);
}

TEST_F(QuelloraScreenTest, TheSizeAndTheScaleShapeTheFrame) {
  QuelloraScreen screen(view(), {320, 640});
  EXPECT_EQ(screen.size().width, 320);
  EXPECT_EQ(screen.size().height, 640);
  struct Case {
    double scale;
    int width;
    int height;
  };
  for (const Case& c : {Case{1, 320, 640}, Case{3, 960, 1920}, Case{1.5, 480, 960}}) {
    SCOPED_TRACE(c.scale);
    const QuelloraScreen::Frame frame = screen.frame(c.scale);
    EXPECT_EQ(frame.width, c.width);
    EXPECT_EQ(frame.height, c.height);
    EXPECT_EQ(frame.stride, c.width * 4);
    EXPECT_EQ(frame.pixels.size(), static_cast<size_t>(c.width) * c.height * 4);
  }
  for (double scale : {0.0, -1.0, 8.5, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_THROW(screen.frame(scale), std::invalid_argument) << scale;
  }
  EXPECT_THROW(QuelloraScreen(view(), {0, 640}), std::invalid_argument);
  EXPECT_THROW(QuelloraScreen(view(), {320, std::numeric_limits<double>::infinity()}), std::invalid_argument);
}

// The kit's views lay out from the services' device info: each screen keeps its own
// there, whether it replaced another or lives beside one.
TEST_F(QuelloraScreenTest, EachScreenLaysOutForItsOwnSize) {
  const auto original = platform::Services::current().device();
  const auto shownWidth = [] { return platform::Services::current().device()->screenSize.width; };
  {
    QuelloraScreen screen(view(), {320, 640});
    screen = QuelloraScreen(view(), {1000, 500});  // the old screen goes after the new one is made
    screen.runDue();
    EXPECT_EQ(shownWidth(), 1000);

    QuelloraScreen beside(view(), {600, 800});
    screen.frame(1);
    EXPECT_EQ(shownWidth(), 1000);
    EXPECT_TRUE(beside.tap("Get Started"));
    EXPECT_EQ(shownWidth(), 600);
    screen.runDue();
    EXPECT_EQ(shownWidth(), 1000);
  }
  EXPECT_EQ(platform::Services::current().device()->screenSize.width, original->screenSize.width);
}

TEST_F(QuelloraScreenTest, TapsByTextMoveTheFlowOnAndBack) {
  QuelloraScreen screen(view());
  ASSERT_TRUE(screen.tap("Get Started"));
  screen.runDue();
  std::vector<std::string> texts = screen.texts();
  EXPECT_TRUE(contains(texts, "Let's scan your face"));
  EXPECT_FALSE(contains(texts, "Get Verified"));

  // A moved screen goes on showing the same flow.
  QuelloraScreen moved(std::move(screen));
  ASSERT_TRUE(moved.tap("Back"));
  moved.runDue();
  texts = moved.texts();
  EXPECT_TRUE(contains(texts, "Get Verified"));
  EXPECT_FALSE(contains(texts, "Let's scan your face"));
  EXPECT_EQ(cancels, 0);
  EXPECT_TRUE(completions.empty());
}

TEST_F(QuelloraScreenTest, BackOnTheIntroductionReachesTheHostsCancelOnce) {
  QuelloraScreen screen(view());
  ASSERT_TRUE(screen.tap("Back"));
  screen.runDue();
  EXPECT_EQ(cancels, 1);
  EXPECT_TRUE(completions.empty());
  // The view never dismisses itself: the introduction stays for the host to take down.
  EXPECT_TRUE(contains(screen.texts(), "Get Verified"));
}

TEST_F(QuelloraScreenTest, ATapOnAPointReachesTheControlDrawnThere) {
  QuelloraScreen screen(view());
  ScreenHost reference{View(view())};  // the kit's own host of the same view, for its layout
  const Rect button = reference.find(byText("Get Started")).one().frame();
  ASSERT_TRUE(screen.tap(button.origin.x + button.size.width / 2, button.origin.y + button.size.height / 2));
  screen.runDue();
  EXPECT_TRUE(contains(screen.texts(), "Let's scan your face"));
}

TEST_F(QuelloraScreenTest, ATapOnNothingIsFalseAndChangesNothing) {
  QuelloraScreen screen(view());
  const std::vector<std::string> before = screen.texts();
  ScreenHost reference{View(view())};  // the kit's own host of the same view, for its layout
  const Rect title = reference.find(byText("Get Verified")).one().frame();
  const Rect button = reference.find(byText("Get Started")).one().frame();
  struct Case {
    const char* name;
    bool tapped;
  };
  for (const Case& c : {Case{"a text nobody shows", screen.tap("Get Lost")},
                        Case{"a text that is no control", screen.tap("Get Verified")},
                        Case{"the title's point", screen.tap(title.origin.x + 2, title.origin.y + 2)},
                        Case{"empty space under the button", screen.tap(button.origin.x, button.origin.y + 120)},
                        Case{"outside the screen", screen.tap(-10, 2000)},
                        Case{"not a number", screen.tap(std::nan(""), 10)}}) {
    EXPECT_FALSE(c.tapped) << c.name;
  }
  screen.runDue();
  EXPECT_EQ(screen.texts(), before);
  EXPECT_EQ(cancels, 0);
  EXPECT_TRUE(completions.empty());
}

TEST_F(QuelloraScreenTest, RunDueRunsMainQueueWorkAndTheTimersThatAreDue) {
  QuelloraScreen screen(view());
  std::vector<std::string> ran;
  platform::Services::current().mainQueue()->async([&] { ran.push_back("queued"); });
  const Timer soon = Timer::after(0.5, [&] { ran.push_back("timer"); });
  const Timer later = Timer::after(2.0, [&] { ran.push_back("later"); });
  screen.runDue();
  EXPECT_EQ(ran, std::vector<std::string>{"queued"});
  services.clock().advance(std::chrono::milliseconds(600));
  screen.runDue();
  EXPECT_EQ(ran, (std::vector<std::string>{"queued", "timer"}));
  later.cancel();
}

// A host draws only what changed and sleeps while nothing is due: a timer of the kit
// runs on the clock, and the work it hands over wakes the host and is due then.
TEST_F(QuelloraScreenTest, AnIdleScreenIsNotDrawnAgainAndItsTimerWakesTheHost) {
  QuelloraScreen screen(view());
  screen.runDue();
  EXPECT_TRUE(screen.changed()) << "nothing drawn yet";
  EXPECT_EQ(screen.nextDue(), services.clock().now());
  const QuelloraScreen::Frame first = screen.frame();
  EXPECT_FALSE(screen.changed());

  std::atomic<int> wakes = 0;
  screen.setWakeUp([&] { ++wakes; });
  std::vector<std::string> ran;
  const Timer soon = Timer::after(5, [&] { ran.push_back("timer"); });
  for (int turn = 0; turn < 3; ++turn) {
    screen.runDue();
    EXPECT_FALSE(screen.changed()) << turn;
    EXPECT_EQ(screen.nextDue(), std::chrono::system_clock::time_point::max()) << turn;
  }
  EXPECT_EQ(screen.frame().pixels, first.pixels);
  services.clock().advance(std::chrono::seconds(5));
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(screen.nextDue(), services.clock().now());
  screen.runDue();
  EXPECT_EQ(ran, std::vector<std::string>{"timer"});
  EXPECT_FALSE(screen.changed()) << "the timer changed nothing shown";
  EXPECT_EQ(screen.nextDue(), std::chrono::system_clock::time_point::max());
  screen.setWakeUp({});

  // Another scale is drawn at that scale.
  EXPECT_EQ(screen.frame(1).width, 393);
  EXPECT_EQ(screen.frame(2).width, 786);
}

// The loop the header describes, on the manual clock: each turn runs what is due and
// draws what changed; between turns the host sleeps until nextDue() or the kit's
// wake-up. The clock's time passes meanwhile, its timers running as they fall due
// (a timer that hands the main queue work wakes the host): at once, or, when `paced`,
// as fast as real time, so that the kit's threads (a camera's frames analysed on
// workers) keep up as on a phone. While neither nextDue() nor a timer is ahead, the
// host waits for the kit's threads to wake it.
class HostLoop {
 public:
  HostLoop(QuelloraScreen& screen, platform::ManualClock& clock, bool paced = false)
      : screen_(screen), clock_(clock), paced_(paced) {
    // Held by the wake-up too: a call under way may still run once after it is replaced.
    screen_.setWakeUp([woken = woken_] {
      std::lock_guard lock(woken->mutex);
      woken->pending = true;
      ++woken->count;
      woken->changed.notify_all();
    });
  }
  ~HostLoop() { screen_.setWakeUp({}); }

  // Runs what is due; the frame when the picture changed.
  std::optional<QuelloraScreen::Frame> turn() {
    ++turns_;
    screen_.runDue();
    if (!screen_.changed()) return std::nullopt;
    ++draws_;
    lastDrawn_ = clock_.now();
    return screen_.frame(1);
  }
  // Sleeps as a host does, until the nextDue() it read before sleeping, a wake-up or
  // `limit`; true when the host is to turn (false at `limit`, or when nothing woke
  // it in 10 s of real time).
  bool sleep(std::chrono::system_clock::time_point limit = std::chrono::system_clock::time_point::max()) {
    constexpr auto never = std::chrono::system_clock::time_point::max();
    const auto due = screen_.nextDue();
    for (;;) {
      if (takeWakeUp() || due <= clock_.now()) return true;
      if (clock_.now() >= limit) return false;
      const auto until = std::min({due, clock_.nextDue().value_or(never), limit});
      if (until == never || paced_) {
        const auto ahead = until == never ? std::chrono::seconds(10) : until - clock_.now();
        const auto started = std::chrono::steady_clock::now();
        std::unique_lock lock(woken_->mutex);
        if (!woken_->changed.wait_for(lock, ahead, [&] { return woken_->pending; }) && until == never) return false;
        lock.unlock();
        const auto passed = std::chrono::duration_cast<platform::Duration>(std::chrono::steady_clock::now() - started);
        clock_.advance(until == never ? platform::Duration::zero() : std::min(passed, until - clock_.now()));
        continue;
      }
      clock_.advance(std::max(until - clock_.now(), platform::Duration::zero()));
    }
  }
  // Turns for `duration` of the clock, or until the screen is idle; at most 5,000
  // turns, so that a loop that spins ends.
  void run(std::chrono::milliseconds duration) {
    const auto end = clock_.now() + duration;
    const int last = turns_ + 5000;
    do {
      turn();
    } while (turns_ < last && sleep(end));
  }
  std::chrono::system_clock::time_point lastDrawn() const { return lastDrawn_; }
  int turns() const { return turns_; }
  int draws() const { return draws_; }
  int wakes() {
    std::lock_guard lock(woken_->mutex);
    return woken_->count;
  }

 private:
  bool takeWakeUp() {
    std::lock_guard lock(woken_->mutex);
    return std::exchange(woken_->pending, false);
  }

  QuelloraScreen& screen_;
  platform::ManualClock& clock_;
  const bool paced_;
  struct WakeUps {
    std::mutex mutex;
    std::condition_variable changed;
    bool pending = false;
    int count = 0;
  };
  const std::shared_ptr<WakeUps> woken_ = std::make_shared<WakeUps>();
  int turns_ = 0, draws_ = 0;
  std::chrono::system_clock::time_point lastDrawn_{};
};

// What a tap changes is drawn. A moving picture is due at its next change, not at
// once: the face intro's animation at its next frame (0.02 s a frame, no sooner
// than a 60th of a second after the last frame), and unchanged until then. Back on
// the introduction the screen is idle.
TEST_F(QuelloraScreenTest, AChangeIsDrawnAndAMovingPictureIsDueAtItsNextChange) {
  QuelloraScreen screen(view());
  HostLoop loop(screen, services.clock());
  loop.turn();
  const QuelloraScreen::Frame intro = screen.frame(1);
  ASSERT_TRUE(screen.tap("Get Started"));
  EXPECT_TRUE(screen.changed());
  const std::optional<QuelloraScreen::Frame> pushed = loop.turn();
  ASSERT_TRUE(pushed);
  EXPECT_NE(pushed->pixels, intro.pixels);
  EXPECT_FALSE(screen.changed());
  // The face intro's picture is there from its first frame (decoded as the screen is made): its animation runs.
  loop.run(std::chrono::seconds(1));
  ASSERT_TRUE(contains(screen.texts(), "Let's scan your face"));

  ASSERT_TRUE(loop.sleep());
  ASSERT_TRUE(loop.turn()) << "no new frame of the animation when it was due";
  const auto drawnAt = services.clock().now();
  const auto nextFrame = screen.nextDue();
  EXPECT_GE(nextFrame, drawnAt + defaults::frameInterval) << "due sooner than a 60th of a second after the last frame";
  EXPECT_LE(nextFrame, drawnAt + std::chrono::milliseconds(20)) << "later than the animation's next frame";
  services.clock().advance(nextFrame - drawnAt - std::chrono::microseconds(1));
  screen.runDue();
  EXPECT_FALSE(screen.changed()) << "changed before the animation's next frame";
  services.clock().advance(std::chrono::microseconds(1));
  screen.runDue();
  EXPECT_TRUE(screen.changed()) << "unchanged at the animation's next frame";

  // Back on the introduction, nothing moves.
  ASSERT_TRUE(screen.tap("Back"));
  ASSERT_TRUE(loop.turn());
  EXPECT_TRUE(contains(screen.texts(), "Get Verified"));
  EXPECT_FALSE(screen.changed());
  EXPECT_EQ(screen.nextDue(), std::chrono::system_clock::time_point::max());
}

// A frame's pixels, told apart by their hash.
size_t hashOf(const QuelloraScreen::Frame& frame) {
  return std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char*>(frame.pixels.data()), frame.pixels.size()));
}

// The loop on the face intro, whose animation shows each of its frames for 0.02 s: the
// host wakes and draws once for each frame, no sooner than a 60th of a second after the
// last one, and never the same picture twice in a row (the old loop drew at every turn
// and never slept). Two passes of the animation take two passes' time, and the second
// draws what the first drew, in the same order: no frame skipped or drawn twice. The
// host waits for the art and runs a second before it counts, so this holds wherever the
// art is decoded; that it is there from the intro's first frame is
// FaceWidgets.TheIntroShowsItsArtFromItsFirstFrame's to show.
TEST_F(QuelloraScreenTest, TheFaceIntroIsDrawnOnceForEachFrameOfItsAnimation) {
  const std::optional<Bytes> gif = platform::Services::current().kitBundle()->assets().data("face-rotation");
  ASSERT_TRUE(gif);
  const auto frames = extractFrames(*gif);
  ASSERT_TRUE(frames && frames->size() > 1);
  const size_t perPass = frames->size();
  constexpr auto kFrameTime = std::chrono::milliseconds(20);

  QuelloraScreen screen(view());
  HostLoop loop(screen, services.clock());
  loop.turn();
  ASSERT_TRUE(screen.tap("Get Started"));
  loop.turn();
  // Art decoded on a worker comes with a wake-up.
  while (screen.nextDue() == std::chrono::system_clock::time_point::max()) {
    ASSERT_TRUE(loop.sleep()) << "the face intro's art never came";
    loop.turn();
  }
  loop.run(std::chrono::seconds(1));
  ASSERT_TRUE(contains(screen.texts(), "Let's scan your face"));

  std::vector<size_t> drawn;
  std::chrono::system_clock::time_point firstDrawn;
  size_t turns = 0;
  while (drawn.size() <= 2 * perPass) {
    const auto due = screen.nextDue();
    ASSERT_NE(due, std::chrono::system_clock::time_point::max()) << "the animation is not due";
    ASSERT_GE(due, loop.lastDrawn() + defaults::frameInterval) << "turn " << turns;
    ASSERT_LT(turns, 4 * perPass) << "the loop turns without drawing";
    services.clock().advance(due - services.clock().now());
    ++turns;
    const std::optional<QuelloraScreen::Frame> frame = loop.turn();
    if (!frame) continue;
    if (drawn.empty()) firstDrawn = loop.lastDrawn();
    drawn.push_back(hashOf(*frame));
  }
  EXPECT_EQ(turns, drawn.size()) << "turns without a new picture";
  using Milliseconds = std::chrono::duration<double, std::milli>;
  EXPECT_NEAR(Milliseconds(loop.lastDrawn() - firstDrawn).count(), Milliseconds(2 * perPass * kFrameTime).count(), 0.01)
      << "the time of " << drawn.size() << " frames drawn, two passes of " << perPass << " frames";
  size_t unchanged = 0, notAsBefore = 0;
  for (size_t i = 1; i < drawn.size(); ++i) unchanged += drawn[i] == drawn[i - 1];
  for (size_t i = 0; i + perPass < drawn.size(); ++i) notAsBefore += drawn[i] != drawn[i + perPass];
  EXPECT_EQ(unchanged, 0u) << "frames drawn that are the same as the one before";
  EXPECT_EQ(notAsBefore, 0u) << "frames of the second pass that differ from the first's";
}

// Hands the main queue an empty item from another thread, and waits for that thread.
void queueFromAWorker() { std::thread([] { platform::Services::current().mainQueue()->async([] {}); }).join(); }

// Work another thread hands to the main queue wakes a host sleeping until nextDue().
TEST_F(QuelloraScreenTest, WorkQueuedFromAnotherThreadWakesTheHostAndIsDueNow) {
  QuelloraScreen screen(view());
  screen.runDue();
  screen.frame();
  std::atomic<int> wakes = 0;
  screen.setWakeUp([&] { ++wakes; });
  bool ran = false;
  std::thread([&] { platform::Services::current().mainQueue()->async([&] { ran = true; }); }).join();
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(screen.nextDue(), services.clock().now());
  screen.runDue();
  EXPECT_TRUE(ran);
  EXPECT_EQ(screen.nextDue(), std::chrono::system_clock::time_point::max());

  screen.setWakeUp({});
  queueFromAWorker();
  EXPECT_EQ(wakes, 1);
}

// The last wake-up set is the one called, also once an earlier screen is dropped.
TEST_F(QuelloraScreenTest, DroppingAScreenLeavesTheWakeUpOfTheNextOne) {
  std::atomic<int> firstWakes = 0, nextWakes = 0;
  auto first = std::make_unique<QuelloraScreen>(view());
  first->setWakeUp([&] { ++firstWakes; });
  QuelloraScreen next(view());
  next.setWakeUp([&] { ++nextWakes; });
  first.reset();
  queueFromAWorker();
  EXPECT_EQ(firstWakes, 0);
  EXPECT_EQ(nextWakes, 1);
}

// A host runs the main queue with its own wake-up and shows screens that set theirs:
// once a screen sets none or is dropped, the wake-up it replaced is in force again, so
// that what the kit queues later still wakes the host.
TEST_F(QuelloraScreenTest, AScreenLetGoGivesBackTheWakeUpItReplaced) {
  std::vector<std::string> woken;  // added to by workers joined before it is read
  const auto wakingAs = [&woken](std::string name) { return [&woken, name] { woken.push_back(name); }; };
  MainQueue::setWakeUp(wakingAs("host"));
  struct Case {
    const char* name;
    bool nextLetGoFirst;
    bool bySettingNone;
  };
  for (const Case& c : {Case{"dropped, the first screen first", false, false},
                        Case{"dropped, the next screen first", true, false},
                        Case{"each set none, the next screen first", true, true}}) {
    SCOPED_TRACE(c.name);
    woken.clear();
    auto first = std::make_unique<QuelloraScreen>(view());
    first->setWakeUp(wakingAs("first"));
    auto next = std::make_unique<QuelloraScreen>(view());
    next->setWakeUp(wakingAs("next"));
    queueFromAWorker();
    const auto letGo = [&c](std::unique_ptr<QuelloraScreen>& screen) {
      if (c.bySettingNone) {
        screen->setWakeUp({});
      } else {
        screen.reset();
      }
    };
    letGo(c.nextLetGoFirst ? next : first);
    queueFromAWorker();
    letGo(c.nextLetGoFirst ? first : next);
    queueFromAWorker();
    const std::string between = c.nextLetGoFirst ? "first" : "next";
    EXPECT_EQ(woken, (std::vector<std::string>{"next", between, "host"}));
    MainQueue::runDue();
  }

  // The host's own wake-up set after a screen's is the one called, and stays when that screen goes.
  woken.clear();
  auto screen = std::make_unique<QuelloraScreen>(view());
  screen->setWakeUp(wakingAs("screen"));
  MainQueue::setWakeUp(wakingAs("host again"));
  queueFromAWorker();
  screen.reset();
  queueFromAWorker();
  EXPECT_EQ(woken, (std::vector<std::string>{"host again", "host again"}));
  MainQueue::setWakeUp({});
  MainQueue::runDue();
}

// A call of a screen's wake-up still under way when the screen lets it go runs to its
// end, but work queued after that wakes the wake-up in force again, not the one let go
// that the call under way still holds.
TEST_F(QuelloraScreenTest, WorkQueuedAfterAScreenLetsGoWakesTheHostWhileACallOfItsWakeUpIsUnderWay) {
  for (const bool dropped : {false, true}) {
    SCOPED_TRACE(dropped ? "dropped" : "set none");
    std::atomic<int> hostCalls = 0, screenCalls = 0;
    MainQueue::setWakeUp([&hostCalls] { ++hostCalls; });
    std::promise<void> entered, release;
    std::shared_future<void> released = release.get_future().share();
    auto screen = std::make_unique<QuelloraScreen>(view());
    screen->setWakeUp([&screenCalls, &entered, released] {
      if (screenCalls++ == 0) {
        entered.set_value();
        released.wait();
      }
    });
    std::thread underWay([] { platform::Services::current().mainQueue()->async([] {}); });
    if (entered.get_future().wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << "the screen's wake-up was not called";
      underWay.join();
      MainQueue::setWakeUp({});
      continue;
    }
    if (dropped) {
      screen.reset();
    } else {
      screen->setWakeUp({});
    }
    queueFromAWorker();
    release.set_value();
    underWay.join();
    EXPECT_EQ(screenCalls, 1) << "the screen's wake-up was called for work queued after it was let go";
    EXPECT_EQ(hostCalls, 1) << "the host was not woken for work queued after the screen let go";
    MainQueue::setWakeUp({});
    MainQueue::runDue();
  }
}

// Several of the kit's threads queue work while screens that set wake-ups come and go:
// while a screen is shown they wake it, once it withdraws its wake-up or is dropped
// (with the threads still queuing) they wake the host, every item wakes one of them,
// and once the screens are gone the host's alone is called.
TEST_F(QuelloraScreenTest, WakeUpsCalledFromSeveralThreadsWhileScreensComeAndGo) {
  auto hostWakes = std::make_shared<std::atomic<int>>(0);
  auto screenWakes = std::make_shared<std::atomic<int>>(0);
  MainQueue::setWakeUp([hostWakes] { ++*hostWakes; });
  constexpr int kThreads = 4;
  int queuedInAll = 0;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    auto screen = std::make_unique<QuelloraScreen>(view());
    screen->setWakeUp([screenWakes] { ++*screenWakes; });
    screen->setWakeUp([screenWakes] { ++*screenWakes; });  // the screen's first one is let go at once
    const int screenBefore = *screenWakes;
    std::atomic<bool> stop = false;
    std::atomic<int> queued = 0;
    std::vector<std::thread> workers;
    for (int i = 0; i < kThreads; ++i) {
      workers.emplace_back([&stop, &queued] {
        while (!stop) {
          platform::Services::current().mainQueue()->async([] {});
          ++queued;
          std::this_thread::yield();
        }
      });
    }
    // Each thread has at most one item under way: an item more than that is queued wholly
    // after the counted point.
    const auto awaitItemsAfter = [&queued](int counted) {
      while (queued < counted + kThreads + 1) std::this_thread::yield();
    };
    awaitItemsAfter(0);
    EXPECT_GT(*screenWakes, screenBefore) << "the shown screen was not woken";
    if (round % 2 == 0) {
      screen->setWakeUp({});
    } else {
      screen.reset();
    }
    const int hostBefore = *hostWakes;
    awaitItemsAfter(queued);
    EXPECT_GT(*hostWakes, hostBefore) << "the host was not woken once the screen let its wake-up go";
    stop = true;
    for (std::thread& worker : workers) worker.join();
    queuedInAll += queued;
    screen.reset();
    MainQueue::runDue();
  }
  EXPECT_GE(*hostWakes + *screenWakes, queuedInAll);
  const int hostBefore = *hostWakes, screensBefore = *screenWakes;
  queueFromAWorker();
  EXPECT_EQ(*hostWakes, hostBefore + 1);
  EXPECT_EQ(*screenWakes, screensBefore);
  MainQueue::setWakeUp({});
  MainQueue::runDue();
}

// A host without a face-tracking source is told so in one error line, and the
// user gets the face scan's retry screen when its timer runs out.
TEST_F(QuelloraScreenTest, WithoutAFaceSourceTheFaceScanSaysSoAndTakesItsRetryPath) {
  LogManager::resetForTesting();
  platform::Services::current().setFaceTracking(std::make_shared<platform::ar::UnsupportedFaceTrackingSession>());
  QuelloraScreen screen(view());
  ASSERT_TRUE(screen.tap("Get Started"));
  screen.runDue();
  ASSERT_TRUE(screen.tap("Next"));
  screen.runDue();
  EXPECT_TRUE(contains(screen.texts(), "Face Scan"));
  std::vector<std::string> errors;
  for (const auto& entry : LogManager::shared().logs()) {
    if (entry.type == LogType::error) errors.push_back(entry.message);
  }
  EXPECT_EQ(errors, std::vector<std::string>{"Face tracking is not available (no face-tracking source): the face scan "
                                             "cannot capture and shows its retry screen after 30 s"});
  for (int second = 0; second < 30; ++second) {
    services.clock().advance(std::chrono::seconds(1));
    screen.runDue();
  }
  EXPECT_TRUE(contains(screen.texts(), "We couldn't finish the scan"));
}

// A missing folder, an empty one or the prefix above share/quellora.
TEST_F(QuelloraScreenTest, WithoutTheKitResourcesTheScreenIsRefusedNotShownInRawKeys) {
  testing::TemporaryFolder folder;
  std::filesystem::create_directories(folder.path() / "empty");
  const std::string notTheBundle = " is not the kit's resource bundle (it has no Info.json naming com.quellora.sdk)";
  struct Case {
    std::filesystem::path resources;
    std::string fault;
  };
  for (const Case& c : {Case{folder.path() / "quellora", " is missing"}, Case{folder.path() / "empty", notTheBundle},
                        Case{folder.path(), notTheBundle}}) {
    SCOPED_TRACE(c.resources);
    const testing::ScopedEnvironment resources("QUELLORA_RESOURCES", c.resources.c_str());
    platform::Services::current().setKitBundle(nullptr);
    try {
      QuelloraScreen screen(view());
      screen.runDue();
      std::string shown;
      for (const std::string& text : screen.texts()) shown += " [" + text + "]";
      ADD_FAILURE() << "shown without the kit's resources:" << shown;
    } catch (const Error& error) {
      EXPECT_EQ(std::string(error.what()), "QuelloraScreen: the kit's resource folder " + c.resources.string() +
                                               c.fault +
                                               ", so its texts and images cannot be shown (QUELLORA_RESOURCES names "
                                               "this folder: set it to the kit's share/quellora, or unset it to use "
                                               "the installed one)");
    }
  }
}

TEST_F(QuelloraScreenTest, APNGIsWrittenOrFailsWithAKitError) {
  QuelloraScreen screen(view());
  testing::TemporaryFolder folder;
  const auto written = folder.path() / "intro.png";
  screen.writePNG(written, 1);
  std::ifstream in(written, std::ios::binary);
  std::vector<unsigned char> head(24);
  in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  ASSERT_TRUE(in);
  EXPECT_EQ(std::vector<unsigned char>(head.begin(), head.begin() + 8),
            (std::vector<unsigned char>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}));
  auto bigEndian = [&](size_t at) { return head[at] << 24 | head[at + 1] << 16 | head[at + 2] << 8 | head[at + 3]; };
  EXPECT_EQ(bigEndian(16), 393);
  EXPECT_EQ(bigEndian(20), 852);

  const auto unwritable = folder.path() / "no such folder" / "intro.png";
  try {
    screen.writePNG(unwritable);
    ADD_FAILURE() << "no error for " << unwritable;
  } catch (const Error& error) {
    EXPECT_NE(std::string(error.what()).find(unwritable.string()), std::string::npos) << error.what();
  }
  EXPECT_FALSE(std::filesystem::exists(unwritable));
}

// writePNG is frame() written out: the frame it writes is the one drawn, so an idle
// screen has nothing due after it, and frame() gives that frame again.
TEST_F(QuelloraScreenTest, AFrameWrittenAsPNGCountsAsTheFrameDrawn) {
  QuelloraScreen screen(view());
  screen.runDue();
  testing::TemporaryFolder folder;
  const auto written = folder.path() / "intro.png";
  screen.writePNG(written, 1);
  EXPECT_FALSE(screen.changed());
  EXPECT_EQ(screen.nextDue(), std::chrono::system_clock::time_point::max());

  const QuelloraScreen::Frame frame = screen.frame(1);
  const auto picture = platform::imaging::ImageCodec::readFile(written, platform::imaging::ImageCodec::cameraFrameBudget);
  ASSERT_TRUE(picture);
  cv::Mat rgba;
  cv::cvtColor(platform::imaging::matOf(*picture->bitmap()), rgba, cv::COLOR_BGRA2RGBA);
  ASSERT_EQ(rgba.cols, frame.width);
  ASSERT_EQ(rgba.rows, frame.height);
  EXPECT_TRUE(std::equal(frame.pixels.begin(), frame.pixels.end(), rgba.data));
}

// A picture file the camera sources read, drawn into `folder`.
std::filesystem::path pictureFile(const testing::TemporaryFolder& folder, const std::string& name, const cv::Mat& picture) {
  const std::filesystem::path file = folder.path() / name;
  EXPECT_TRUE(testing::fixtures::PictureFiles::writePNG(file, picture));
  return file;
}

// How a stretch of the loop went: every turn that drew nothing should follow a wake-up.
struct LoopFigures {
  int turns, draws, wakes;
  std::string text() const {
    return std::to_string(turns) + " turns, " + std::to_string(draws) + " draws, " + std::to_string(wakes) + " wake-ups";
  }
};
LoopFigures runAndCount(HostLoop& loop, std::chrono::milliseconds duration) {
  const LoopFigures before{loop.turns(), loop.draws(), loop.wakes()};
  loop.run(duration);
  return {loop.turns() - before.turns, loop.draws() - before.draws, loop.wakes() - before.wakes};
}

// From the introduction through the face intro to the face scan, the loop running between.
void toTheFaceScan(QuelloraScreen& screen, HostLoop& loop) {
  loop.turn();
  ASSERT_TRUE(screen.tap("Get Started"));
  loop.run(std::chrono::seconds(1));
  ASSERT_TRUE(screen.tap("Next"));
}

// With camera access denied the face scan's script plays on with nothing to hand
// over: the loop turns to draw or when woken, not at each step of the script, on
// the Face Scan and on the retry page that replaces it after 30 s.
TEST_F(QuelloraScreenTest, OnTheFaceScanWithoutCameraAccessTheLoopTurnsOnlyToDrawOrWhenWoken) {
  const testing::TemporaryFolder folder;
  const testing::ScopedEnvironment face(
      "QUELLORA_FACE_IMAGE", pictureFile(folder, "face.png", testing::fixtures::FaceDrawing::draw({480, 640})).c_str());
  const testing::ScopedEnvironment access("QUELLORA_CAMERA_ACCESS", "denied");
  QuelloraScreen screen(view());
  HostLoop loop(screen, services.clock());
  ASSERT_NO_FATAL_FAILURE(toTheFaceScan(screen, loop));
  const LoopFigures scan = runAndCount(loop, std::chrono::seconds(3));
  ASSERT_TRUE(contains(screen.texts(), "Face Scan"));
  EXPECT_LE(scan.turns - scan.draws, scan.wakes + 1) << scan.text();
  const LoopFigures retry = runAndCount(loop, std::chrono::seconds(30));
  ASSERT_TRUE(contains(screen.texts(), "We couldn't finish the scan"));
  EXPECT_LE(retry.turns - retry.draws, retry.wakes + 1) << retry.text();
  std::cout << "face scan without camera access: " << scan.text() << "; then to the retry page: " << retry.text() << "\n";
}

// The passport camera page over a picture source, its frames delivered on the
// camera's thread and analysed on the kit's workers: the loop turns to draw or when
// woken by an analysis handing its result over, not at each frame of the camera.
TEST_F(QuelloraScreenTest, OnThePassportCameraPageTheLoopTurnsOnlyToDrawOrWhenWoken) {
  const testing::TemporaryFolder folder;
  const testing::ScopedEnvironment face(
      "QUELLORA_FACE_IMAGE", pictureFile(folder, "face.png", testing::fixtures::FaceDrawing::draw({480, 640})).c_str());
  const testing::fixtures::Frame page =
      testing::fixtures::Frames::compose(testing::fixtures::Documents::passportPage({}), {});
  const testing::ScopedEnvironment source("QUELLORA_CAMERA_SOURCE", pictureFile(folder, "page.png", page.image).c_str());
  auto& current = platform::Services::current();
  platform::camera::CameraEnvironment environment{current.clock(), current.mainQueue(), current.globalQueue(),
                                                  current.notificationCenter(), current.cameraAuthorization(),
                                                  platform::camera::UsageMode::lenient, true};
  const char* resources = std::getenv("QUELLORA_RESOURCES");
  ASSERT_NE(resources, nullptr);
  current.setCamera(platform::camera::CameraSystem::fromEnvironment(
      environment, std::filesystem::path(resources) / "camera-catalogue.json"));

  QuelloraScreen screen(view());
  HostLoop loop(screen, services.clock());
  ASSERT_NO_FATAL_FAILURE(toTheFaceScan(screen, loop));
  loop.run(std::chrono::seconds(40));
  ASSERT_TRUE(screen.tap("Passport")) << ::testing::PrintToString(screen.texts());
  loop.run(std::chrono::seconds(1));
  ASSERT_TRUE(screen.tap("Scan passport")) << ::testing::PrintToString(screen.texts());
  loop.run(std::chrono::seconds(1));
  ASSERT_TRUE(contains(screen.texts(), "Scan your passport")) << ::testing::PrintToString(screen.texts());
  HostLoop paced(screen, services.clock(), true);
  const LoopFigures camera = runAndCount(paced, std::chrono::seconds(6));
  EXPECT_LE(camera.turns - camera.draws, camera.wakes + 1) << camera.text();
  std::cout << "passport camera page: " << camera.text() << "\n";
}

}  // namespace
}  // namespace Quellora::test
