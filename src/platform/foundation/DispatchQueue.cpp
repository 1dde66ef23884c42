/*
 * Implements the three queue kinds over a thread-local pointer to the queue whose work the calling
 * thread is running; isCurrent() compares against that pointer. Serial and concurrent queues share
 * drain(), where worker threads pop items from a shared QueueState until it is stopping and empty.
 * stopThreads() sets that flag and joins the workers. The run loop keeps its own items and runs
 * them on whichever thread calls runPending(), runUntil() or run(). Queues must come from
 * create(), because asyncAfter() relies on weak_from_this().
 */
#include "platform/foundation/DispatchQueue.h"

#include <future>

namespace Quellora::platform {

namespace {
thread_local const DispatchQueue* currentQueue = nullptr;

// Marks the calling thread as running `queue` for the life of the guard.
class CurrentQueueScope {
 public:
  explicit CurrentQueueScope(const DispatchQueue* queue) : previous_(currentQueue) { currentQueue = queue; }
  ~CurrentQueueScope() { currentQueue = previous_; }
  CurrentQueueScope(const CurrentQueueScope&) = delete;
  CurrentQueueScope& operator=(const CurrentQueueScope&) = delete;

 private:
  const DispatchQueue* previous_;
};

// Runs the state's items until it is stopping and none are left.
void drain(const std::shared_ptr<QueueState>& state, const DispatchQueue* queue) {
  // std::thread copies `state` into the worker, so the items and the mutex stay alive after the
  // queue object is gone. The scope makes every item this worker runs see the queue as current.
  CurrentQueueScope scope(queue);
  std::unique_lock lock(state->mutex);
  while (true) {
    state->ready.wait(lock, [&] { return !state->items.empty() || state->stopping; });
    if (state->items.empty()) return;  // stopping, and everything queued has run
    DispatchQueue::Work work = std::move(state->items.front());
    state->items.pop_front();
    lock.unlock();
    work();
    // A destructor that this release triggers, such as one that queues more work here, then takes
    // the mutex without this thread already holding it.
    work = nullptr;  // what the item held goes before the lock is taken again
    lock.lock();
  }
}

// Stops the state's threads: joins them, or lets the calling one end by itself.
void stopThreads(QueueState& state, std::vector<std::thread> threads) {
  {
    std::lock_guard lock(state.mutex);
    state.stopping = true;
  }
  state.ready.notify_all();
  for (auto& thread : threads) {
    if (!thread.joinable()) continue;
    // A worker that drops the last reference to its own queue reaches this destructor on its own
    // thread and cannot join itself. It is detached instead and ends once drain() sees stopping
    // with no items left.
    if (thread.get_id() == std::this_thread::get_id()) {
      thread.detach();
    } else {
      thread.join();
    }
  }
}
}  // namespace

DispatchQueue::DispatchQueue(std::string label, std::shared_ptr<Clock> clock)
    : label_(std::move(label)), clock_(std::move(clock)) {}

void DispatchQueue::asyncAfter(Duration delay, Work work) {
  // The timer holds only a weak reference, so a pending delay neither keeps the queue alive nor
  // runs work after the queue is destroyed.
  std::weak_ptr<DispatchQueue> self = weak_from_this();
  clock_->scheduleAfter(delay, [self, work = std::move(work)]() mutable {
    if (auto queue = self.lock()) queue->async(std::move(work));
  });
}

void DispatchQueue::sync(const Work& work) {
  // Running inline avoids waiting for an item that could only start after this one returns. On the
  // concurrent queue, any of its workers counts as being on it.
  if (isCurrent()) {
    work();
    return;
  }
  std::promise<void> done;
  // The item captures `done` and `work` by reference; both outlive it because the caller stays
  // blocked in get() until the promise is set. An exception from `work` is rethrown to the caller
  // by get().
  async([&] {
    try {
      work();
      done.set_value();
    } catch (...) {
      done.set_exception(std::current_exception());
    }
  });
  done.get_future().get();
}

// Run loop

std::shared_ptr<RunLoopQueue> RunLoopQueue::create(std::string label, std::shared_ptr<Clock> clock) {
  return std::shared_ptr<RunLoopQueue>(new RunLoopQueue(std::move(label), std::move(clock)));
}

void RunLoopQueue::async(Work work) {
  std::shared_ptr<const std::function<void()>> wake;
  {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(work));
    // Work queued from the loop's own items needs no wake-up. Otherwise the latest added wake-up
    // wins over the set one, and the shared pointer is copied so that the call below still works
    // after the lock is dropped, even if the wake-up is replaced.
    if (currentQueue != this) wake = addedWakeUps_.empty() ? wake_ : addedWakeUps_.back();
  }
  ready_.notify_all();
  if (wake) (*wake)();
}

