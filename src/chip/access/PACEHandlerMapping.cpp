// Step 2 of PACE: the generic mapping of the nonce onto new domain parameters.

#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>

#include <climits>

#include "chip/access/PACEHandler.h"
#include "chip/access/PACEHandlerError.h"
#include "chip/base/ChipLogger.h"
#include "chip/base/ZUDIvevaravIrarazError.h"
#include "chip/crypto/ByteUtils.h"
#include "chip/crypto/OpenSSLUtils.h"
#include "chip/crypto/OpenSslHandles.h"
#include "chip/crypto/TlvUtils.h"

namespace Quellora {

namespace {

using BigNum = openssl::BigNum;

// Every failure of the DH mapping leaves through here as a PACEHandlerError of the DH kind, with
// the reason as what(). Because it is [[noreturn]], callers need no return after their checks.
[[noreturn]] void dhFailed(const std::string& reason) {
  throw PACEHandlerError(PACEHandlerError::Kind::DHKeyAgreementError, reason);
}
// The ECDH counterpart, used by every failure on the elliptic-curve path.
[[noreturn]] void ecdhFailed(const std::string& reason) {
  throw PACEHandlerError(PACEHandlerError::Kind::ECDHKeyAgreementError, reason);
}

// Reads the bytes as an unsigned big-endian integer: {0x01, 0x00} gives 256, and no bytes give
// zero. It returns null above INT_MAX bytes, because BN_bin2bn takes an int length.
BigNum toBigNum(const Bytes& bytes) {
  if (bytes.size() > static_cast<size_t>(INT_MAX)) return nullptr;
  return BigNum(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
}

// Null when the key lacks the parameter; otherwise the BigNum owns the freshly allocated copy.
BigNum bigNumParam(const EVP_PKEY* key, const char* name) {
  BIGNUM* value = nullptr;
  if (EVP_PKEY_get_bn_param(key, name, &value) != 1) return nullptr;
  return BigNum(value);
}

// A key object holding only the domain parameters in `params`.
KeyHandle domainFromParams(const char* type, const OSSL_PARAM* params) {
  // EVP_PKEY_KEY_PARAMETERS builds a key holding domain parameters only. Null on any failure,
  // which each caller turns into its own exception.
  openssl::KeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, type, nullptr));
  EVP_PKEY* key = nullptr;
  if (!context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
      EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_KEY_PARAMETERS, const_cast<OSSL_PARAM*>(params)) != 1) {
    return nullptr;
  }
  return KeyHandle(key);
}

// g~ = g^s * h mod p, with h = Y^x mod p the mapping secret.
KeyHandle doDHMappingAgreement(EVP_PKEY* mappingKey, const Bytes& passportPublicKeyData, const BIGNUM* nonce) {
  // Only p and g are required; q is carried into the new domain only when the mapping key has it.
  BigNum p = bigNumParam(mappingKey, OSSL_PKEY_PARAM_FFC_P);
  BigNum q = bigNumParam(mappingKey, OSSL_PKEY_PARAM_FFC_Q);
  BigNum g = bigNumParam(mappingKey, OSSL_PKEY_PARAM_FFC_G);
  if (!p || !g) dhFailed("Unable to get DH mapping key");
  // The chip's key is decoded against the mapping key's domain. The shared secret bytes are then
  // h, the DH secret of the terminal's mapping key and the chip's key.
  KeyHandle chipKey = OpenSSLUtils::decodePublicKeyFromBytes(passportPublicKeyData, mappingKey);
  if (!chipKey) dhFailed("Unable to decode passports mapping key");
  Bytes secret = OpenSSLUtils::computeSharedSecret(mappingKey, chipKey.get());
  BigNum h = toBigNum(secret);
  // The secret bytes are wiped as soon as they become h, and h is cleared on both the failure path
  // and the success path below.
  OPENSSL_cleanse(secret.data(), secret.size());
  if (!h) dhFailed("Unable to compute the mapping secret");

  BigNum power(BN_new());
  if (!power) dhFailed("Unable to create bn_g");
  BigNum newG(BN_new());
  if (!newG) dhFailed("Unable to create new_g");
  openssl::BigNumContext context(BN_CTX_new());
  // power = g^s mod p, then g~ = power * h mod p. With p = 23, g = 5, s = 3 and h = 4: 5^3 = 125 ≡
  // 10, and 10 * 4 = 40 ≡ 17, so g~ = 17.
  if (!context || BN_mod_exp(power.get(), g.get(), nonce, p.get(), context.get()) != 1 ||
      BN_mod_mul(newG.get(), power.get(), h.get(), p.get(), context.get()) != 1) {
    BN_clear(h.get());
    dhFailed("Failed to generate new parameters");
  }
  BN_clear(h.get());
  // A mapped generator of 0 or 1 generates no usable group, so the run ends here.
  if (BN_cmp(newG.get(), BN_value_one()) <= 0) dhFailed("Failed to generate new parameters");

  // The new domain keeps p (and q) and replaces only g. Step 3 generates the terminal's ephemeral
  // key pair on it.
  openssl::ParamBuilder builder(OSSL_PARAM_BLD_new());
  if (!builder || OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_FFC_P, p.get()) != 1 ||
      (q && OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_FFC_Q, q.get()) != 1) ||
      OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_FFC_G, newG.get()) != 1) {
    dhFailed("Unable to set DH pqg paramerters");
  }
  openssl::Params params(OSSL_PARAM_BLD_to_param(builder.get()));
  KeyHandle result = params ? domainFromParams("DH", params.get()) : nullptr;
  if (!result) dhFailed("Unable to set ephemeral parameters");
  return result;
}

