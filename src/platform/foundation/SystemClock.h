#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/foundation/Clock.h"
#include "platform/foundation/TimerList.h"

namespace Quellora::platform {

// The real clock: timers run on one timer thread, in due order.
class SystemClock final : public Clock {
 public:
  SystemClock();
  ~SystemClock() override;
  SystemClock(const SystemClock&) = delete;
  SystemClock& operator=(const SystemClock&) = delete;

  TimePoint now() const override;
  TimerId schedule(TimePoint when, std::function<void()> action) override;
  bool cancel(TimerId id) override;

 private:
  void runTimers();

  std::mutex mutex_;
  std::condition_variable wake_;
  TimerList timers_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace Quellora::platform
