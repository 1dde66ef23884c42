#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "quellora/Bytes.h"

namespace Quellora::platform {

// A client certificate chain with its private key, held in memory only.
// Both factories check that the key belongs to the leaf and throw
// Quellora::Error on text or bytes that do not parse.
class ClientIdentity {
 public:
  // PEM certificates (leaf first) and a PEM private key (PKCS#8 or traditional).
  static ClientIdentity fromPEM(std::string_view certificateChainPEM, std::string_view privateKeyPEM);
  // DER certificates (leaf first) and a DER private key (PKCS#8, or PKCS#1 RSA).
  static ClientIdentity fromDER(const std::vector<Bytes>& certificateChain, const Bytes& privateKey);

  // DER, leaf first.
  const std::vector<Bytes>& certificateChain() const { return certificateChain_; }
  // PKCS#8 DER.
  const Bytes& privateKey() const { return privateKey_; }

 private:
  ClientIdentity(std::vector<Bytes> certificateChain, Bytes privateKey)
      : certificateChain_(std::move(certificateChain)), privateKey_(std::move(privateKey)) {}

  std::vector<Bytes> certificateChain_;
  Bytes privateKey_;
};

// Answers during the handshake, on the sending thread, a server's request for a
// client certificate: true presents the session's identity (none when it has
// none), false cancels the challenge and the transfer ends as cancelled. A hook
// that throws cancels.
using ClientCertificateHook = std::function<bool()>;

}  // namespace Quellora::platform