// Exports the key's domain parameters and rebuilds an EC_GROUP from them; null if either step
// fails.
openssl::EcGroup groupOf(EVP_PKEY* key) {
  OSSL_PARAM* raw = nullptr;
  if (EVP_PKEY_todata(key, EVP_PKEY_KEY_PARAMETERS, &raw) != 1) return nullptr;
  openssl::Params params(raw);
  return openssl::EcGroup(EC_GROUP_new_from_params(params.get(), nullptr, nullptr));
}

// A first call with no buffer gets the size, and a second call writes the point. Uncompressed form
// is 04 || x || y, so a 256-bit curve gives 65 bytes. An empty result means failure.
Bytes encodePoint(const EC_GROUP* group, const EC_POINT* point, BN_CTX* context) {
  size_t size = EC_POINT_point2oct(group, point, POINT_CONVERSION_UNCOMPRESSED, nullptr, 0, context);
  Bytes encoded(size);
  if (size == 0 ||
      EC_POINT_point2oct(group, point, POINT_CONVERSION_UNCOMPRESSED, encoded.data(), size, context) != size) {
    return {};
  }
  return encoded;
}

// The curve of `group` with the generator `generator`, as explicit parameters.
KeyHandle ecDomainWithGenerator(const EC_GROUP* group, const EC_POINT* generator, BN_CTX* context) {
  BigNum p(BN_new()), a(BN_new()), b(BN_new()), order(BN_new()), cofactor(BN_new());
  if (!p || !a || !b) ecdhFailed("Unable to get EC group");
  if (!order) ecdhFailed("Unable to create order bignum");
  if (!cofactor) ecdhFailed("Unable to create cofactor bignum");
  // Copies p, a, b, the order and the cofactor unchanged from the standard curve, so only the
  // generator differs.
  if (EC_GROUP_get_curve(group, p.get(), a.get(), b.get(), context) != 1 ||
      EC_GROUP_get_order(group, order.get(), context) != 1 ||
      EC_GROUP_get_cofactor(group, cofactor.get(), context) != 1) {
    ecdhFailed("Unable to get order or cofactor from group");
  }
  Bytes encodedGenerator = encodePoint(group, generator, context);
  openssl::ParamBuilder builder(OSSL_PARAM_BLD_new());
  // Explicit prime-field parameters are needed, because a named curve cannot carry a replaced
  // generator.
  if (encodedGenerator.empty() || !builder ||
      OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_EC_FIELD_TYPE, SN_X9_62_prime_field, 0) != 1 ||
      OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_EC_P, p.get()) != 1 ||
      OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_EC_A, a.get()) != 1 ||
      OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_EC_B, b.get()) != 1 ||
      OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_EC_GENERATOR, encodedGenerator.data(),
                                       encodedGenerator.size()) != 1 ||
      OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_EC_ORDER, order.get()) != 1 ||
      OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_EC_COFACTOR, cofactor.get()) != 1) {
    ecdhFailed("Unable to create ephemeral params");
  }
  openssl::Params params(OSSL_PARAM_BLD_to_param(builder.get()));
  KeyHandle result = params ? domainFromParams("EC", params.get()) : nullptr;
  // The new key is rebuilt into a group and checked with EC_GROUP_check. A failure at any stage
  // gives the same error.
  openssl::EcGroup mapped = result ? groupOf(result.get()) : nullptr;
  if (!mapped || EC_GROUP_check(mapped.get(), context) != 1) ecdhFailed("Unable to configure new ephemeral params");
  return result;
}

// H = x*Y: the chip's point, which must lie on the curve and not be infinity,
// times the terminal's mapping private key; null when there is no such point.
openssl::EcPoint computeECDHMappingKeyPoint(EVP_PKEY* privateKey, const Bytes& inputKey, const EC_GROUP* group,
                                           BN_CTX* context) {
  // The decoded key is only tested and then dropped; the same bytes are parsed again into
  // chipPoint on `group`.
  if (!OpenSSLUtils::decodePublicKeyFromBytes(inputKey, privateKey)) return nullptr;
  BigNum scalar = bigNumParam(privateKey, OSSL_PKEY_PARAM_PRIV_KEY);
  openssl::EcPoint chipPoint(EC_POINT_new(group));
  openssl::EcPoint h(EC_POINT_new(group));
  // The chain stops at the first false, and each step needs the one before it; a product at
  // infinity also counts as failure.
  const bool computed =
      scalar && chipPoint && h &&
      EC_POINT_oct2point(group, chipPoint.get(), inputKey.data(), inputKey.size(), context) == 1 &&
      EC_POINT_mul(group, h.get(), nullptr, chipPoint.get(), scalar.get(), context) == 1 &&
      EC_POINT_is_at_infinity(group, h.get()) == 0;
  // The scalar is a copy of the private key, so it is cleared whatever the outcome.
  if (scalar) BN_clear(scalar.get());
  return computed ? std::move(h) : nullptr;
}

