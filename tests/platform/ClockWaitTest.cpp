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

void waitForTimer(const ManualClock& clock) {
  while (clock.pendingTimers() == 0) std::this_thread::sleep_for(1ms);
}

TEST(ClockWaitTest, AWaitEndsWhenTheClockHasMovedTheWholeDelay) {
  ManualClock clock;
  auto waited = std::async(std::launch::async, [&] { return waitOnClock(clock, 3s); });
  waitForTimer(clock);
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
  waitForTimer(clock);
  stop.request_stop();
  ASSERT_EQ(waited.wait_for(20s), std::future_status::ready);
  EXPECT_FALSE(waited.get());
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

}  // namespace
}  // namespace Quellora::platform
