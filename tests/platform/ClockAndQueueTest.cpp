/*
 * Tests the manual and system clocks, the dispatch queues, Task and Published. ManualClock runs
 * due timers in time order during advance, including timers that those timers schedule. The system
 * clock and the queues must survive losing their last reference from inside their own work. The
 * main queue waits on the test services' clock, serial queues keep their order and sync rethrows
 * errors. Task reports both cancellation and errors through wait, and Published stops notifying
 * once a subscription is dropped.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <vector>

#include "platform/Task.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/ManualClock.h"
#include "quellora/platform/foundation/Published.h"
#include "platform/foundation/SystemClock.h"
#include "testing/support/TestServices.h"

using namespace std::chrono_literals;
using namespace Quellora::platform;

TEST(ManualClock, RunsDueTimersInDueOrderAndLeavesLaterOnes) {
  ManualClock clock;
  const auto start = clock.now();
  std::vector<std::pair<int, TimePoint>> ran;
  clock.scheduleAfter(3s, [&] { ran.push_back({3, clock.now()}); });
  clock.scheduleAfter(1s, [&] { ran.push_back({1, clock.now()}); });
  clock.scheduleAfter(1s, [&] { ran.push_back({2, clock.now()}); });  // same time: scheduling order
  clock.scheduleAfter(10s, [&] { ran.push_back({10, clock.now()}); });

  // Advancing 5s runs the timers due at 1s, 1s and 3s, each seeing now() at its own due time, and
  // leaves the 10s timer pending.
  clock.advance(5s);

  ASSERT_EQ(ran.size(), 3u);
  EXPECT_EQ(ran[0], std::make_pair(1, start + 1s));
  EXPECT_EQ(ran[1], std::make_pair(2, start + 1s));
  EXPECT_EQ(ran[2], std::make_pair(3, start + 3s));
  EXPECT_EQ(clock.now(), start + 5s);
  EXPECT_EQ(clock.pendingTimers(), 1u);
}

TEST(ManualClock, TimersScheduledByTimersRunWithinTheSameAdvance) {
  ManualClock clock;
  int fired = 0;
  clock.scheduleAfter(1s, [&] {
    ++fired;
    // Scheduled at 1s, this timer is due at 2s and runs within the same advance; the 5s timer is
    // due at 6s and runs only on the second advance (2s + 4s).
    clock.scheduleAfter(1s, [&] { ++fired; });
    clock.scheduleAfter(5s, [&] { ++fired; });
  });
  clock.advance(2s);
  EXPECT_EQ(fired, 2);
  clock.advance(4s);
  EXPECT_EQ(fired, 3);
}

TEST(ManualClock, CancelledTimerNeverRuns) {
  ManualClock clock;
  bool fired = false;
  auto id = clock.scheduleAfter(1s, [&] { fired = true; });
  EXPECT_TRUE(clock.cancel(id));
  // A second cancel of the same id returns false.
  EXPECT_FALSE(clock.cancel(id));
  clock.advance(2s);
  EXPECT_FALSE(fired);
}

// Work may hold the last reference to what runs it (a session owning the clock it ticks
// on, a capture owning its queue). Letting go there must neither join the running thread
// from itself nor leave that thread on freed state.
struct LastReference {
  std::shared_ptr<void> owner;
  std::promise<void> released;
  // Dropping owner here may destroy the clock or queue on its own thread; the promise is set
  // afterwards, so the test learns that the destructor finished.
  ~LastReference() {
    owner.reset();
    released.set_value();
  }
};

template <typename Owner>
bool releasedFromInside(std::shared_ptr<Owner> owner, void (*run)(Owner&, std::function<void()>)) {
  auto reference = std::make_shared<LastReference>();
  auto released = reference->released.get_future();
  std::promise<void> dropped;
  // Keeps a plain reference for scheduling, because the shared pointer moves into the
  // LastReference.
  Owner& raw = *owner;
  reference->owner = std::move(owner);
  // The work waits until the test has let go, so its own reference is the last one.
  run(raw, [reference, gate = dropped.get_future().share()] { gate.wait(); });
  reference.reset();
  // Opens the gate only after the test's reference is gone, so the work's copy is the one that
  // releases the owner.
  dropped.set_value();
  return released.wait_for(20s) == std::future_status::ready;
}

TEST(SystemClock, MayBeLetGoFromItsOwnTimerAction) {
  EXPECT_TRUE(releasedFromInside<SystemClock>(
      std::make_shared<SystemClock>(), [](SystemClock& clock, std::function<void()> action) {
        // Scheduled at now(), so the action is due at once.
        clock.schedule(clock.now(), std::move(action));
      }));
}

TEST(DispatchQueue, SerialAndConcurrentQueuesMayBeLetGoFromTheirOwnWork) {
  const auto clock = std::make_shared<ManualClock>();
  const auto run = [](DispatchQueue& queue, std::function<void()> work) { queue.async(std::move(work)); };
  // Twenty rounds give races between threads more chances to show.
  for (int round = 0; round < 20; ++round) {
    EXPECT_TRUE(releasedFromInside<DispatchQueue>(SerialQueue::create("serial", clock), run));
    EXPECT_TRUE(releasedFromInside<DispatchQueue>(ConcurrentQueue::create("pool", clock, 3), run));
  }
}

TEST(DispatchQueue, AsyncAfterOnTheMainQueueWaitsForTheClock) {
  Quellora::testing::TestServices services;
  auto main = Services::current().mainQueue();
  std::vector<int> order;
  main->asyncAfter(2s, [&] { order.push_back(2); });
  // Queued after the delayed work but runs first, because the delay has not passed yet.
  main->async([&] { order.push_back(1); });

  // Draining runs only work that is due; the 2s item still waits for the clock.
  services.drainMainQueue();
  EXPECT_EQ(order, (std::vector<int>{1}));
  services.advance(1999ms);
  EXPECT_EQ(order, (std::vector<int>{1}));
  // The last millisecond makes the item due, and advance runs it.
  services.advance(1ms);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(DispatchQueue, DelayedWorkIsDroppedWhenItsQueueIsGone) {
  auto clock = std::make_shared<ManualClock>();
  bool ran = false;
  {
    // The queue is destroyed at the end of this block while its timer is still pending on the
    // clock.
    auto queue = RunLoopQueue::create("short-lived", clock);
    queue->asyncAfter(1s, [&] { ran = true; });
  }
  // The timer comes due after its queue is gone and must not run the work.
  clock->advance(2s);
  EXPECT_FALSE(ran);
}

TEST(DispatchQueue, SerialQueueRunsInOrderAndSyncWaits) {
  auto clock = std::make_shared<ManualClock>();
  auto queue = SerialQueue::create("serial", clock);
  std::vector<int> order;
  for (int i = 0; i < 100; ++i) queue->async([&order, i] { order.push_back(i); });
  bool onQueue = false;
  // sync returns only after its block has run, behind all 100 earlier items, so the order is
  // complete when it is checked.
  queue->sync([&] { onQueue = queue->isCurrent(); });
  EXPECT_TRUE(onQueue);
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
  EXPECT_FALSE(queue->isCurrent());
}

TEST(DispatchQueue, SyncPassesOnTheWorkError) {
  auto queue = SerialQueue::create("serial", std::make_shared<ManualClock>());
  // The exception thrown in the work reaches the caller of sync.
  EXPECT_THROW(queue->sync([] { throw std::runtime_error("boom"); }), std::runtime_error);
}

TEST(DispatchQueue, RunUntilStopsWhenDone) {
  auto clock = std::make_shared<ManualClock>();
  auto main = RunLoopQueue::create("main", clock);
  auto worker = ConcurrentQueue::create("workers", clock, 2);
  std::atomic<bool> done = false;
  // The worker hands the flag-setting work to the main queue, so runUntil has to run main's work
  // until done becomes true.
  worker->async([&] { main->async([&] { done = true; }); });
  main->runUntil([&] { return done.load(); });
  EXPECT_TRUE(done);
}

TEST(Task, WaitRethrowsAndReportsCancellation) {
  Quellora::testing::TestServices services;
  std::atomic<bool> release = false;
  std::atomic<bool> sawCancel = false;
  auto task = Task::run([&] {
    while (!release) std::this_thread::yield();
    sawCancel = Task::currentIsCancelled();
    throw std::runtime_error("failed");
  });
  task.cancel();
  release = true;
  // wait rethrows the task's error even though the task was cancelled.
  EXPECT_THROW(task.wait(), std::runtime_error);
  EXPECT_TRUE(task.isFinished());
  EXPECT_TRUE(sawCancel);
  // The test thread is not a cancelled task, even after cancelling one.
  EXPECT_FALSE(Task::currentIsCancelled());
}

TEST(Published, NotifiesSubscribersUntilTheyLetGo) {
  Published<int> value(1);
  std::vector<int> seen;
  {
    auto subscription = value.subscribe([&](const int& v) { seen.push_back(v); });
    value.set(2);
    value.modify([](int& v) { v += 10; });
  }
  value.set(3);
  // modify turns 2 into 12 through v += 10, and subscribers see 12.
  EXPECT_EQ(seen, (std::vector<int>{2, 12}));
  EXPECT_EQ(value.value(), 3);
}
