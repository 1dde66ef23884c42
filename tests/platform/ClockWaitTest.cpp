/*
 * Tests waitOnClock against a manual clock. The wait ends with true once the clock has moved its
 * whole delay, and with false when a stop is requested, which also cancels its timer. Each wait
 * runs on its own thread, and the test waits until that thread's timer is armed before moving the
 * clock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stop_token>
#include <thread>

#include "platform/foundation/ClockWait.h"
#include "platform/foundation/ManualClock.h"

namespace Quellora::platform {
namespace {

using namespace std::chrono_literals;

// The waiting thread arms its timer soon after it starts; false if it never does.
bool timerArmed(const ManualClock& clock) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  // Polls until the waiting thread has scheduled its timer, because a clock moved before then
  // would not end the wait.
  while (clock.pendingTimers() == 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(ClockWaitTest, AWaitEndsWhenTheClockHasMovedTheWholeDelay) {
  ManualClock clock;
  auto waited = std::async(std::launch::async, [&] { return waitOnClock(clock, 3s); });
  ASSERT_TRUE(timerArmed(clock));
  // 2999ms of a 3s delay is not enough, so the wait is still running 20ms later.
  clock.advance(2999ms);
  EXPECT_EQ(waited.wait_for(20ms), std::future_status::timeout);
  clock.advance(1ms);
  ASSERT_EQ(waited.wait_for(20s), std::future_status::ready);
  EXPECT_TRUE(waited.get());
}

TEST(ClockWaitTest, AStopEndsTheWaitAndCancelsItsTimer) {
  ManualClock clock;
  std::stop_source stop;
  auto waited = std::async(std::launch::async, [&] { return waitOnClock(clock, 3s, stop.get_token()); });
  ASSERT_TRUE(timerArmed(clock));
  stop.request_stop();
  ASSERT_EQ(waited.wait_for(20s), std::future_status::ready);
  EXPECT_FALSE(waited.get());
  // The stop leaves no timer pending on the clock.
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

}  // namespace
}  // namespace Quellora::platform
