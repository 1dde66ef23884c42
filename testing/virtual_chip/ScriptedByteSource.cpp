/*
 * Replays scripted strings in order, then falls back to system random bytes once the script is
 * empty.
 */
#include "testing/virtual_chip/ScriptedByteSource.h"

#include <stdexcept>
#include <string>

namespace Quellora::testing {

Bytes ScriptedByteSource::take(size_t count) {
  if (script_.empty()) return fallback_.take(count);
  Bytes next = std::move(script_.front());
  script_.pop_front();
  // A mismatch throws after the pop, so that string is already spent.
  if (next.size() != count) {
    throw std::logic_error("scripted bytes of length " + std::to_string(next.size()) +
                           " where " + std::to_string(count) + " were drawn");
  }
  return next;
}

}  // namespace Quellora::testing
