/*
 * Checks OrientationHandler's mismatch rule and its asynchronous checks, the orientation-locked
 * controllers and their wrappers, and the device-dependent navigation helpers. The fixture swaps
 * the global queue for HeldQueue. It also installs an orientation provider starting in
 * landscapeLeft, so tests choose when checks run and in what order. The tests trace one path: a
 * turn posts a notice on the main queue, the handler queues a check on the global queue, and the
 * check's result is published back on the main queue. turn drives that whole path. Each released
 * handler must stop taking part in it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "components/NavigationHelper.h"
#include "components/OrientationHandler.h"
#include "components/OrientationLockedControllers.h"
#include "platform/Services.h"
#include "platform/device/DeviceOrientationProvider.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/Ctx.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Text.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Views.h"
#include "quellora/AppConstants.h"
#include "quellora/LogManager.h"
#include "testing/support/TestServices.h"
#include "theme/ColorManager.h"

using namespace Quellora;
using namespace Quellora::platform::ui;
using platform::DeviceOrientation;

namespace {
// A global queue whose work runs only when the test says, in the order it says.
class HeldQueue final : public platform::DispatchQueue {
 public:
  // The clock is passed to the base queue; this subclass never uses it.
  explicit HeldQueue(std::shared_ptr<platform::Clock> clock) : DispatchQueue("held", std::move(clock)) {}
  // Only stores the work; nothing runs until run or runAll is called.
  void async(Work work) override {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(work));
  }
  // Reports that no caller is ever on this queue.
  bool isCurrent() const override { return false; }
  size_t size() const {
    std::lock_guard lock(mutex_);
    return items_.size();
  }
  // Runs the item at `index` of those waiting.
  void run(size_t index) {
    // The work is moved out under the lock and run after unlocking. Work that queues more work
    // here does not block on this non-recursive mutex.
    Work work;
    {
      std::lock_guard lock(mutex_);
      // at throws for an index past the end, rather than running something arbitrary.
      work = std::move(items_.at(index));
      items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    }
    work();
  }
  // size is re-read on each pass, so work queued while running also runs, in arrival order.
  void runAll() {
    while (size() > 0) run(0);
  }

 private:
  // Mutable so that the const size can lock it.
  mutable std::mutex mutex_;
  std::deque<Work> items_;
};

class OrientationTest : public ::testing::Test {
 protected:
  // Installs the held queue and the scripted orientation provider on the current services, so
  // handlers created later use both.
  void SetUp() override {
    ColorManager::resetForTesting();
    auto& current = platform::Services::current();
    current.setGlobalQueue(held);
    current.setDeviceOrientation(orientation);
  }
  // Clears scenes a test connected, so later tests start with none.
  void TearDown() override { setConnectedScenes({}); }

  // Turns the device and lets the notice, the checks and their results run.
  void turn(DeviceOrientation to) {
    orientation->setOrientation(to);
    // The first drain delivers the notice and queues the check, runAll runs the checks, and the
    // second drain delivers their results.
    services.drainMainQueue();
    held->runAll();
    services.drainMainQueue();
  }
  void useIdiom(platform::UserInterfaceIdiom idiom) {
    // Copies the standard test device and changes only its idiom.
    auto device = Quellora::testing::TestServices::testDevice();
    device.userInterfaceIdiom = idiom;
    services.setDevice(device);
  }

  Quellora::testing::TestServices services;
  // Declared after services, so both members are built once the test services exist.
  std::shared_ptr<HeldQueue> held = std::make_shared<HeldQueue>(platform::Services::current().clock());
  // The device starts in landscape. A handler wanting portrait would see a mismatch, had it
  // checked at creation.
  std::shared_ptr<platform::DeviceOrientationProvider> orientation = std::make_shared<platform::DeviceOrientationProvider>(
      platform::Services::current().notificationCenter(), platform::Services::current().mainQueue(),
      DeviceOrientation::landscapeLeft);
};

// A screen that shows only its text, so tests can tell which controller is on top.
struct Named {
  std::string text;
  View body(Ctx&) const { return Text::verbatim(text); }
};
}  // namespace

TEST_F(OrientationTest, MismatchRuleForEveryPair) {
  using O = DeviceOrientation;
  struct Case {
    O desired;
    O current;
    bool mismatch;
  };
  // The cases show the rule. Portrait and upside-down count as one family, as do the two
  // landscapes. A face-up device never mismatches. Face-down or unknown current orientations
  // always mismatch. A desired face-up or unknown never mismatches.
  const Case cases[] = {
      {O::portrait, O::landscapeLeft, true},      {O::portrait, O::portrait, false},
      {O::portrait, O::portraitUpsideDown, false}, {O::landscapeRight, O::landscapeLeft, false},
      {O::landscapeLeft, O::portrait, true},      {O::portrait, O::faceUp, false},
      {O::landscapeLeft, O::faceUp, false},       {O::portrait, O::faceDown, true},
      {O::landscapeLeft, O::faceDown, true},      {O::portrait, O::unknown, true},
      {O::faceUp, O::landscapeLeft, false},       {O::unknown, O::portrait, false},
  };
  for (const auto& c : cases) {
    // Casting to int only labels a failure.
    EXPECT_EQ(OrientationHandler::isMismatch(c.desired, c.current), c.mismatch)
        << static_cast<int>(c.desired) << " / " << static_cast<int>(c.current);
  }
}

TEST_F(OrientationTest, ChecksFollowTheNoticesOffTheMainQueue) {
  OrientationHandler handler(DeviceOrientation::portrait);
  services.drainMainQueue();
  EXPECT_FALSE(handler.showAlert.value()) << "no check at creation, though the device lies in landscape";
  EXPECT_EQ(held->size(), 0u);

  // The notice is handled on the main queue, which queues exactly one check.
  orientation->setOrientation(DeviceOrientation::landscapeRight);
  services.drainMainQueue();
  EXPECT_EQ(held->size(), 1u) << "the check waits on the global queue";
  EXPECT_FALSE(handler.showAlert.value());
  held->runAll();
  EXPECT_FALSE(handler.showAlert.value()) << "published on the main queue, not from the worker";
  services.drainMainQueue();
  EXPECT_TRUE(handler.showAlert.value());

  turn(DeviceOrientation::portrait);
  EXPECT_FALSE(handler.showAlert.value());
  turn(DeviceOrientation::faceDown);
  EXPECT_TRUE(handler.showAlert.value());
  turn(DeviceOrientation::faceUp);
  EXPECT_FALSE(handler.showAlert.value());

  // Changing the desired orientation is followed by a turn, which triggers the check that uses it.
  handler.setDesiredOrientation(DeviceOrientation::landscapeRight);
  turn(DeviceOrientation::landscapeLeft);
  EXPECT_FALSE(handler.showAlert.value()) << "same family";
  turn(DeviceOrientation::portraitUpsideDown);
  EXPECT_TRUE(handler.showAlert.value());
}

TEST_F(OrientationTest, EveryResultIsPublishedEvenWhenUnchanged) {
  OrientationHandler handler(DeviceOrientation::portrait);
  int published = 0;
  // Counts every publication, not only changes of value.
  auto subscription = handler.showAlert.subscribe([&](const bool&) { ++published; });
  turn(DeviceOrientation::landscapeRight);
  turn(DeviceOrientation::landscapeLeft);
  // Both turns give true, and both are still published.
  EXPECT_EQ(published, 2);
  EXPECT_TRUE(handler.showAlert.value());
}

TEST_F(OrientationTest, AResultFinishingAfterALaterOneIsDropped) {
  // The first check saw the device still in portrait; the second saw landscape.
  // The second finishes first; the first's stale answer must not overwrite it.
  std::deque<DeviceOrientation> seen{DeviceOrientation::landscapeLeft, DeviceOrientation::portrait};
  // The injected reader pops the next orientation each time a check runs. The check run first
  // therefore sees landscapeLeft, whatever order the checks were queued in.
  OrientationHandler handler(DeviceOrientation::portrait, [&] {
    const auto next = seen.front();
    seen.pop_front();
    return next;
  });
  orientation->setOrientation(DeviceOrientation::portrait);
  orientation->setOrientation(DeviceOrientation::landscapeLeft);
  services.drainMainQueue();
  ASSERT_EQ(held->size(), 2u);
  // Runs the later check first. It reads landscapeLeft and publishes true.
  held->run(1);  // the second check
  services.drainMainQueue();
  EXPECT_TRUE(handler.showAlert.value());
  // The earlier check now reads portrait. Its result finds a newer one already published, and the
  // value stays true.
  held->run(0);  // the first, late
  services.drainMainQueue();
  EXPECT_TRUE(handler.showAlert.value()) << "the stale portrait result was published over the newer one";

  // In order, both are published and the last one stands.
  seen = {DeviceOrientation::landscapeLeft, DeviceOrientation::portrait};
  orientation->setOrientation(DeviceOrientation::portrait);
  orientation->setOrientation(DeviceOrientation::landscapeRight);
  services.drainMainQueue();
  // Run in queue order, the checks read landscapeLeft, then portrait. Both publish, leaving false.
  held->runAll();
  services.drainMainQueue();
  EXPECT_FALSE(handler.showAlert.value());
}

TEST_F(OrientationTest, AReleasedHandlerIgnoresNoticesAndPendingChecks) {
  auto handler = std::make_unique<OrientationHandler>(DeviceOrientation::portrait);
  orientation->setOrientation(DeviceOrientation::landscapeRight);
  services.drainMainQueue();
  ASSERT_EQ(held->size(), 1u);
  // Released while its check is still waiting on the held queue.
  handler.reset();
  held->runAll();
  services.drainMainQueue();  // the pending result finds no handler
  orientation->setOrientation(DeviceOrientation::portrait);
  services.drainMainQueue();
  // The notice after release queues no check.
  EXPECT_EQ(held->size(), 0u) << "no check after release";
}

// Observers are called with no lock of the handler's held: one that waits for a
// release made on another thread (a queue it syncs with, a thread it joins) goes on,
// and the value being published outlives the handler.
TEST_F(OrientationTest, AnObserverCanWaitForAReleaseOnAnotherThread) {
  auto handler = std::make_unique<OrientationHandler>(DeviceOrientation::portrait);
  std::future_status release = std::future_status::deferred;
  std::future<void> releasing;
  int published = 0;
  auto observer = handler->showAlert.subscribe([&](const bool&) {
    ++published;
    // Releasing from inside the observer on a second thread and waiting for it returns only if the
    // handler holds no lock while calling observers.
    releasing = std::async(std::launch::async, [&] { handler.reset(); });
    release = releasing.wait_for(std::chrono::seconds(10));  // a bound for the fault, never reached otherwise
  });
  turn(DeviceOrientation::landscapeRight);
  // get also rethrows anything the release threw.
  releasing.get();
  EXPECT_EQ(release, std::future_status::ready) << "the release waited for the observer";
  EXPECT_EQ(published, 1);
  orientation->setOrientation(DeviceOrientation::portrait);
  services.drainMainQueue();
  EXPECT_EQ(held->size(), 0u) << "no check after release";
}

TEST_F(OrientationTest, LockedControllersDeclareTheirFamilies) {
  LandscapeViewController landscape;
  PortraitViewController portrait;
  // The exact masks each controller reports are pinned.
  EXPECT_EQ(landscape.supportedInterfaceOrientations(), 24u);
  EXPECT_EQ(portrait.supportedInterfaceOrientations(), 2u);
  EXPECT_TRUE(landscape.shouldAutorotate());
  EXPECT_TRUE(portrait.shouldAutorotate());
  // The handler is created only when the view loads.
  EXPECT_FALSE(landscape.orientationHandler);
  landscape.loadViewIfNeeded();
  portrait.loadViewIfNeeded();
  ASSERT_TRUE(landscape.orientationHandler);
  ASSERT_TRUE(portrait.orientationHandler);
  EXPECT_EQ(landscape.orientationHandler->desiredOrientation(), DeviceOrientation::landscapeLeft);
  EXPECT_EQ(portrait.orientationHandler->desiredOrientation(), DeviceOrientation::portrait);
  // The background colour is optional; the transparent check needs it present.
  ASSERT_TRUE(landscape.backgroundColor());
  EXPECT_EQ(landscape.backgroundColor()->a, 0) << "transparent root view";
}

TEST_F(OrientationTest, WrappersRequestTheirOrientationsOnEveryUpdate) {
  // Debug level, with a cleared log, so both refusals are logged and nothing else is in the log.
  AppConstants::setLogLevel(LogLevel::debug);
  LogManager::resetForTesting();
  auto scene = std::make_shared<WindowScene>();
  setConnectedScenes({scene});
  std::optional<StateHandle<int>> counter;
  // The count lives in view state, so changing it forces an update of the whole stack, wrappers
  // included.
  struct Parent {
    std::optional<StateHandle<int>>* counter;
    View body(Ctx& ctx) const {
      auto count = ctx.state<int>("count", 0);
      *counter = count;
      return VStack({Text::verbatim(std::to_string(count.get())), View(LandscapeViewControllerRepresentable{}),
                     View(PortraitViewControllerRepresentable{})});
    }
  };
  ScreenHost host(View(Parent{&counter}), {.size = Size{393, 852}});
  // Each wrapper asks once per update, landscape first, as ordered in the stack.
  EXPECT_EQ(scene->requests(), (std::vector<unsigned>{24, 2}));
  counter->set(1);
  host.runUntilIdle();
  EXPECT_EQ(scene->requests(), (std::vector<unsigned>{24, 2, 24, 2})) << "asked again though nothing changed";

  scene->setRefusal("The requested orientation is not supported");
  counter->set(2);
  host.runUntilIdle();
  // The log is read only after the main queue drains, so every pending entry is present.
  services.drainMainQueue();
  std::vector<std::pair<std::string, std::string>> lines;
  for (const auto& entry : LogManager::shared().logs()) lines.emplace_back(entry.source, entry.message);
  EXPECT_EQ(lines, (std::vector<std::pair<std::string, std::string>>{
                       {"LandscapeViewController", "Failed to update geometry: The requested orientation is not supported"},
                       {"PortraitViewController", "Failed to update geometry: The requested orientation is not supported"}}));

  // No window scene first: nothing is asked.
  setConnectedScenes({std::make_shared<Scene>(), scene});
  counter->set(3);
  host.runUntilIdle();
  setConnectedScenes({});
  counter->set(4);
  host.runUntilIdle();
  // Four requests before the refusal plus two refused ones make 6. The updates at 3 (first scene
  // not a window scene) and at 4 (no scenes) add none.
  EXPECT_EQ(scene->requests().size(), 6u);
  AppConstants::resetForTesting();
  LogManager::resetForTesting();
}

TEST_F(OrientationTest, SkipToNextScreenOnlyOnAPad) {
  auto source = std::make_shared<ViewController>(View(Named{"First"}));
  auto stack = NavigationController::create(source);
  auto next = std::make_shared<ViewController>(View(Named{"Next"}));
  ScreenHost host(stack, {.size = Size{393, 852}});
  EXPECT_EQ(host.find(byText("First")).count(), 1u);

  useIdiom(platform::UserInterfaceIdiom::phone);
  // On a phone the helper neither pushes nor presents.
  skipToNextScreenForIPad(*source, next);
  EXPECT_TRUE(stack->pushes().empty());
  EXPECT_FALSE(source->presentedViewController());
  useIdiom(platform::UserInterfaceIdiom::mac);
  skipToNextScreenForIPad(*source, next);
  EXPECT_TRUE(stack->pushes().empty());

  useIdiom(platform::UserInterfaceIdiom::pad);
  // On a pad it pushes onto the source's navigation stack, animated.
  skipToNextScreenForIPad(*source, next);
  ASSERT_EQ(stack->pushes().size(), 1u);
  EXPECT_EQ(stack->pushes()[0].controller, next);
  EXPECT_TRUE(stack->pushes()[0].animated);
  EXPECT_EQ(stack->topViewController(), next);
  EXPECT_EQ(next->navigationController(), stack.get());
  EXPECT_FALSE(source->presentedViewController()) << "pushed, not presented";
  host.runUntilIdle();
  EXPECT_EQ(host.find(byText("Next")).count(), 1u);
  EXPECT_EQ(host.find(byText("First")).count(), 0u);

  // Without a stack it presents full screen, animated.
  auto alone = std::make_shared<ViewController>(View(Named{"Alone"}));
  auto modal = std::make_shared<ViewController>(View(Named{"Modal"}));
  ScreenHost aloneHost(alone, {.size = Size{393, 852}});
  // With no navigation stack, the next screen is presented modally instead.
  skipToNextScreenForIPad(*alone, modal);
  EXPECT_EQ(alone->presentedViewController(), modal);
  EXPECT_EQ(modal->modalPresentationStyle, ModalPresentationStyle::fullScreen);
  EXPECT_TRUE(alone->lastPresentAnimated());
  aloneHost.runUntilIdle();
  EXPECT_EQ(aloneHost.find(byText("Modal")).count(), 1u);

  // Asked to navigate on any device, a phone navigates too.
  useIdiom(platform::UserInterfaceIdiom::phone);
  auto third = std::make_shared<ViewController>(View(Named{"Third"}));
  // Passing false lets the phone navigate too. The push lands on next's stack, the one it was
  // pushed onto above.
  NavigationHelper::handleDeviceSpecificNavigation(*next, third, false);
  EXPECT_EQ(stack->topViewController(), third);
}

TEST_F(OrientationTest, HideOnIPadKeepsTheLayoutSpace) {
  // Builds a fresh tree for each host, because the idiom is read when each host is made.
  auto screen = [] {
    return VStack({Text::verbatim("Above"), hideOnIPad(View(Text::verbatim("Hidden"))), Text::verbatim("Below")});
  };
  useIdiom(platform::UserInterfaceIdiom::phone);
  ScreenHost phone(screen(), {.size = Size{393, 852}});
  useIdiom(platform::UserInterfaceIdiom::pad);
  ScreenHost pad(screen(), {.size = Size{393, 852}});
  const NodeRef shown = phone.find(byText("Hidden")).one();
  const NodeRef hidden = pad.find(byText("Hidden")).one();
  EXPECT_EQ(shown.effectiveOpacity(), 1);
  EXPECT_EQ(hidden.effectiveOpacity(), 0);
  // The hidden view keeps its frame and opacity alone hides it, so the row below sits at the same
  // place on both devices.
  EXPECT_EQ(hidden.frame(), shown.frame());
  EXPECT_EQ(pad.find(byText("Below")).one().frame(), phone.find(byText("Below")).one().frame());
}