// G~ = s*G + H.
KeyHandle doECDHMappingAgreement(EVP_PKEY* mappingKey, const Bytes& passportPublicKeyData, const BIGNUM* nonce) {
  openssl::EcGroup group = groupOf(mappingKey);
  if (!group) ecdhFailed("Unable to get EC group");
  openssl::BigNumContext context(BN_CTX_new());
  openssl::EcPoint h = context ? computeECDHMappingKeyPoint(mappingKey, passportPublicKeyData, group.get(), context.get())
                               : nullptr;
  if (!h) {
    ecdhFailed("Failed to compute new shared secret mapping point from mapping key and passport public mapping key");
  }
  openssl::EcPoint generator(EC_POINT_new(group.get()));
  if (!generator) ecdhFailed("Unable to create new mapping generator point");
  // EC_POINT_mul computes n*G + m*Q. With n = s, Q = H and m = 1, this gives s*G + H in one call.
  // A result at infinity is refused.
  if (EC_POINT_mul(group.get(), generator.get(), nonce, h.get(), BN_value_one(), context.get()) != 1 ||
      EC_POINT_is_at_infinity(group.get(), generator.get()) == 1) {
    ecdhFailed("Failed to map nonce to get new generator params");
  }
  return ecDomainWithGenerator(group.get(), generator.get(), context.get());
}

}  // namespace

// Throws when no mapping type is known, and sends IM to doPACEStep2IM. Any other type is handled
// as the generic mapping.
KeyHandle PACEHandler::doStep2(const Bytes& passportNonce) {
  const ChipLogger& log = ChipLogger::pace();
  log.debug("Doing PACE Step2...");
  if (!mappingType_) throw ZUDIvevaravIrarazError::PACEError("Step2GM", "Unsupported Mapping Type");
  if (*mappingType_ == PACEMappingType::IM) {
    log.debug("   Using Integrated Mapping (IM)...");
    return doPACEStep2IM(passportNonce);
  }
  log.debug("   Using General Mapping (GM)...");
  return doPACEStep2GM(passportNonce);
}

// Always throws, so a chip that offers only IM cannot complete step 2.
KeyHandle PACEHandler::doPACEStep2IM(const Bytes&) {
  throw ZUDIvevaravIrarazError::PACEError("Step2IM", "IM not yet implemented");
}

KeyHandle PACEHandler::doPACEStep2GM(const Bytes& passportNonce) {
  const ChipLogger& log = ChipLogger::pace();
  // The terminal's mapping key pair, on the standard domain parameters.
  KeyHandle mappingKey = createMappingKey();
  if (!mappingKey) throw ZUDIvevaravIrarazError::PACEError("Step2GM", "Unable to create the mapping key");
  std::optional<Bytes> terminalMappingKey = OpenSSLUtils::getPublicKeyData(mappingKey.get());
  if (!terminalMappingKey || terminalMappingKey->empty()) {
    throw ZUDIvevaravIrarazError::PACEError("Step2GM", "Unable to get public key from mapping key");
  }
  log.debug("public mapping key - %s", {publicArgument(hexArgument(*terminalMappingKey, true))});
  log.debug("Sending public mapping key to passport..");
  // The terminal's public mapping key goes out in data object 81 of a General Authenticate, and
  // the chip's public mapping key is taken from object 82 of the answer.
  ResponseAPDU answer = tagReader()->sendGeneralAuthenticate(wrapDO(0x81, *terminalMappingKey), 256, false);
  Bytes chipMappingKey = unwrapDO(0x82, answer.data);
  log.debug("Received passports public mapping key");
  log.debug("   public mapping key - %s", {publicArgument(hexArgument(chipMappingKey, true))});

  // s from step 1, read as a big-endian integer.
  BigNum nonce = toBigNum(passportNonce);
  if (!nonce) throw ZUDIvevaravIrarazError::PACEError("Step2GM", "Unable to convert picc nonce to bignum");
  // Declared after nonce, so it is destroyed first: s is zeroed on every exit, including throws
  // from the agreements, before BigNum frees it.
  struct Clear {
    BIGNUM* number;
    ~Clear() { BN_clear(number); }
  } clearNonce{nonce.get()};
  // The exact strings "DH" and "ECDH" pick the agreement; any other value throws.
  if (agreementAlg() == "DH") {
    log.debug("Doing DH Mapping agreement");
    return doDHMappingAgreement(mappingKey.get(), chipMappingKey, nonce.get());
  }
  if (agreementAlg() == "ECDH") {
    log.debug("Doing ECDH Mapping agreement");
    return doECDHMappingAgreement(mappingKey.get(), chipMappingKey, nonce.get());
  }
  throw ZUDIvevaravIrarazError::PACEError("Step2GM", "Unsupported agreement algorithm");
}

}  // namespace Quellora
