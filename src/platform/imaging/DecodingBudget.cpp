/*
 * Counts the bytes in use under a mutex. acquire blocks on a condition variable until its share
 * fits, and each lease gives its share back when destroyed, waking every waiter to check again.
 */
#include "platform/imaging/DecodingBudget.h"

#include <algorithm>

namespace Quellora::platform::imaging {

DecodingBudget& DecodingBudget::shared() {
  // Never destroyed: decodes on other threads may still hold shares at exit.
  static auto* budget = new DecodingBudget(processBytes);
  return *budget;
}

DecodingBudget::Lease::~Lease() {
  if (budget_) budget_->release(bytes_);
}

std::optional<DecodingBudget::Lease> DecodingBudget::acquire(uint64_t bytes, const std::stop_token& stop) {
  // Capping the share at the capacity lets an oversized request run once everything else is free,
  // rather than wait forever.
  const uint64_t share = std::min(bytes, capacity_);
  std::unique_lock lock(mutex_);
  if (!freed_.wait(lock, stop, [&] { return capacity_ - used_ >= share; })) return std::nullopt;
  used_ += share;
  return std::optional<Lease>(std::in_place, *this, share);
}

void DecodingBudget::release(uint64_t bytes) {
  {
    std::lock_guard lock(mutex_);
    used_ -= bytes;
  }
  freed_.notify_all();
}

}  // namespace Quellora::platform::imaging