bool RunLoopQueue::hasPending() const {
  std::lock_guard lock(mutex_);
  return !items_.empty();
}

void RunLoopQueue::setWakeUp(std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  wake_ = wake ? std::make_shared<const std::function<void()>>(std::move(wake)) : nullptr;
  addedWakeUps_.clear();
}

void RunLoopQueue::addWakeUp(std::shared_ptr<const std::function<void()>> wake) {
  std::lock_guard lock(mutex_);
  addedWakeUps_.push_back(std::move(wake));
}

void RunLoopQueue::removeWakeUp(const std::shared_ptr<const std::function<void()>>& wake) {
  std::lock_guard lock(mutex_);
  std::erase(addedWakeUps_, wake);
}

bool RunLoopQueue::isCurrent() const { return currentQueue == this; }

// Called with `lock` held on mutex_ and returns with it held again. The item runs unlocked so that
// it can queue more work.
bool RunLoopQueue::runOne(std::unique_lock<std::mutex>& lock) {
  if (items_.empty()) return false;
  Work work = std::move(items_.front());
  items_.pop_front();
  lock.unlock();
  {
    CurrentQueueScope scope(this);
    work();
  }
  lock.lock();
  return true;
}

size_t RunLoopQueue::runPending() {
  std::unique_lock lock(mutex_);
  size_t count = 0;
  while (runOne(lock)) ++count;
  return count;
}

void RunLoopQueue::runUntil(const std::function<bool()>& done) {
  std::unique_lock lock(mutex_);
  while (true) {
    lock.unlock();
    if (done()) return;
    lock.lock();
    if (!runOne(lock)) ready_.wait(lock, [this] { return !items_.empty(); });
  }
}

void RunLoopQueue::run() {
  std::unique_lock lock(mutex_);
  // Each run starts with the flag cleared, so only a stop() made while this run is under way ends
  // it.
  stopRequested_ = false;
  while (!stopRequested_) {
    if (!runOne(lock)) ready_.wait(lock, [this] { return !items_.empty() || stopRequested_; });
  }
}

void RunLoopQueue::stop() {
  {
    std::lock_guard lock(mutex_);
    stopRequested_ = true;
  }
  ready_.notify_all();
}

// Serial queue

std::shared_ptr<SerialQueue> SerialQueue::create(std::string label, std::shared_ptr<Clock> clock) {
  return std::shared_ptr<SerialQueue>(new SerialQueue(std::move(label), std::move(clock)));
}

SerialQueue::SerialQueue(std::string label, std::shared_ptr<Clock> clock)
    : DispatchQueue(std::move(label), std::move(clock)), state_(std::make_shared<QueueState>()) {}

SerialQueue::~SerialQueue() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(state_->mutex);
    threads.push_back(std::move(thread_));
  }
  stopThreads(*state_, std::move(threads));
}

void SerialQueue::async(Work work) {
  {
    std::lock_guard lock(state_->mutex);
    state_->items.push_back(std::move(work));
    // The thread starts with the first item, and no thread is started once the state is stopping.
    if (!thread_.joinable() && !state_->stopping) thread_ = std::thread(drain, state_, this);
  }
  state_->ready.notify_all();
}

bool SerialQueue::isCurrent() const { return currentQueue == this; }

// Concurrent queue

std::shared_ptr<ConcurrentQueue> ConcurrentQueue::create(std::string label, std::shared_ptr<Clock> clock,
                                                         size_t threads) {
  auto queue = std::shared_ptr<ConcurrentQueue>(new ConcurrentQueue(std::move(label), std::move(clock)));
  // A count of 0 still gives one worker.
  for (size_t i = 0; i < std::max<size_t>(threads, 1); ++i) {
    queue->threads_.emplace_back(drain, queue->state_, queue.get());
  }
  return queue;
}

ConcurrentQueue::ConcurrentQueue(std::string label, std::shared_ptr<Clock> clock)
    : DispatchQueue(std::move(label), std::move(clock)), state_(std::make_shared<QueueState>()) {}

ConcurrentQueue::~ConcurrentQueue() { stopThreads(*state_, std::move(threads_)); }

void ConcurrentQueue::async(Work work) {
  {
    std::lock_guard lock(state_->mutex);
    state_->items.push_back(std::move(work));
  }
  // Waking one waiting worker is enough for one item, since any worker can take it.
  state_->ready.notify_one();
}

bool ConcurrentQueue::isCurrent() const { return currentQueue == this; }

}  // namespace Quellora::platform
