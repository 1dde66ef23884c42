#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/foundation/Clock.h"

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
  // Keyed by (due time, id) so equal due times keep scheduling order.
  std::map<std::pair<TimePoint, TimerId>, std::function<void()>> timers_;
  TimerId nextId_ = 1;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace Quellora::platform
