#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/foundation/Clock.h"
#include "platform/foundation/TimerList.h"

namespace Quellora::platform {

// The real clock: timers run on one timer thread, in due order. The clock may be let go
// from inside a timer action; the thread then ends by itself, on its own state.
class SystemClock final : public Clock {
 public:
  SystemClock();
  ~SystemClock() override;
  SystemClock(const SystemClock&) = delete;
  SystemClock& operator=(const SystemClock&) = delete;

  TimePoint now() const override;
  TimerId schedule(TimePoint when, std::function<void()> action) override;
  bool cancel(TimerId id) override;
  std::optional<TimePoint> nextDue() const override;

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable wake;
    TimerList timers;
    bool stopping = false;
  };
  static void runTimers(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace Quellora::platform
