#pragma once

#include <chrono>
#include <functional>

#include "quellora/Export.h"

namespace Quellora {

// The kit's main queue: the host's main thread. What the kit delivers on the main
// thread waits here until the host runs it: the verification request notification,
// the log's entries, the results its background work hands over. A host runs it from
// one thread, its main thread: with runDue() every turn of its loop, or through a
// QuelloraScreen, whose runDue() runs this queue too. Nothing queued is dropped, so
// a host that never runs it keeps all of it.
class QUELLORA_API MainQueue {
 public:
  MainQueue() = delete;

  // Runs the queued work, and the work that queues meanwhile, until none is left. The
  // kit's callbacks and notifications of the main thread run here, on the calling thread.
  static void runDue();
  // Now while work waits, else time_point::max(): what the kit queues later comes
  // with the wake-up.
  static std::chrono::system_clock::time_point nextDue();
  // `wake` is called on the queuing thread (any of the kit's) each time work is
  // queued from outside the queue's own work: a host sleeping until nextDue() wakes
  // its loop there (it posts itself an event; it must not run the queue from there).
  // Several of the kit's threads may call it at the same moment, so it must be safe
  // for that. One wake-up for the process, the last one set (here or on a
  // QuelloraScreen); an empty function sets none. A screen's is in force while the
  // screen holds it: once the screen sets none or is dropped, the one it replaced is
  // in force again. A call under way may still run once after it is replaced: what
  // it uses must outlive that (hold it by shared_ptr).
  static void setWakeUp(std::function<void()> wake);
};

}  // namespace Quellora
