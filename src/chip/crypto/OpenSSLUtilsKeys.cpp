// Public keys and raw signature checks of OpenSSLUtils.

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <algorithm>
#include <climits>
#include <initializer_list>

#include "chip/crypto/OpenSSLUtils.h"
#include "chip/crypto/OpenSslHandles.h"

namespace Quellora {

namespace {
// The key of a DER SubjectPublicKeyInfo whose type is one of `types`.
KeyHandle readPublicKey(const Bytes& data, std::initializer_list<int> types) {
  // d2i_PUBKEY takes its length as long, so larger inputs are refused before the cast could turn
  // them negative or short.
  if (data.size() > static_cast<size_t>(LONG_MAX)) {
    throw OpenSSLError(OpenSSLError::Kind::UnableToReadECPublicKey, "Failed to load");
  }
  // d2i_PUBKEY moves the cursor past what it parsed; a local copy leaves the caller's buffer
  // pointer untouched.
  const unsigned char* cursor = data.data();
  // Empty input is not handed to the parser; the null handle then fails the check below.
  KeyHandle key(data.empty() ? nullptr : d2i_PUBKEY(nullptr, &cursor, static_cast<long>(data.size())));
  // The key's base type must be in the list: an EC key given to readRSAPublicKey has base id
  // EVP_PKEY_EC, finds no match in {RSA, RSA_PSS} and throws.
  if (!key || std::find(types.begin(), types.end(), EVP_PKEY_get_base_id(key.get())) == types.end()) {
    throw OpenSSLError(OpenSSLError::Kind::UnableToReadECPublicKey, "Failed to load");
  }
  return key;
}
}  // namespace

KeyHandle OpenSSLUtils::readRSAPublicKey(const Bytes& data) {
  // Keys with the RSA-PSS type are accepted as well as plain RSA keys.
  return readPublicKey(data, {EVP_PKEY_RSA, EVP_PKEY_RSA_PSS});
}

KeyHandle OpenSSLUtils::readECPublicKey(const Bytes& data) { return readPublicKey(data, {EVP_PKEY_EC}); }

KeyHandle OpenSSLUtils::readRSAOrECPublicKey(const Bytes& data) {
  try {
    // Only OpenSSLError is turned into a null handle; any other exception still propagates.
    return readPublicKey(data, {EVP_PKEY_EC, EVP_PKEY_RSA, EVP_PKEY_RSA_PSS});
  } catch (const OpenSSLError&) {
    return nullptr;
  }
}

// Runs the raw public-key operation with no padding, so the whole recovered block, padding and
// digest included, goes back for the caller to check.
Bytes OpenSSLUtils::decryptRSASignature(const Bytes& signature, EVP_PKEY* pubKey) {
  auto failed = [] {
    return OpenSSLError(OpenSSLError::Kind::UnableToDecryptRSASignature,
                        "RSA_public_decrypt failed - " + getOpenSSLError());
  };
  // Only plain RSA keys pass; an RSA-PSS key accepted by readRSAPublicKey is refused here.
  if (pubKey == nullptr || EVP_PKEY_get_base_id(pubKey) != EVP_PKEY_RSA) throw failed();
  openssl::KeyContext context(EVP_PKEY_CTX_new(pubKey, nullptr));
  if (!context || EVP_PKEY_verify_recover_init(context.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_NO_PADDING) != 1) {
    throw failed();
  }
  // The buffer has the key's size in bytes, 256 for a 2048-bit modulus; length goes in as the room
  // available and comes back as the bytes written.
  Bytes block(static_cast<size_t>(EVP_PKEY_get_size(pubKey)));
  size_t length = block.size();
  // A recovered length of zero counts as failure like a failed call.
  if (EVP_PKEY_verify_recover(context.get(), block.data(), &length, signature.data(), signature.size()) != 1 ||
      length == 0) {
    throw failed();
  }
  block.resize(length);
  return block;
}

bool OpenSSLUtils::verifyECDSASignature(EVP_PKEY* publicKey, const Bytes& signature, const Bytes& data,
                                        std::string_view digestType) {
  size_t half = signature.size() / 2;
  // Refuses signatures of 0 or 1 byte, and halves too long for BN_bin2bn's int length.
  if (half == 0 || half > static_cast<size_t>(INT_MAX)) return false;
  openssl::EcdsaSignature plain(ECDSA_SIG_new());
  // The plain form is r followed by s of equal size: a 64-byte P-256 signature gives r from bytes
  // 0-31 and s from bytes 32-63.
  openssl::BigNum r(BN_bin2bn(signature.data(), static_cast<int>(half), nullptr));
  openssl::BigNum s(BN_bin2bn(signature.data() + half, static_cast<int>(half), nullptr));
  // ECDSA_SIG_set0 takes ownership of r and s only when it succeeds, so the handles let go only
  // after success and free them on any earlier return.
  if (!plain || !r || !s || ECDSA_SIG_set0(plain.get(), r.get(), s.get()) != 1) return false;
  r.release();
  s.release();
  // The first call only measures the DER length; the second writes into the sized buffer and must
  // give the same count.
  int length = i2d_ECDSA_SIG(plain.get(), nullptr);
  if (length <= 0) return false;
  Bytes der(static_cast<size_t>(length));
  unsigned char* cursor = der.data();
  if (i2d_ECDSA_SIG(plain.get(), &cursor) != length) return false;
  // The DER form is what verifySignature checks, with digestType naming the scheme.
  return verifySignature(data, der, publicKey, digestType);
}

}  // namespace Quellora
