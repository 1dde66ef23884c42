/*
 * Runs the terminal side of a PACE key agreement over a ReaderSession. It sets up the protocol,
 * turns the chip's encrypted nonce into the nonce with a key derived from the password, and maps
 * the domain to a new generator. It then agrees an ephemeral secret, checks authentication tokens
 * both ways, and starts secure messaging with the derived keys. Domain holds either an elliptic
 * curve or a DH group and hides the difference behind publicKey, agree and map. A status other
 * than 9000 at any step ends the run with that status in the outcome, while a malformed answer or
 * a wrong chip token throws.
 */
#include "PaceTerminal.h"

#include <algorithm>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/params.h>

#include <stdexcept>

#include "testing/virtual_chip/ChipCrypto.h"
#include "testing/virtual_chip/Der.h"
#include "testing/virtual_chip/Tlv.h"

namespace Quellora::testing {
namespace {

// Left-pads with zeros to exactly width bytes, so coordinates and shared secrets have a fixed
// length.
Bytes toBytes(const BIGNUM* bn, size_t width) {
  Bytes out(width);
  BN_bn2binpad(bn, out.data(), static_cast<int>(width));
  return out;
}

// Returns a new BIGNUM that the caller must BN_free.
BIGNUM* fromBytes(const Bytes& b) { return BN_bin2bn(b.data(), static_cast<int>(b.size()), nullptr); }

// Domain parameters on the terminal side: a curve (group) or a DH group (p, q, g).
struct Domain {
  // Only one form is filled: group for a curve, or p, q and g for DH; elliptic() tells them apart
  // by whether group is set. The destructor frees whichever objects are set.
  EC_GROUP* group = nullptr;
  BIGNUM* p = nullptr;
  BIGNUM* q = nullptr;
  BIGNUM* g = nullptr;
  BN_CTX* ctx = BN_CTX_new();

  ~Domain() {
    EC_GROUP_free(group);
    BN_free(p);
    BN_free(q);
    BN_free(g);
    BN_CTX_free(ctx);
  }
  bool elliptic() const { return group != nullptr; }
  const BIGNUM* order() const { return group ? EC_GROUP_get0_order(group) : q; }
  // Gives the byte width of a coordinate or of p; for example a 256-bit curve gives (256 + 7) / 8
  // = 32 and a 521-bit curve gives 66.
  size_t width() const {
    return group ? (static_cast<size_t>(EC_GROUP_get_degree(group)) + 7) / 8 : static_cast<size_t>(BN_num_bytes(p));
  }

