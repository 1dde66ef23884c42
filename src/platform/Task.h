#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>

namespace Quellora::platform {

class DispatchQueue;

// Unstructured work on the worker pool. A handle can cancel (cooperatively) and wait.
// When the process exits, the tasks still running are cancelled and given a short
// while (on the services' clock) to end before the exit goes on, OpenSSL's own
// clean-up included; a task that has not started by then never starts.
class Task {
 public:
  // Runs `work` on the current services' global queue.
  static Task run(std::function<void()> work);
  // Runs `work` on the given queue.
  static Task run(DispatchQueue& queue, std::function<void()> work);
  // Runs `work` now on the calling thread as a task (an exit waits for it as for
  // any); false, running nothing, once the process is exiting. What it throws goes on.
  static bool runHere(const std::function<void()>& work);

  void cancel() const;
  bool isCancelled() const;
  bool isFinished() const;
  // Blocks until the work has run; rethrows what it threw.
  void wait() const;
  // Blocks until the work has run (true: wait() then returns at once) or the
  // real-time `deadline` has passed (false).
  bool waitUntil(std::chrono::steady_clock::time_point deadline) const;

  // Whether the process has begun to exit: its running tasks are cancelled then, and none starts.
  static bool processIsExiting();

  // Inside a task's work: whether that task has been cancelled. False outside any task.
  static bool currentIsCancelled();
  // Inside a task's work: a token stopped when that task is cancelled. Outside any
  // task: one that never stops.
  static std::stop_token currentStopToken();

  struct State;

 private:
  explicit Task(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

}  // namespace Quellora::platform
