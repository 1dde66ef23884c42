#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/ui/Steps.h"

using namespace Quellora::platform::ui;
using Quellora::platform::TimePoint;

namespace {

// What a child process, limited to a second of CPU time, finds as the next step
// (in clock ticks since the epoch); false when the child did not finish.
bool nextStepInChild(TimePoint start, double secondsPerStep, TimePoint t, std::optional<long long>& found) {
  int channel[2];
  if (pipe(channel) != 0) return false;
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    const rlimit cpu{1, 2};
    setrlimit(RLIMIT_CPU, &cpu);
    const std::optional<TimePoint> next = nextStep(start, secondsPerStep, t);
    const long long sent[2] = {next.has_value(), next ? next->time_since_epoch().count() : 0};
    _exit(write(channel[1], sent, sizeof sent) == ssize_t(sizeof sent) ? 0 : 1);
  }
  close(channel[1]);
  long long received[2] = {};
  const bool answered = read(channel[0], received, sizeof received) == ssize_t(sizeof received);
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!answered || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  found = received[0] ? std::optional(received[1]) : std::nullopt;
  return true;
}

}  // namespace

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
    std::optional<long long> found;
    if (!nextStepInChild(start, c.secondsPerStep, c.at, found)) {
      ADD_FAILURE() << "no answer within a second of CPU time";
      continue;
    }
    EXPECT_EQ(found, c.next ? std::optional(c.next->time_since_epoch().count()) : std::nullopt);
  }
}
