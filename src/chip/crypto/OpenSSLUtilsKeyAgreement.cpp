// Key agreement (DH, ECDH) and OID encoding of OpenSSLUtils.

#include <openssl/core_names.h>
#include <openssl/dh.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/param_build.h>

#include <climits>
#include <mutex>
#include <string>

#include "chip/base/ChipLogger.h"
#include "chip/base/ZUDIvevaravIrarazError.h"
#include "chip/crypto/OpenSSLUtils.h"
#include "chip/crypto/OpenSslHandles.h"

namespace Quellora {

namespace {
// DH and DHX keys take the same paths here.
bool isDh(int type) { return type == EVP_PKEY_DH || type == EVP_PKEY_DHX; }

// Null when the key lacks the parameter; the returned number belongs to the caller.
openssl::BigNum bigNumParam(const EVP_PKEY* key, const char* name) {
  BIGNUM* value = nullptr;
  if (EVP_PKEY_get_bn_param(key, name, &value) != 1) return nullptr;
  return openssl::BigNum(value);
}

// 1 < y < p-1, and y^q = 1 mod p when the domain names its subgroup order q.
bool isValidDhPublicValue(const BIGNUM* y, const EVP_PKEY* domain) {
  openssl::BigNum p = bigNumParam(domain, OSSL_PKEY_PARAM_FFC_P);
  openssl::BigNum pMinusOne(p ? BN_dup(p.get()) : nullptr);
  // A missing p, a failed copy or subtraction, or a null y rejects the value.
  if (y == nullptr || !pMinusOne || BN_sub_word(pMinusOne.get(), 1) != 1) return false;
  // Rejects 0, 1, p-1 and anything at or above p; for p = 23 only 2 to 21 pass.
  if (BN_cmp(y, BN_value_one()) <= 0 || BN_cmp(y, pMinusOne.get()) >= 0) return false;
  openssl::BigNum q = bigNumParam(domain, OSSL_PKEY_PARAM_FFC_Q);
  // Without q only the range is checked; with q, y must lie in the order-q subgroup, so y^q mod p
  // must be 1.
  if (!q) return true;
  openssl::BigNumContext context(BN_CTX_new());
  openssl::BigNum power(BN_new());
  return context && power && BN_mod_exp(power.get(), y, q.get(), p.get(), context.get()) == 1 &&
         BN_is_one(power.get());
}

// The curve of an EC key is built on its first point check and kept with the
// key, which frees it; a copy of the key builds its own.
void freeGroup(void*, void* group, CRYPTO_EX_DATA*, int, long, void*) { EC_GROUP_free(static_cast<EC_GROUP*>(group)); }
// When a key is duplicated the copy's slot starts empty, so the two keys never free the same
// group.
int copyNoGroup(CRYPTO_EX_DATA*, const CRYPTO_EX_DATA*, void** group, int, long, void*) {
  *group = nullptr;
  return 1;
}

int groupSlot() {
  // Registered once per process; a negative slot means registration failed, and groupOf then gives
  // null.
  static const int slot = EVP_PKEY_get_ex_new_index(0, nullptr, nullptr, copyNoGroup, freeGroup);
  return slot;
}

// The key's curve, owned by the key; null when it has none.
const EC_GROUP* groupOf(EVP_PKEY* domain) {
  static std::mutex lock;
  const int slot = groupSlot();
  if (slot < 0) return nullptr;
  // Serializes lookup and build, so two threads cannot each build a group and attach one over the
  // other.
  std::lock_guard guard(lock);
  if (auto* kept = static_cast<const EC_GROUP*>(EVP_PKEY_get_ex_data(domain, slot))) return kept;
  OSSL_PARAM* raw = nullptr;
  // Only the domain parameters are exported, which is enough to build the curve.
  if (EVP_PKEY_todata(domain, EVP_PKEY_KEY_PARAMETERS, &raw) != 1) return nullptr;
  openssl::Params params(raw);
  openssl::EcGroup group(EC_GROUP_new_from_params(params.get(), nullptr, nullptr));
  if (!group || EVP_PKEY_set_ex_data(domain, slot, group.get()) != 1) return nullptr;
  // Ownership passes to the key; freeGroup frees the group when the key is freed.
  return group.release();
}

// An encoded point of the domain's curve other than the point at infinity.
bool isValidEcPublicPoint(const Bytes& encoded, EVP_PKEY* domain) {
  const EC_GROUP* group = groupOf(domain);
  if (group == nullptr || encoded.empty()) return false;
  openssl::EcPoint point(EC_POINT_new(group));
  openssl::BigNumContext context(BN_CTX_new());
  // oct2point fails on malformed or wrongly sized encodings; the single byte 00 decodes to
  // infinity, which the next check refuses.
  return point && context && EC_POINT_oct2point(group, point.get(), encoded.data(), encoded.size(), context.get()) == 1 &&
         EC_POINT_is_at_infinity(group, point.get()) == 0 &&
         EC_POINT_is_on_curve(group, point.get(), context.get()) == 1;
}

// A public key with the domain parameters of `domain` and the public part in `publicPart`.
KeyHandle keyInDomain(EVP_PKEY* domain, const OSSL_PARAM* publicPart) {
  OSSL_PARAM* raw = nullptr;
  if (EVP_PKEY_todata(domain, EVP_PKEY_KEY_PARAMETERS, &raw) != 1) return nullptr;
  openssl::Params domainParams(raw);
  // Appends the public part to the exported domain parameters so fromdata gets one list.
  openssl::Params merged(OSSL_PARAM_merge(domainParams.get(), publicPart));
  openssl::KeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, domain, nullptr));
  EVP_PKEY* key = nullptr;
  if (!merged || !context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
      EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_PUBLIC_KEY, merged.get()) != 1) {
    return nullptr;
  }
  return KeyHandle(key);
}

