#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Clock.h"

namespace Quellora::platform {

// A queue of work items. Three kinds: the main run loop (RunLoopQueue), serial
// queues with a thread of their own (SerialQueue) and the concurrent worker
// pool (ConcurrentQueue). Delayed work goes through the queue's clock.
class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
 public:
  using Work = std::function<void()>;

  virtual ~DispatchQueue() = default;
  DispatchQueue(const DispatchQueue&) = delete;
  DispatchQueue& operator=(const DispatchQueue&) = delete;

  virtual void async(Work work) = 0;
  // True when the calling thread is running this queue's work.
  virtual bool isCurrent() const = 0;

  // Queues `work` once the clock has moved `delay` on. Dropped when the queue is gone.
  void asyncAfter(Duration delay, Work work);
  // Runs `work` on this queue and waits for it; runs it inline when already on it.
  void sync(const Work& work);

  const std::string& label() const { return label_; }
  const std::shared_ptr<Clock>& clock() const { return clock_; }

 protected:
  DispatchQueue(std::string label, std::shared_ptr<Clock> clock);

 private:
  std::string label_;
  std::shared_ptr<Clock> clock_;
};

// The main queue: a run loop that the owning thread drives. Hosts call run() or
// runUntil(); tests call runPending() to run what has been queued.
class RunLoopQueue final : public DispatchQueue {
 public:
  static std::shared_ptr<RunLoopQueue> create(std::string label, std::shared_ptr<Clock> clock);

  void async(Work work) override;
  bool isCurrent() const override;

  // Runs queued work, including work queued meanwhile, until none is left.
  // Returns the number of items run.
  size_t runPending();
  // Runs work as it arrives until `done()` holds (checked after each item).
  void runUntil(const std::function<bool()>& done);
  // Runs work as it arrives until stop() is called.
  void run();
  void stop();
  // Whether work waits to be run.
  bool hasPending() const;
  // Called after each item queued from outside the loop's own work items, on the
  // queuing thread, possibly on several at once (none: empty). The last wake-up added
  // and not removed is called, else the one set here; setting one drops those added.
  // A call may still run just after it is replaced or removed.
  void setWakeUp(std::function<void()> wake);
  // A wake-up in force over the one it replaces until it is removed: from then on
  // work queued wakes that one again, even while a call of the removed one is under way.
  void addWakeUp(std::shared_ptr<const std::function<void()>> wake);
  void removeWakeUp(const std::shared_ptr<const std::function<void()>>& wake);

 private:
  using DispatchQueue::DispatchQueue;
  bool runOne(std::unique_lock<std::mutex>& lock);

  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Work> items_;
  std::shared_ptr<const std::function<void()>> wake_;
  std::vector<std::shared_ptr<const std::function<void()>>> addedWakeUps_;
  bool stopRequested_ = false;
  std::thread::id runner_;
};

// What a queue's threads work from. It outlives the queue for as long as a thread
// still runs, so a queue may be let go from inside one of its own work items.
struct QueueState {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<DispatchQueue::Work> items;
  bool stopping = false;
};

// A serial queue with its own thread, started on first use.
class SerialQueue final : public DispatchQueue {
 public:
  static std::shared_ptr<SerialQueue> create(std::string label, std::shared_ptr<Clock> clock);
  ~SerialQueue() override;

  void async(Work work) override;
  bool isCurrent() const override;

 private:
  SerialQueue(std::string label, std::shared_ptr<Clock> clock);

  std::shared_ptr<QueueState> state_;
  std::thread thread_;  // guarded by state_->mutex
};

// The global concurrent queue: a fixed pool of worker threads.
class ConcurrentQueue final : public DispatchQueue {
 public:
  static std::shared_ptr<ConcurrentQueue> create(std::string label, std::shared_ptr<Clock> clock,
                                                 size_t threads);
  ~ConcurrentQueue() override;

  void async(Work work) override;
  bool isCurrent() const override;

 private:
  ConcurrentQueue(std::string label, std::shared_ptr<Clock> clock);

  std::shared_ptr<QueueState> state_;
  std::vector<std::thread> threads_;
};

}  // namespace Quellora::platform
