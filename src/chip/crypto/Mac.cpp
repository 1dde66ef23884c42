/*
 * Dispatches a secure messaging MAC by algorithm to a retail DES MAC or to the AES-CMAC of
 * OpenSSLUtils.
 */
#include "chip/crypto/Mac.h"

#include <memory>

#include "chip/crypto/OpenSSLUtils.h"
#include "chip/crypto/SessionCrypto.h"

namespace Quellora {

Bytes mac(SecureMessagingSupportedAlgorithms algoName, const Bytes& key, const Bytes& msg) {
  // Any value other than DES takes the AES path.
  if (algoName == SecureMessagingSupportedAlgorithms::DES) return desMAC(key, msg);
  return aesMAC(key, msg);
}

// Key halves are never logged, only their length.
Bytes desMAC(const Bytes& key, const Bytes& msg) {
  std::unique_ptr<RetailMac> retail = RetailMac::make(key);
  // A null RetailMac gives an empty array instead of a MAC.
  return retail ? retail->compute(msg) : Bytes{};
}

Bytes aesMAC(const Bytes& key, const Bytes& msg) { return OpenSSLUtils::generateAESCMAC(key, msg); }

}  // namespace Quellora
