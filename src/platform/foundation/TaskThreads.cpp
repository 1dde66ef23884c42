/*
 * Runs each task on its own std::thread and keeps it in a locked list with a shared done flag that
 * the thread sets once the task returns. Starting a task first moves the finished entries out
 * under the lock and joins them only after releasing it. joinAll and the destructor take the whole
 * list out the same way before joining.
 */
#include "platform/foundation/TaskThreads.h"

#include <atomic>

namespace Quellora::platform {

TaskThreads::~TaskThreads() { joinAll(); }

void TaskThreads::start(std::function<void()> task) {
  std::list<Entry> finished;
  auto done = std::make_shared<std::atomic<bool>>(false);
  {
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end();) {
      auto next = std::next(it);
      // splice moves the list node without copying it, so the thread stays inside its Entry while
      // it changes lists.
      if (*it->done) finished.splice(finished.end(), entries_, it);
      it = next;
    }
    entries_.push_back({std::thread([task = std::move(task), done] {
                          task();
                          *done = true;
                        }),
                        done});
  }
  for (Entry& entry : finished) join(entry);
}

void TaskThreads::joinAll() {
  std::list<Entry> all;
  {
    std::lock_guard lock(mutex_);
    all.swap(entries_);
  }
  for (Entry& entry : all) join(entry);
}

bool TaskThreads::runsOnCurrentThread() {
  std::lock_guard lock(mutex_);
  for (const Entry& entry : entries_) {
    if (entry.thread.get_id() == std::this_thread::get_id()) return true;
  }
  return false;
}

void TaskThreads::join(Entry& entry) {
  if (!entry.thread.joinable()) return;
  // Joining the calling thread would throw, so an entry reached from inside its own task is
  // detached instead.
  if (entry.thread.get_id() == std::this_thread::get_id()) {
    entry.thread.detach();
  } else {
    entry.thread.join();
  }
}

}  // namespace Quellora::platform
