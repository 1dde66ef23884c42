#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/ui/Steps.h"
#include "testing/support/CostInChild.h"

using namespace Quellora::platform::ui;
using Quellora::platform::TimePoint;

// The next step comes a step after the one shown (the first step from the start
// on, before it); a step that is not a positive finite number of seconds, or a
// next step past the clock's reach, gives none, at once rather than after a
// search that never ends.
TEST(Steps, TheNextStepIsAStepOnAndAbsurdStepsHaveNone) {
  using namespace std::chrono;
  const TimePoint start = TimePoint{} + hours(24 * 365 * 55);
  const TimePoint t = start + seconds(1);
  const struct {
    const char* name;
    double secondsPerStep;
    TimePoint at;
    std::optional<TimePoint> next;
  } cases[] = {
      {"half a second", 0.5, t, start + milliseconds(1500)},
      {"before the start", 0.5, start - seconds(3), start + milliseconds(500)},
      {"not a number", std::nan(""), t, std::nullopt},
      {"infinite", INFINITY, t, std::nullopt},
      {"zero", 0, t, std::nullopt},
      {"negative", -0.5, t, std::nullopt},
      {"subnormal", std::numeric_limits<double>::denorm_min(), t, std::nullopt},
      {"a frame rate of 1e-300", 1 / 1e-300, t, std::nullopt},
      {"ten billion seconds, past the clock's end", 1e10, t, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // In a child limited to a second of CPU time.
    const auto cost =
        Quellora::testing::costInChild([&] { return nextStep(start, c.secondsPerStep, c.at) == c.next; }, 1);
    if (!cost) {
      ADD_FAILURE() << "no answer within a second of CPU time";
      continue;
    }
    EXPECT_TRUE(cost->answer) << "not the next step expected";
  }
}