KeyHandle dhKeyFromBytes(const Bytes& bytes, EVP_PKEY* domain) {
  if (bytes.size() > static_cast<size_t>(INT_MAX)) return nullptr;
  // Read as unsigned big-endian; leading zero bytes do not change the value.
  openssl::BigNum y(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
  if (!isValidDhPublicValue(y.get(), domain)) return nullptr;
  openssl::ParamBuilder builder(OSSL_PARAM_BLD_new());
  if (!builder || OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, y.get()) != 1) return nullptr;
  openssl::Params publicPart(OSSL_PARAM_BLD_to_param(builder.get()));
  return publicPart ? keyInDomain(domain, publicPart.get()) : nullptr;
}

KeyHandle ecKeyFromBytes(const Bytes& bytes, EVP_PKEY* domain) {
  if (!isValidEcPublicPoint(bytes, domain)) return nullptr;
  OSSL_PARAM publicPart[] = {
      OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, const_cast<uint8_t*>(bytes.data()), bytes.size()),
      OSSL_PARAM_construct_end(),
  };
  // The parameter refers to bytes, which outlives this call.
  return keyInDomain(domain, publicPart);
}

// The peer's public part passes the checks of its family in the terminal's domain.
bool isValidPeer(EVP_PKEY* terminal, EVP_PKEY* peer) {
  // The terminal's key sets the family; a peer of another family is refused before any value
  // check.
  int type = EVP_PKEY_get_id(terminal);
  if (isDh(type)) {
    if (!isDh(EVP_PKEY_get_id(peer))) return false;
    openssl::BigNum y = bigNumParam(peer, OSSL_PKEY_PARAM_PUB_KEY);
    // The peer's y is checked against the terminal's p and q, not the peer's own domain.
    return isValidDhPublicValue(y.get(), terminal);
  }
  if (type != EVP_PKEY_EC || EVP_PKEY_get_id(peer) != EVP_PKEY_EC) return false;
  auto encoded = OpenSSLUtils::getPublicKeyData(peer);
  // No encoding from getPublicKeyData, or a point off the terminal's curve, refuses the peer.
  return encoded && isValidEcPublicPoint(*encoded, terminal);
}

size_t significantBytes(const Bytes& value) {
  size_t leadingZeros = 0;
  while (leadingZeros < value.size() && value[leadingZeros] == 0) ++leadingZeros;
  return value.size() - leadingZeros;
}

[[noreturn]] void agreementFailed() {
  // Logging the error text also empties the OpenSSL error queue before the throw.
  ChipLogger::openSSL().error("ERROR - %s", {OpenSSLUtils::getOpenSSLError()});
  throw ZUDIvevaravIrarazError::InvalidDataPassed("Unable to compute shared secret");
}
}  // namespace

