/*
 * Generates key pairs through OpenSSL EVP_PKEY_CTX, by algorithm name plus one parameter, and
 * exports each pair as DER. The private key is PKCS#8 and the public key is SubjectPublicKeyInfo.
 * ec names a curve group, rsa sets the modulus size, and dh picks one of three named DHX groups.
 * forParameterId maps PACE parameter ids onto those. Every failure throws runtime_error prefixed
 * "test keys: ".
 */
#include "testing/virtual_chip/TestKeys.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/params.h>
#include <openssl/x509.h>

#include <memory>
#include <stdexcept>

namespace Quellora::testing {
namespace {

// Frees the generated key when the temporary Pkey dies at the end of the caller's full expression,
// even if exportPair throws.
struct PkeyFree { void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); } };
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// noreturn lets forParameterId's default branch end without a return.
[[noreturn]] void fail(const std::string& what) { throw std::runtime_error("test keys: " + what); }

TestKeys::Pair exportPair(EVP_PKEY* key) {
  TestKeys::Pair pair;
  PKCS8_PRIV_KEY_INFO* info = EVP_PKEY2PKCS8(key);
  if (!info) fail("no PKCS#8 form");
  unsigned char* der = nullptr;
  int length = i2d_PKCS8_PRIV_KEY_INFO(info, &der);
  PKCS8_PRIV_KEY_INFO_free(info);
  if (length <= 0) fail("PKCS#8 encoding");
  pair.privateKey.assign(der, der + length);
  // The private-key DER is wiped before it is released; the public-key buffer below is freed
  // normally.
  OPENSSL_clear_free(der, static_cast<size_t>(length));
  // Reset so that i2d_PUBKEY allocates a fresh buffer instead of writing into the one just freed.
  der = nullptr;
  length = i2d_PUBKEY(key, &der);
  if (length <= 0) fail("public key encoding");
  pair.publicKeyInfo.assign(der, der + length);
  OPENSSL_free(der);
  return pair;
}

// Uses the default library context; params are applied after keygen_init and before keygen, and
// any failing step throws.
Pkey generate(const char* type, OSSL_PARAM* params) {
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_from_name(nullptr, type, nullptr),
                                                                  EVP_PKEY_CTX_free);
  EVP_PKEY* key = nullptr;
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_params(ctx.get(), params) != 1 ||
      EVP_PKEY_keygen(ctx.get(), &key) != 1) {
    fail(std::string("cannot generate ") + type + " key");
  }
  return Pkey(key);
}

}  // namespace

TestKeys::Pair TestKeys::ec(const std::string& curveName) {
  // Copied because the param constructor takes a non-const char*. Size 0 makes OpenSSL take the
  // length up to the terminating NUL.
  std::string name = curveName;
  OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, name.data(), 0),
                         OSSL_PARAM_construct_end()};
  return exportPair(generate("EC", params).get());
}

TestKeys::Pair TestKeys::rsa(int bits) {
  // The param points at this local, which must outlive the generate call.
  size_t size = static_cast<size_t>(bits);
  OSSL_PARAM params[] = {OSSL_PARAM_construct_size_t(OSSL_PKEY_PARAM_RSA_BITS, &size), OSSL_PARAM_construct_end()};
  return exportPair(generate("RSA", params).get());
}

TestKeys::Pair TestKeys::dh(int parameterId) {
  static const char* names[] = {"dh_1024_160", "dh_2048_224", "dh_2048_256"};
  // Ids outside 0-2 throw before the names table is indexed.
  if (parameterId < 0 || parameterId > 2) fail("no DH group " + std::to_string(parameterId));
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, const_cast<char*>(names[parameterId]), 0),
      OSSL_PARAM_construct_end()};
  return exportPair(generate("DHX", params).get());
}

// Ids 3-7 and above 18 throw. For example, 12 gives a prime256v1 key and 1 gives the dh_2048_224
// group.
TestKeys::Pair TestKeys::forParameterId(int parameterId) {
  switch (parameterId) {
    case 0:
    case 1:
    case 2: return dh(parameterId);
    case 8: return ec("prime192v1");
    case 9: return ec("brainpoolP192r1");
    case 10: return ec("secp224r1");
    case 11: return ec("brainpoolP224r1");
    case 12: return ec("prime256v1");
    case 13: return ec("brainpoolP256r1");
    case 14: return ec("brainpoolP320r1");
    case 15: return ec("secp384r1");
    case 16: return ec("brainpoolP384r1");
    case 17: return ec("brainpoolP512r1");
    case 18: return ec("secp521r1");
    default: fail("no domain parameters " + std::to_string(parameterId));
  }
}

}  // namespace Quellora::testing
