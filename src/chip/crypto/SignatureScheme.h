#pragma once

// For the crypto sources only (pulls in OpenSSL headers).

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <optional>
#include <string_view>

#include "chip/crypto/ByteView.h"
#include "quellora/Bytes.h"

namespace Quellora {

// How a signature is checked: its digest, RSA-PSS padding with its mask
// digest, and whether it is an ECDSA signature whose integers may need repair.
struct SignatureScheme {
  const EVP_MD* digest = nullptr;
  bool pss = false;
  const EVP_MD* maskDigest = nullptr;  // none: the signature digest
  bool ecdsa = false;

  // From an algorithm name, any letter case: the first of sha1, sha224, sha256,
  // sha384, sha512, ripemd160 found in it, SHA-256 when none; RSA-PSS when it
  // holds "rsassapss".
  static SignatureScheme fromName(std::string_view digestType);
  // From a SignerInfo's signature and digest algorithm identifiers: the RSA-PSS
  // parameters, the digest the signature algorithm names, or else the signer's
  // digest algorithm. None when no known digest results.
  static std::optional<SignatureScheme> fromAlgorithms(const X509_ALGOR* signatureAlgorithm,
                                                       const X509_ALGOR* digestAlgorithm);

  bool verify(ByteView data, const Bytes& signature, EVP_PKEY* key) const;

  // An ECDSA-Sig-Value (and nothing after it) whose INTEGERs carry one
  // superfluous leading zero byte, re-encoded without it; any other bytes unchanged.
  static Bytes repairedEcdsaSignature(const Bytes& signature);
};

}  // namespace Quellora