namespace {
// Digits separated by single dots, at least two arcs: OBJ_txt2obj alone lets "0..1" through.
bool isDottedNumber(std::string_view text) {
  // Refuses "", ".1", "1." and "0..1"; "1.2" passes, "12" fails for lack of a second arc.
  if (text.empty() || text.front() == '.' || text.back() == '.' || text.find("..") != std::string_view::npos) {
    return false;
  }
  return text.find('.') != std::string_view::npos && text.find_first_not_of("0123456789.") == std::string_view::npos;
}
}  // namespace

Bytes OpenSSLUtils::asn1EncodeOID(std::string_view oid) {
  if (!isDottedNumber(oid)) return {};
  std::string text(oid);
  // The flag 1 makes OBJ_txt2obj accept only numeric form, never a short or long name.
  openssl::Asn1Object object(OBJ_txt2obj(text.c_str(), 1));
  int length = object ? i2d_ASN1_OBJECT(object.get(), nullptr) : 0;
  if (length <= 0) return {};
  Bytes encoded(static_cast<size_t>(length));
  unsigned char* cursor = encoded.data();
  if (i2d_ASN1_OBJECT(object.get(), &cursor) != length) return {};
  return encoded;
}

std::optional<Bytes> OpenSSLUtils::getPublicKeyData(EVP_PKEY* from) {
  if (from == nullptr) return std::nullopt;
  int type = EVP_PKEY_get_base_id(from);
  if (isDh(type)) {
    openssl::BigNum y = bigNumParam(from, OSSL_PKEY_PARAM_PUB_KEY);
    if (!y) return std::nullopt;
    // BN_num_bytes drops leading zeros, so in a 2048-bit group a y below 2^2040 gives fewer than
    // 256 bytes.
    Bytes bytes(static_cast<size_t>(BN_num_bytes(y.get())));
    BN_bn2bin(y.get(), bytes.data());
    return bytes;
  }
  if (type == EVP_PKEY_EC) {
    size_t length = 0;
    // The first call, with no buffer, asks only for the length; the second fills the buffer.
    if (EVP_PKEY_get_octet_string_param(from, OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY, nullptr, 0, &length) != 1 ||
        length == 0) {
      return std::nullopt;
    }
    Bytes bytes(length);
    if (EVP_PKEY_get_octet_string_param(from, OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY, bytes.data(), bytes.size(),
                                        &length) != 1) {
      return std::nullopt;
    }
    bytes.resize(length);
    return bytes;
  }
  // Other key types give an empty array, which differs from none.
  return Bytes{};
}

KeyHandle OpenSSLUtils::decodePublicKeyFromBytes(const Bytes& pubKeyData, EVP_PKEY* params) {
  // The domain key's family picks the decoder; types other than DH, DHX and EC give null.
  if (params == nullptr) return nullptr;
  int type = EVP_PKEY_get_base_id(params);
  if (isDh(type)) return dhKeyFromBytes(pubKeyData, params);
  if (type == EVP_PKEY_EC) return ecKeyFromBytes(pubKeyData, params);
  return nullptr;
}

Bytes OpenSSLUtils::computeSharedSecret(EVP_PKEY* privateKeyPair, EVP_PKEY* publicKey) {
  // The peer is validated in the terminal's domain before any derivation.
  if (privateKeyPair == nullptr || publicKey == nullptr || !isValidPeer(privateKeyPair, publicKey)) {
    agreementFailed();
  }
  bool dh = isDh(EVP_PKEY_get_id(privateKeyPair));
  openssl::KeyContext context(EVP_PKEY_CTX_new(privateKeyPair, nullptr));
  size_t length = 0;
  if (!context || EVP_PKEY_derive_init(context.get()) != 1 ||
      (dh && EVP_PKEY_CTX_set_dh_pad(context.get(), 1) != 1) ||
      EVP_PKEY_derive_set_peer(context.get(), publicKey) != 1 ||
      EVP_PKEY_derive(context.get(), nullptr, &length) != 1 || length == 0) {
    agreementFailed();
  }
  Bytes secret(length);
  // The second derive must fill exactly the announced length.
  if (EVP_PKEY_derive(context.get(), secret.data(), &length) != 1 || length != secret.size()) agreementFailed();
  if (dh) {
    // Only the count of significant bytes is logged: a 256-byte DH secret starting with one zero
    // byte logs 255.
    ChipLogger::openSSL().debug("OpenSSLUtils.computeSharedSecret - DH secret len - %d",
                                {static_cast<int>(significantBytes(secret))});
  }
  return secret;
}

}  // namespace Quellora
