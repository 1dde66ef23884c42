#pragma once

#include <memory>
#include <optional>

#include "quellora/Bytes.h"
#include "testing/virtual_chip/ByteSource.h"

namespace Quellora::testing {

// Domain parameters of a DH group or an elliptic curve, with the key agreement,
// and the generic mapping of PACE. Private keys are big-endian scalars; public keys
// are uncompressed points or DH values as long as the prime.
class KeyAgreementDomain {
 public:
  // The standardized domain parameters of PACE: 0-2 the RFC 5114 DH groups,
  // 8-18 the NIST and Brainpool curves. Throws for other ids.
  static KeyAgreementDomain standard(int parameterId);
  // The domain of a DER private key (EC or DH/DHX); the scalar goes to privateKey.
  static KeyAgreementDomain ofPrivateKey(const Bytes& der, Bytes& privateKey);

  KeyAgreementDomain(KeyAgreementDomain&&) noexcept;
  KeyAgreementDomain& operator=(KeyAgreementDomain&&) noexcept;
  ~KeyAgreementDomain();

  bool elliptic() const;
  // A scalar below the group order, drawn as one string of the order's byte length.
  Bytes newPrivateKey(ByteSource& random) const;
  Bytes publicKey(const Bytes& privateKey) const;
  // EC: the x-coordinate of the shared point; DH: the shared value. None for a bad peer key.
  std::optional<Bytes> sharedSecret(const Bytes& privateKey, const Bytes& peerPublicKey) const;
  // Generic mapping: EC G~ = s*G + d*P, DH g~ = g^s * P^d mod p. None for a bad peer key.
  std::optional<KeyAgreementDomain> mapNonce(const Bytes& nonce, const Bytes& privateKey,
                                             const Bytes& peerPublicKey) const;

 private:
  struct Impl;
  explicit KeyAgreementDomain(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace Quellora::testing
