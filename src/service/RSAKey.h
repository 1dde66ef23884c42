#pragma once

#include <memory>
#include <optional>

#include "quellora/Bytes.h"

namespace Quellora {

// An RSA key held in memory: a private key (which also knows its public half)
// or a public key alone. Copies share the same immutable key.
class RSAKey {
 public:
  enum class KeyClass { publicKey, privateKey };

  // A new private key; throws Quellora::Error when the crypto library cannot make one.
  static RSAKey generate(int bits);
  // A key from its PKCS#1 DER (RSAPublicKey or RSAPrivateKey); absent when the
  // bytes are not exactly one such structure.
  static std::optional<RSAKey> fromExternalRepresentation(const Bytes& der, KeyClass keyClass);

  KeyClass keyClass() const;
  // The public half; absent when it cannot be taken.
  std::optional<RSAKey> publicKey() const;
  // PKCS#1 DER: RSAPublicKey for a public key, RSAPrivateKey for a private key.
  std::optional<Bytes> externalRepresentation() const;
  // RSASSA-PKCS1-v1_5 with SHA-256 over the message; absent for a public key or on failure.
  std::optional<Bytes> createSignature(const Bytes& message) const;


 private:
  struct Impl;
  explicit RSAKey(std::shared_ptr<const Impl> impl);
  std::shared_ptr<const Impl> impl_;
};

}  // namespace Quellora
