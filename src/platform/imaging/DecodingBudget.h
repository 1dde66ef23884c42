#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>

namespace Quellora::platform::imaging {

// Bytes shared by the picture decodes running at once: each holds its share,
// from its header's promise, while it decodes, and one that does not fit waits
// until enough is given back (or its stop is requested).
class DecodingBudget {
 public:
  // The whole process's: room for the largest single budget and then some.
  static constexpr uint64_t processBytes = 256ull << 20;
  static DecodingBudget& shared();

  explicit DecodingBudget(uint64_t capacity) : capacity_(capacity) {}

  // A share held until the lease goes.
  class Lease {
   public:
    Lease(DecodingBudget& budget, uint64_t bytes) : budget_(&budget), bytes_(bytes) {}
    Lease(Lease&& other) noexcept : budget_(other.budget_), bytes_(other.bytes_) { other.budget_ = nullptr; }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Lease& operator=(Lease&&) = delete;
    ~Lease();

   private:
    DecodingBudget* budget_;
    uint64_t bytes_;
  };

  // `bytes` (at most the whole capacity) once they are free; absent when
  // `stop` is requested first.
  std::optional<Lease> acquire(uint64_t bytes, const std::stop_token& stop);

 private:
  void release(uint64_t bytes);

  const uint64_t capacity_;
  std::mutex mutex_;
  std::condition_variable_any freed_;
  uint64_t used_ = 0;
};

}  // namespace Quellora::platform::imaging
