/*
 * Computes one-shot SHA digests through OpenSSL's EVP interface: each fixed-algorithm function
 * hands its EVP_MD to digest, while calcHash first maps a name to one with digestNamed. Any
 * OpenSSL failure is raised as ZUDIvevaravIrarazError UnexpectedError, and an unknown name as
 * InvalidHashAlgorithmSpecified.
 */
#include "chip/crypto/Hashes.h"

#include <openssl/evp.h>

#include <algorithm>
#include <string>

#include "chip/base/ZUDIvevaravIrarazError.h"
#include "chip/crypto/OpenSslHandles.h"

namespace Quellora {

namespace {
// Lowers ASCII letters only; every other byte stays as it is.
std::string lowerCased(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return lower;
}

[[noreturn]] void unexpected() { throw ZUDIvevaravIrarazError(ZUDIvevaravIrarazError::Kind::UnexpectedError); }

Bytes digest(const EVP_MD* md, ByteView data) {
  openssl::DigestContext context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), md, nullptr) != 1) unexpected();
  if (EVP_DigestUpdate(context.get(), data.data(), data.size()) != 1) unexpected();
  // Sized from the digest, e.g. 32 bytes for SHA-256, then trimmed to the length OpenSSL reports.
  Bytes result(static_cast<size_t>(EVP_MD_get_size(md)));
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(context.get(), result.data(), &size) != 1) unexpected();
  result.resize(size);
  return result;
}

const EVP_MD* digestNamed(std::string_view name) {
  // Case is ignored but spelling is not: "SHA256" matches, while "SHA-256" lowers to "sha-256" and
  // raises.
  std::string lower = lowerCased(name);
  if (lower == "sha1") return EVP_sha1();
  if (lower == "sha224") return EVP_sha224();
  if (lower == "sha256") return EVP_sha256();
  if (lower == "sha384") return EVP_sha384();
  if (lower == "sha512") return EVP_sha512();
  throw ZUDIvevaravIrarazError(ZUDIvevaravIrarazError::Kind::InvalidHashAlgorithmSpecified);
}
}  // namespace

Bytes calcSHA1Hash(ByteView data) { return digest(EVP_sha1(), data); }
Bytes calcSHA224Hash(ByteView data) { return digest(EVP_sha224(), data); }
Bytes calcSHA256Hash(ByteView data) { return digest(EVP_sha256(), data); }
Bytes calcSHA384Hash(ByteView data) { return digest(EVP_sha384(), data); }
Bytes calcSHA512Hash(ByteView data) { return digest(EVP_sha512(), data); }

Bytes calcHash(ByteView data, std::string_view hashAlgorithm) {
  return digest(digestNamed(hashAlgorithm), data);
}

}  // namespace Quellora
