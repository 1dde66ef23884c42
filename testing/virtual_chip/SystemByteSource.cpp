/*
 * Fills the requested count with OpenSSL RAND_bytes. It skips the call for zero and throws if the
 * generator reports failure.
 */
#include "testing/virtual_chip/SystemByteSource.h"

#include <openssl/rand.h>

#include <stdexcept>

namespace Quellora::testing {

Bytes SystemByteSource::take(size_t count) {
  Bytes out(count);
  if (count > 0 && RAND_bytes(out.data(), static_cast<int>(count)) != 1) {
    throw std::runtime_error("random bytes unavailable");
  }
  return out;
}

}  // namespace Quellora::testing
