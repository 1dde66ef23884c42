/*
 * Produces the chip's Active Authentication signature: the PKCS#8 key is parsed and its type picks
 * the scheme. RSA builds an ISO/IEC 9796-2 block around fresh random bytes from the ByteSource and
 * applies the raw RSA operation. EC signs the challenge with the named digest and turns OpenSSL's
 * DER signature into fixed-width r then s. Failures throw runtime_error with an "active
 * authentication:" prefix.
 */
#include "testing/virtual_chip/ActiveAuthenticator.h"

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <memory>
#include <stdexcept>

#include "testing/virtual_chip/ChipCrypto.h"

namespace Quellora::testing {
namespace {

struct PkeyFree { void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); } };
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// Being noreturn lets sign end on a call to fail with no return statement.
[[noreturn]] void fail(const char* what) { throw std::runtime_error(std::string("active authentication: ") + what); }

Pkey loadKey(const Bytes& der) {
  const unsigned char* cursor = der.data();
  // d2i advances cursor as it parses; info is freed right after conversion, and the key is then
  // owned by Pkey.
  PKCS8_PRIV_KEY_INFO* info = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &cursor, static_cast<long>(der.size()));
  if (!info) fail("private key is no PKCS#8");
  Pkey key(EVP_PKCS82PKEY(info));
  PKCS8_PRIV_KEY_INFO_free(info);
  if (!key) fail("private key unreadable");
  return key;
}

Bytes signRsa(EVP_PKEY* key, const Bytes& challenge, ByteSource& random) {
  // k is the modulus length in bytes, for example 256 for RSA-2048.
  const size_t k = static_cast<size_t>(EVP_PKEY_get_size(key));
  const size_t hashSize = 20;
  // The block 6A || M1 || SHA-1(M1 || challenge) || BC is k bytes long when M1 has k − 22 bytes;
  // for RSA-2048 that is 1 + 234 + 20 + 1 = 256.
  if (k < hashSize + 3) fail("RSA key too small");
  // M1 is random, so signing the same challenge twice gives different signatures, and each call
  // takes k − 22 bytes from the source.
  Bytes m1 = random.take(k - hashSize - 2);
  Bytes block{0x6A};
  block.insert(block.end(), m1.begin(), m1.end());
  Bytes message = m1;
  message.insert(message.end(), challenge.begin(), challenge.end());
  Bytes digest = ChipCrypto::sha1(message);
  block.insert(block.end(), digest.begin(), digest.end());
  block.push_back(0xBC);
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(key, nullptr), EVP_PKEY_CTX_free);
  size_t size = k;
  Bytes signature(k);
  // With RSA_NO_PADDING the signature is the raw private-key operation on the prepared block,
  // which is why the block is built to exactly k bytes.
  if (!ctx || EVP_PKEY_sign_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_NO_PADDING) != 1 ||
      EVP_PKEY_sign(ctx.get(), signature.data(), &size, block.data(), block.size()) != 1) {
    fail("RSA signature");
  }
  signature.resize(size);
  return signature;
}

Bytes signEc(EVP_PKEY* key, const Bytes& challenge, const std::string& digestName) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // The digest is looked up by name, for example "SHA256".
  const EVP_MD* md = EVP_get_digestbyname(digestName.c_str());
  if (!md) fail("unknown digest");
  size_t size = 0;
  // The first EVP_DigestSign call, with a null buffer, only reports the largest DER size; the
  // second call writes the signature.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, md, nullptr, key) != 1 ||
      EVP_DigestSign(ctx.get(), nullptr, &size, challenge.data(), challenge.size()) != 1) {
    fail("ECDSA signature");
  }
  Bytes der(size);
  if (EVP_DigestSign(ctx.get(), der.data(), &size, challenge.data(), challenge.size()) != 1) fail("ECDSA signature");
  const unsigned char* cursor = der.data();
  ECDSA_SIG* sig = d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(size));
  if (!sig) fail("ECDSA signature encoding");
  BIGNUM* order = nullptr;
  EVP_PKEY_get_bn_param(key, "order", &order);
  // The width comes from the curve order, for example 32 bytes for P-256, which gives a 64-byte
  // result; without an order, the key bits are rounded up to whole bytes.
  size_t width = order ? static_cast<size_t>(BN_num_bytes(order)) : (static_cast<size_t>(EVP_PKEY_get_bits(key)) + 7) / 8;
  BN_free(order);
  Bytes plain(2 * width);
  // BN_bn2binpad pads with leading zeros, so r and s each fill exactly width bytes even when their
  // top bytes are zero.
  BN_bn2binpad(ECDSA_SIG_get0_r(sig), plain.data(), static_cast<int>(width));
  BN_bn2binpad(ECDSA_SIG_get0_s(sig), plain.data() + width, static_cast<int>(width));
  ECDSA_SIG_free(sig);
  return plain;
}

}  // namespace

Bytes ActiveAuthenticator::sign(const Bytes& privateKeyDer, const Bytes& challenge, const std::string& ecDigest,
                                ByteSource& random) {
  Pkey key = loadKey(privateKeyDer);
  // ecDigest is not used for RSA keys and random is not used for EC keys; any other key type
  // reaches fail.
  if (EVP_PKEY_is_a(key.get(), "RSA")) return signRsa(key.get(), challenge, random);
  if (EVP_PKEY_is_a(key.get(), "EC")) return signEc(key.get(), challenge, ecDigest);
  fail("key is neither RSA nor EC");
}

}  // namespace Quellora::testing
