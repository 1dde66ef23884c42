#pragma once

#include <cstddef>
#include <optional>

#include "quellora/Bytes.h"

namespace Quellora::platform {

// Seals item data with AES-256-GCM under keys derived from a 32-byte device key.
// The associated data binds the sealed bytes to the item's attributes, so data
// moved to another item, or attributes edited in place, no longer open.
class KeychainSealer {
 public:
  static constexpr size_t keySize = 32;

  // Throws Quellora::Error when the key is not keySize bytes.
  explicit KeychainSealer(const Bytes& deviceKey);
  ~KeychainSealer();
  KeychainSealer(const KeychainSealer&) = delete;
  KeychainSealer& operator=(const KeychainSealer&) = delete;

  // A new random device key.
  static Bytes randomKey();

  // version byte, 12-byte nonce, ciphertext, 16-byte tag.
  Bytes seal(const Bytes& plain, const Bytes& associatedData) const;
  // Absent when the bytes were not sealed by this key with this associated data.
  std::optional<Bytes> open(const Bytes& sealed, const Bytes& associatedData) const;
  // Keyed hash of `data`: equal for equal data, revealing nothing without the device key.
  Bytes fingerprint(const Bytes& data) const;

 private:
  Bytes sealKey_;
  Bytes fingerprintKey_;
};

}  // namespace Quellora::platform