  BIGNUM* randomScalar() const {
    BIGNUM* k = BN_new();
    do {
      // Retries until the value is nonzero, so the scalar lies in 1 to order-1.
      BN_rand_range(k, order());
    } while (BN_is_zero(k));
    return k;
  }
  Bytes encode(const EC_POINT* point) const {
    // An uncompressed point is one prefix byte plus two coordinates, so 65 bytes on a 256-bit
    // curve.
    Bytes out(1 + 2 * width());
    EC_POINT_point2oct(group, point, POINT_CONVERSION_UNCOMPRESSED, out.data(), out.size(), ctx);
    return out;
  }
  EC_POINT* decode(const Bytes& bytes) const {
    EC_POINT* point = EC_POINT_new(group);
    if (EC_POINT_oct2point(group, point, bytes.data(), bytes.size(), ctx) != 1) {
      EC_POINT_free(point);
      throw std::runtime_error("chip sent no point");
    }
    return point;
  }
  // k * G (or g^k)
  Bytes publicKey(const BIGNUM* k) const {
    if (group) {
      EC_POINT* point = EC_POINT_new(group);
      EC_POINT_mul(group, point, k, nullptr, nullptr, ctx);
      Bytes out = encode(point);
      EC_POINT_free(point);
      return out;
    }
    BIGNUM* y = BN_new();
    BN_mod_exp(y, g, k, p, ctx);
    // The DH public value keeps its minimal length, unlike the padded shared secret.
    Bytes out = toBytes(y, static_cast<size_t>(BN_num_bytes(y)));  // minimal, no leading zero
    BN_free(y);
    return out;
  }
  // k * peer (or peer^k), as a point or a number.
  Bytes agree(const BIGNUM* k, const Bytes& peer) const {
    if (group) {
      EC_POINT* other = decode(peer);
      EC_POINT* shared = EC_POINT_new(group);
      EC_POINT_mul(group, shared, nullptr, other, k, ctx);
      BIGNUM* x = BN_new();
      // Only the x coordinate of the shared point forms the secret, padded to the curve's width.
      EC_POINT_get_affine_coordinates(group, shared, x, nullptr, ctx);
      Bytes out = toBytes(x, width());
      BN_free(x);
      EC_POINT_free(shared);
      EC_POINT_free(other);
      return out;
    }
    BIGNUM* y = fromBytes(peer);
    BIGNUM* shared = BN_new();
    BN_mod_exp(shared, y, k, p, ctx);
    // The DH secret is padded to the byte length of p.
    Bytes out = toBytes(shared, width());
    BN_free(shared);
    BN_free(y);
    return out;
  }
  // Generic mapping: G~ = s*G + k*peer, or g~ = g^s * peer^k mod p.
  void map(const BIGNUM* s, const BIGNUM* k, const Bytes& peer) {
    if (group) {
      EC_POINT* other = decode(peer);
      EC_POINT* h = EC_POINT_new(group);
      EC_POINT_mul(group, h, nullptr, other, k, ctx);
      EC_POINT* mapped = EC_POINT_new(group);
      // Computes s*G + 1*h with h = k*peer, then installs the result as the group's generator with
      // the same order and cofactor. Every later publicKey call uses that new generator.
      EC_POINT_mul(group, mapped, s, h, BN_value_one(), ctx);
      BIGNUM* order = BN_dup(EC_GROUP_get0_order(group));
      BIGNUM* cofactor = BN_dup(EC_GROUP_get0_cofactor(group));
      EC_GROUP_set_generator(group, mapped, order, cofactor);
      BN_free(order);
      BN_free(cofactor);
      EC_POINT_free(mapped);
      EC_POINT_free(h);
      EC_POINT_free(other);
      return;
    }
    BIGNUM* y = fromBytes(peer);
    BIGNUM* h = BN_new();
    BIGNUM* gs = BN_new();
    BN_mod_exp(h, y, k, p, ctx);
    BN_mod_exp(gs, g, s, p, ctx);
    // Overwrites g with g^s * peer^k mod p, so every later publicKey uses the mapped generator.
    BN_mod_mul(g, gs, h, p, ctx);
    BN_free(gs);
    BN_free(h);
    BN_free(y);
  }
};

void loadDomain(Domain& domain, int parameterId) {
  static const int curves[] = {NID_X9_62_prime192v1, NID_brainpoolP192r1, NID_secp224r1, NID_brainpoolP224r1,
                               NID_X9_62_prime256v1, NID_brainpoolP256r1, NID_brainpoolP320r1, NID_secp384r1,
                               NID_brainpoolP384r1, NID_brainpoolP512r1, NID_secp521r1};
  // Ids 8 to 18 index the 11-entry curve table from its start; otherwise the id indexes the three
  // DH group names directly.
  if (parameterId >= 8 && parameterId <= 18) {
    domain.group = EC_GROUP_new_by_curve_name(curves[parameterId - 8]);
    return;
  }
  static const char* groups[] = {"dh_1024_160", "dh_2048_224", "dh_2048_256"};
  // Generating DHX parameters for a named group yields that group's p, q and g, which the domain
  // then owns and frees.
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "DHX", nullptr);
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, const_cast<char*>(groups[parameterId]), 0),
      OSSL_PARAM_construct_end()};
  EVP_PKEY* key = nullptr;
  EVP_PKEY_paramgen_init(ctx);
  EVP_PKEY_CTX_set_params(ctx, params);
  EVP_PKEY_paramgen(ctx, &key);
  EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_FFC_P, &domain.p);
  EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_FFC_Q, &domain.q);
  EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_FFC_G, &domain.g);
  EVP_PKEY_free(key);
  EVP_PKEY_CTX_free(ctx);
}

// Wraps the object in a 7C container; tag 0 with an empty value gives an empty 7C, as sent for the
// first nonce request.
Bytes dynamicData(uint32_t tag, const Bytes& value) { return Tlv::encode(0x7C, value.empty() && tag == 0 ? Bytes{} : Tlv::encode(tag, value)); }

}  // namespace

