/*
 * Lets a host event loop drive the platform main queue: run pending work, learn when to run next,
 * and register a wake-up callback.
 */
#include "quellora/MainQueue.h"

#include <utility>

#include "platform/Services.h"
#include "platform/foundation/DispatchQueue.h"

namespace Quellora {

void MainQueue::runDue() { platform::Services::current().mainQueue()->runPending(); }

std::chrono::system_clock::time_point MainQueue::nextDue() {
  auto& services = platform::Services::current();
  // Pending work is due now; with none, never.
  return services.mainQueue()->hasPending() ? services.clock()->now() : std::chrono::system_clock::time_point::max();
}

void MainQueue::setWakeUp(std::function<void()> wake) {
  platform::Services::current().mainQueue()->setWakeUp(std::move(wake));
}

}  // namespace Quellora
