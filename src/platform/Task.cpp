#include "platform/Task.h"

#include <openssl/crypto.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <vector>

#include "platform/foundation/ClockWait.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/Services.h"

namespace Quellora::platform {

struct Task::State {
  std::stop_source stop;
  std::mutex mutex;
  std::condition_variable finishedChanged;
  bool finished = false;
  std::exception_ptr error;

  void finish(std::exception_ptr failure) {
    {
      std::lock_guard lock(mutex);
      error = std::move(failure);
      finished = true;
    }
    finishedChanged.notify_all();
  }
};

namespace {
thread_local Task::State* runningTask = nullptr;

// How long an exit waits for the tasks it has cancelled to end.
constexpr Duration kExitGrace = std::chrono::seconds(2);

// The tasks running now. Lives to the end of the process: tasks may still end
// once the exit has gone on without them.
class RunningTasks {
 public:
  static RunningTasks& shared();

  // Counts a task in; false once the process is exiting (the task must not start).
  bool enter(const std::shared_ptr<Task::State>& task);
  void leave(const Task::State* task);
  bool exiting();
  // Cancels the running tasks and waits, for the grace at most, until they have ended.
  void endAtExit();

 private:
  RunningTasks() = default;

  std::mutex mutex_;
  std::vector<std::shared_ptr<Task::State>> tasks_;
  std::stop_source allEnded_;
  bool exiting_ = false;
};

// The tasks' register once the first task made it; never destroyed.
std::atomic<RunningTasks*> madeRunningTasks = nullptr;

RunningTasks& RunningTasks::shared() {
  static RunningTasks* tasks = [] {
    auto* made = new RunningTasks();
    madeRunningTasks = made;
    // OpenSSL registers its exit clean-up when it first starts; exit handlers run
    // in reverse order, so ours, registered after it, runs before it.
    OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    std::atexit([] { shared().endAtExit(); });
    // A child of fork has none of its parent's threads, so none of its tasks.
    pthread_atfork([] { shared().mutex_.lock(); }, [] { shared().mutex_.unlock(); },
                   [] {
                     shared().tasks_.clear();
                     shared().mutex_.unlock();
                   });
    return made;
  }();
  return *tasks;
}

bool RunningTasks::enter(const std::shared_ptr<Task::State>& task) {
  std::lock_guard lock(mutex_);
  if (exiting_) return false;
  tasks_.push_back(task);
  return true;
}

void RunningTasks::leave(const Task::State* task) {
  std::lock_guard lock(mutex_);
  std::erase_if(tasks_, [task](const auto& running) { return running.get() == task; });
  if (exiting_ && tasks_.empty()) allEnded_.request_stop();
}

bool RunningTasks::exiting() {
  std::lock_guard lock(mutex_);
  return exiting_;
}

void RunningTasks::endAtExit() {
  std::vector<std::shared_ptr<Task::State>> running;
  {
    std::lock_guard lock(mutex_);
    if (exiting_) return;
    exiting_ = true;
    std::erase_if(tasks_, [](const auto& task) { return task.get() == runningTask; });  // exit called by a task
    if (tasks_.empty()) return;
    running = tasks_;
  }
  for (const auto& task : running) task->stop.request_stop();
  // The grace on the services' clock (a test's manual clock) or in real time, whichever
  // comes first: not a manual clock nobody moves nor an exit on the thread that rings
  // the clock's timers holds an exit for longer.
  waitOnClock(*Services::current().clock(), kExitGrace, allEnded_.get_token(),
              std::chrono::steady_clock::now() + kExitGrace);
}

// When the main thread exits the process, its thread_local objects go first,
// before any static object (one a task may be using) and any exit handler.
struct EndTasksOnMainThreadExit {
  ~EndTasksOnMainThreadExit() {
    if (RunningTasks* tasks = madeRunningTasks) tasks->endAtExit();
  }
};

void endTasksFirstIfMainThreadExits() {
  thread_local const bool isMainThread = getpid() == gettid();
  if (isMainThread) {
    [[maybe_unused]] thread_local EndTasksOnMainThreadExit onExit;
  }
}

// The kit is loaded on the main thread (unless a host opens it from another
// thread; the main thread's first task arms it then): armed from the start, an
// exit from main ends the tasks first whichever thread started them.
[[maybe_unused]] const bool armedAtLoad = (endTasksFirstIfMainThreadExits(), true);

// Runs `work` as the calling thread's task; returns what it threw. What `work`
// holds is released before the caller goes on.
std::exception_ptr runAsCurrent(Task::State& state, std::function<void()> work) {
  Task::State* previous = runningTask;
  runningTask = &state;
  std::exception_ptr error;
  try {
    work();
  } catch (...) {
    error = std::current_exception();
  }
  runningTask = previous;
  return error;
}
}  // namespace

Task Task::run(std::function<void()> work) { return run(*Services::current().globalQueue(), std::move(work)); }

Task Task::run(DispatchQueue& queue, std::function<void()> work) {
  auto state = std::make_shared<State>();
  RunningTasks* running = &RunningTasks::shared();
  endTasksFirstIfMainThreadExits();
  queue.async([state, running, work = std::move(work)]() mutable {
    if (!running->enter(state)) {
      state->stop.request_stop();
      state->finish(nullptr);
      return;
    }
    std::exception_ptr error = runAsCurrent(*state, std::move(work));
    running->leave(state.get());
    state->finish(std::move(error));
  });
  return Task(state);
}

bool Task::runHere(const std::function<void()>& work) {
  auto state = std::make_shared<State>();
  RunningTasks& running = RunningTasks::shared();
  if (!running.enter(state)) return false;
  std::exception_ptr error = runAsCurrent(*state, work);
  running.leave(state.get());
  if (error) std::rethrow_exception(error);
  return true;
}

void Task::cancel() const { state_->stop.request_stop(); }
bool Task::isCancelled() const { return state_->stop.stop_requested(); }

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

bool Task::processIsExiting() {
  RunningTasks* tasks = madeRunningTasks;
  return tasks != nullptr && tasks->exiting();
}

bool Task::currentIsCancelled() { return runningTask != nullptr && runningTask->stop.stop_requested(); }

std::stop_token Task::currentStopToken() { return runningTask != nullptr ? runningTask->stop.get_token() : std::stop_token{}; }

}  // namespace Quellora::platform