PaceTerminal::Outcome PaceTerminal::run(ReaderSession& reader, const PaceOption& option, const std::string& password) {
  // The last character of the OID string picks the cipher and key size: '1' means triple DES, and
  // anything else means AES. '3' gives 192 bits, '4' gives 256, and any other character gives 128,
  // so an OID ending in '2' gives AES-128.
  const char cipherArc = option.oid.back();
  const CipherFamily family = cipherArc == '1' ? CipherFamily::tripleDes : CipherFamily::aes;
  const int keyBits = cipherArc == '3' ? 192 : cipherArc == '4' ? 256 : 128;
  Domain domain;
  loadDomain(domain, option.parameterId);

  // On any status other than 9000, records that status in the outcome and returns nothing, which
  // makes the caller return early.
  auto exchange = [&](uint8_t cla, uint8_t ins, uint8_t p1, uint8_t p2, const Bytes& data, std::optional<size_t> ne,
                      Outcome& outcome) -> std::optional<Bytes> {
    auto answer = reader.send(ReaderSession::command(cla, ins, p1, p2, data, ne));
    if (answer.sw != 0x9000) {
      outcome.failingStatus = answer.sw;
      return std::nullopt;
    }
    return answer.data;
  };
  // Unwraps the 7C container and its single inner object, and throws if either tag is not the one
  // expected.
  auto inner = [](const Bytes& answer, uint32_t tag) {
    auto outer = Tlv::read(answer);
    if (!outer || outer->tag != 0x7C) throw std::runtime_error("answer is no 7C object");
    auto object = Tlv::read(outer->value);
    if (!object || object->tag != tag) throw std::runtime_error("unexpected object in answer");
    return object->value;
  };

  Outcome outcome;
  // Carries the protocol OID under tag 80 and reference 01 under tag 83.
  Bytes mse = Der::join({Tlv::encode(0x80, Der::oidContent(option.oid)), Tlv::encode(0x83, {0x01})});
  if (!exchange(0x00, 0x22, 0xC1, 0xA4, mse, std::nullopt, outcome)) return outcome;

  // The steps before the token use class 0x10 to mark a chained command; the token step uses 0x00
  // to close the chain.
  auto nonceAnswer = exchange(0x10, 0x86, 0x00, 0x00, dynamicData(0, {}), 256, outcome);
  if (!nonceAnswer) return outcome;
  // The password key comes from the SHA-1 of the password text with counter 3.
  Bytes seed = ChipCrypto::sha1(Bytes(password.begin(), password.end()));
  Bytes passwordKey = ChipCrypto::deriveKey(seed, 3, family, keyBits);
  Bytes z = inner(*nonceAnswer, 0x80);
  Bytes nonce = family == CipherFamily::aes ? ChipCrypto::aesCbc(passwordKey, {}, z, false)
                                            : ChipCrypto::tripleDes(passwordKey, {}, z, false);

  // The mapping key is freed on every path, the early return included.
  BIGNUM* mappingKey = domain.randomScalar();
  auto mappingAnswer = exchange(0x10, 0x86, 0x00, 0x00, dynamicData(0x81, domain.publicKey(mappingKey)), 256, outcome);
  if (!mappingAnswer) {
    BN_free(mappingKey);
    return outcome;
  }
  BIGNUM* s = fromBytes(nonce);
  // The mapping must come before the ephemeral key is drawn, because publicKey then uses the
  // mapped generator.
  domain.map(s, mappingKey, inner(*mappingAnswer, 0x82));
  BN_free(s);
  BN_free(mappingKey);

  BIGNUM* ephemeral = domain.randomScalar();
  Bytes terminalKey = domain.publicKey(ephemeral);
  auto keyAnswer = exchange(0x10, 0x86, 0x00, 0x00, dynamicData(0x83, terminalKey), 256, outcome);
  if (!keyAnswer) {
    BN_free(ephemeral);
    return outcome;
  }
  Bytes chipKey = inner(*keyAnswer, 0x84);
  Bytes secret = domain.agree(ephemeral, chipKey);
  BN_free(ephemeral);
  // Counters 1 and 2 give the encryption key and the MAC key from the same shared secret.
  Bytes ksEnc = ChipCrypto::deriveKey(secret, 1, family, keyBits);
  Bytes ksMac = ChipCrypto::deriveKey(secret, 2, family, keyBits);
  auto token = [&](Bytes key) {
    // A DH value enters the token in its minimal form, however it travelled.
    if (!domain.elliptic()) key.erase(key.begin(), std::find_if(key.begin(), key.end(), [](uint8_t b) { return b != 0; }));
    Bytes object = Tlv::encode(0x7F49, Der::join({Der::oid(option.oid), Tlv::encode(domain.elliptic() ? 0x86 : 0x84, key)}));
    Bytes mac = family == CipherFamily::aes ? ChipCrypto::aesCmac(ksMac, object)
                                            : ChipCrypto::retailMac(ksMac, ChipCrypto::pad(object, 8));
    // The token is the first 8 bytes of the MAC.
    mac.resize(8);
    return mac;
  };
  // The terminal sends its token over the chip's key and expects the chip's token over the
  // terminal's key.
  auto tokenAnswer = exchange(0x00, 0x86, 0x00, 0x00, dynamicData(0x85, token(chipKey)), 256, outcome);
  if (!tokenAnswer) return outcome;
  if (inner(*tokenAnswer, 0x86) != token(terminalKey)) throw std::runtime_error("chip token does not check out");
  // Secure messaging starts only after the chip's token has matched.
  reader.startSecureMessaging(family, ksEnc, ksMac, 0);
  outcome.established = true;
  return outcome;
}

}  // namespace Quellora::testing
