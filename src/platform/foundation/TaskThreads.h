#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace Quellora::platform {

// Threads that must not outlive their owner: each runs one task, finished ones
// are joined when the next starts, and the rest when the owner goes. A thread
// never joins itself: one ended from inside its own task is detached.
class TaskThreads {
 public:
  TaskThreads() = default;
  ~TaskThreads();
  TaskThreads(const TaskThreads&) = delete;
  TaskThreads& operator=(const TaskThreads&) = delete;

  void start(std::function<void()> task);
  // Waits for every task started so far.
  void joinAll();
  // True when called from one of these threads.
  bool runsOnCurrentThread();

 private:
  struct Entry {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  static void join(Entry& entry);

  std::mutex mutex_;
  std::list<Entry> entries_;
};

}  // namespace Quellora::platform
