#include "platform/Task.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>

#include "platform/foundation/DispatchQueue.h"
#include "platform/Services.h"

namespace Quellora::platform {

struct Task::State {
  std::atomic<bool> cancelled{false};
  std::mutex mutex;
  std::condition_variable finishedChanged;
  bool finished = false;
  std::exception_ptr error;
};

namespace {
thread_local Task::State* runningTask = nullptr;
}

Task Task::run(std::function<void()> work) { return run(*Services::current().globalQueue(), std::move(work)); }

Task Task::run(DispatchQueue& queue, std::function<void()> work) {
  auto state = std::make_shared<State>();
  queue.async([state, work = std::move(work)] {
    State* previous = runningTask;
    runningTask = state.get();
    std::exception_ptr error;
    try {
      work();
    } catch (...) {
      error = std::current_exception();
    }
    runningTask = previous;
    {
      std::lock_guard lock(state->mutex);
      state->error = error;
      state->finished = true;
    }
    state->finishedChanged.notify_all();
  });
  return Task(state);
}

void Task::cancel() const { state_->cancelled = true; }
bool Task::isCancelled() const { return state_->cancelled; }

bool Task::isFinished() const {
  std::lock_guard lock(state_->mutex);
  return state_->finished;
}

void Task::wait() const {
  std::unique_lock lock(state_->mutex);
  state_->finishedChanged.wait(lock, [this] { return state_->finished; });
  if (state_->error) std::rethrow_exception(state_->error);
}

bool Task::waitUntil(std::chrono::steady_clock::time_point deadline) const {
  std::unique_lock lock(state_->mutex);
  return state_->finishedChanged.wait_until(lock, deadline, [this] { return state_->finished; });
}

bool Task::currentIsCancelled() { return runningTask != nullptr && runningTask->cancelled; }

}  // namespace Quellora::platform
