#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string_view>

#include "quellora/Bytes.h"
#include "service/RSAKey.h"

namespace Quellora::testing {

using EvpKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using X509Request = std::unique_ptr<X509_REQ, decltype(&X509_REQ_free)>;
using X509Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

// "30 0D 06" or "300D06" to bytes; spaces are ignored.
inline Bytes fromHex(std::string_view hex) {
  Bytes out;
  int high = -1;
  for (char c : hex) {
    if (c == ' ') continue;
    const int nibble = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    if (high < 0) {
      high = nibble;
    } else {
      out.push_back(static_cast<uint8_t>(high << 4 | nibble));
      high = -1;
    }
  }
  return out;
}

inline Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The same key as an OpenSSL object, read back from its PKCS#1 DER.
inline EvpKey toOpenSSL(const RSAKey& key) {
  const Bytes der = key.externalRepresentation().value();
  const unsigned char* cursor = der.data();
  const auto length = static_cast<long>(der.size());
  return EvpKey(key.keyClass() == RSAKey::KeyClass::privateKey ? d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &cursor, length)
                                                               : d2i_PublicKey(EVP_PKEY_RSA, nullptr, &cursor, length),
                EVP_PKEY_free);
}

// The process-wide 2048-bit test key, made once.
inline const RSAKey& sharedTestKey() {
  static const RSAKey key = RSAKey::generate(2048);
  return key;
}

}  // namespace Quellora::testing
