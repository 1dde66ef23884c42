/*
 * Wraps OpenSSL so that one type serves both finite-field DH and elliptic-curve key agreement.
 * Impl holds either a curve group or the p, q and g of a DH group, and elliptic() picks the branch
 * by whether the group is set. standard and ofPrivateKey build a domain, newPrivateKey draws a
 * scalar, and publicKey and sharedSecret carry out the agreement. mapNonce returns a new domain
 * with a mapped generator for the following key exchange. Bad peer keys come back as an empty
 * optional, while failures in building a domain throw std::runtime_error.
 */
#include "testing/virtual_chip/KeyAgreementDomain.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/params.h>
#include <openssl/x509.h>

#include <stdexcept>
#include <string>

namespace Quellora::testing {
namespace {

// These deleters let unique_ptr free each OpenSSL object; BN_clear_free also wipes the number
// before freeing it.
struct BnFree { void operator()(BIGNUM* b) const { BN_clear_free(b); } };
struct CtxFree { void operator()(BN_CTX* c) const { BN_CTX_free(c); } };
struct PointFree { void operator()(EC_POINT* p) const { EC_POINT_free(p); } };
struct GroupFree { void operator()(EC_GROUP* g) const { EC_GROUP_free(g); } };
struct PkeyFree { void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); } };
struct PkeyCtxFree { void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); } };
using Bn = std::unique_ptr<BIGNUM, BnFree>;
using BnCtx = std::unique_ptr<BN_CTX, CtxFree>;
using Point = std::unique_ptr<EC_POINT, PointFree>;
using Group = std::unique_ptr<EC_GROUP, GroupFree>;
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error("key agreement: " + what); }

// Reads the bytes as an unsigned big-endian number.
Bn toBn(const Bytes& bytes) { return Bn(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr)); }

// Left-pads with zeros to width bytes, so a shared secret keeps its fixed length; a number wider
// than width throws.
Bytes fromBn(const BIGNUM* bn, size_t width) {
  Bytes out(width);
  if (BN_bn2binpad(bn, out.data(), static_cast<int>(width)) < 0) fail("number too wide");
  return out;
}

Bn dup(const BIGNUM* bn) { return Bn(BN_dup(bn)); }

// PACE standardized domain parameter ids 8 to 18 map to these curves; any other id yields
// NID_undef and is then tried as a DH group.
int curveNid(int parameterId) {
  switch (parameterId) {
    case 8: return NID_X9_62_prime192v1;
    case 9: return NID_brainpoolP192r1;
    case 10: return NID_secp224r1;
    case 11: return NID_brainpoolP224r1;
    case 12: return NID_X9_62_prime256v1;
    case 13: return NID_brainpoolP256r1;
    case 14: return NID_brainpoolP320r1;
    case 15: return NID_secp384r1;
    case 16: return NID_brainpoolP384r1;
    case 17: return NID_brainpoolP512r1;
    case 18: return NID_secp521r1;
    default: return NID_undef;
  }
}

// Ids 0 to 2 map to OpenSSL's named DH groups; any other id gives null.
const char* dhGroupName(int parameterId) {
  switch (parameterId) {
    case 0: return "dh_1024_160";
    case 1: return "dh_2048_224";
    case 2: return "dh_2048_256";
    default: return nullptr;
  }
}

// Null when the key has no such parameter, so every caller tests the result.
Bn bnParam(const EVP_PKEY* key, const char* name) {
  BIGNUM* bn = nullptr;
  if (EVP_PKEY_get_bn_param(key, name, &bn) != 1) return nullptr;
  return Bn(bn);
}

}  // namespace

// Only one form is filled: group for a curve, or p, q and g for a DH group. elliptic() relies on
// that.
struct KeyAgreementDomain::Impl {
  Group group;  // elliptic curves
  Bn p, q, g;   // DH groups

  size_t primeBytes() const { return static_cast<size_t>(BN_num_bytes(p.get())); }
  // The field's bit length rounded up to bytes, so a 521-bit curve gives 66.
  size_t fieldBytes() const { return (static_cast<size_t>(EC_GROUP_get_degree(group.get())) + 7) / 8; }

  Point decodePoint(const Bytes& bytes) const {
    Point point(EC_POINT_new(group.get()));
    BnCtx ctx(BN_CTX_new());
    // Refuses empty input, encodings OpenSSL cannot read, the point at infinity and points off the
    // curve, all as null.
    if (!point || bytes.empty() ||
        EC_POINT_oct2point(group.get(), point.get(), bytes.data(), bytes.size(), ctx.get()) != 1 ||
        EC_POINT_is_at_infinity(group.get(), point.get()) ||
        EC_POINT_is_on_curve(group.get(), point.get(), ctx.get()) != 1) {
      return nullptr;
    }
    return point;
  }

  Bytes encodePoint(const EC_POINT* point) const {
    BnCtx ctx(BN_CTX_new());
    // The first call only asks for the size; the second writes the point in uncompressed form.
    size_t size = EC_POINT_point2oct(group.get(), point, POINT_CONVERSION_UNCOMPRESSED, nullptr, 0, ctx.get());
    Bytes out(size);
    EC_POINT_point2oct(group.get(), point, POINT_CONVERSION_UNCOMPRESSED, out.data(), size, ctx.get());
    return out;
  }

  // 1 < y < p - 1 and y^q = 1 mod p.
  Bn decodeValue(const Bytes& bytes) const {
    Bn y = toBn(bytes);
    Bn pMinusOne(BN_dup(p.get()));
    BN_sub_word(pMinusOne.get(), 1);
    // With p - 1 excluded, the test y^q = 1 leaves only elements of the order-q subgroup; anything
    // else gives null.
    if (!y || BN_cmp(y.get(), BN_value_one()) <= 0 || BN_cmp(y.get(), pMinusOne.get()) >= 0) return nullptr;
    BnCtx ctx(BN_CTX_new());
    Bn check(BN_new());
    BN_mod_exp(check.get(), y.get(), q.get(), p.get(), ctx.get());
    if (!BN_is_one(check.get())) return nullptr;
    return y;
  }

  // Computes scalar times point without adding any multiple of the generator.
  Point multiply(const Bytes& scalar, const EC_POINT* point) const {
    Bn k = toBn(scalar);
    Point result(EC_POINT_new(group.get()));
    BnCtx ctx(BN_CTX_new());
    if (EC_POINT_mul(group.get(), result.get(), nullptr, point, k.get(), ctx.get()) != 1) fail("point multiply");
    return result;
  }
};

KeyAgreementDomain::KeyAgreementDomain(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
KeyAgreementDomain::KeyAgreementDomain(KeyAgreementDomain&&) noexcept = default;
KeyAgreementDomain& KeyAgreementDomain::operator=(KeyAgreementDomain&&) noexcept = default;
KeyAgreementDomain::~KeyAgreementDomain() = default;

KeyAgreementDomain KeyAgreementDomain::standard(int parameterId) {
  auto impl = std::make_unique<Impl>();
  // Curves are tried first; only ids that name no curve fall through to the DH groups.
  if (int nid = curveNid(parameterId); nid != NID_undef) {
    impl->group.reset(EC_GROUP_new_by_curve_name(nid));
    if (!impl->group) fail("curve unavailable");
    return KeyAgreementDomain(std::move(impl));
  }
  const char* name = dhGroupName(parameterId);
  if (!name) fail("no standardized domain parameters " + std::to_string(parameterId));
  // Parameter generation with a group name set returns that named group's p, q and g.
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "DHX", nullptr));
  OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, const_cast<char*>(name), 0),
                         OSSL_PARAM_construct_end()};
  EVP_PKEY* raw = nullptr;
  if (!ctx || EVP_PKEY_paramgen_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_params(ctx.get(), params) != 1 ||
      EVP_PKEY_paramgen(ctx.get(), &raw) != 1) {
    fail(std::string("DH group unavailable: ") + name);
  }
  Pkey key(raw);
  impl->p = bnParam(key.get(), OSSL_PKEY_PARAM_FFC_P);
  impl->q = bnParam(key.get(), OSSL_PKEY_PARAM_FFC_Q);
  impl->g = bnParam(key.get(), OSSL_PKEY_PARAM_FFC_G);
  if (!impl->p || !impl->q || !impl->g) fail("DH group parameters");
  return KeyAgreementDomain(std::move(impl));
}

KeyAgreementDomain KeyAgreementDomain::ofPrivateKey(const Bytes& der, Bytes& privateKey) {
  const unsigned char* cursor = der.data();
  // d2i advances cursor past what it reads; the key info is freed as soon as the EVP key is built.
  PKCS8_PRIV_KEY_INFO* info = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &cursor, static_cast<long>(der.size()));
  if (!info) fail("private key is no PKCS#8");
  Pkey key(EVP_PKCS82PKEY(info));
  PKCS8_PRIV_KEY_INFO_free(info);
  if (!key) fail("private key unreadable");
  auto impl = std::make_unique<Impl>();
  Bn secret = bnParam(key.get(), OSSL_PKEY_PARAM_PRIV_KEY);
  if (!secret) fail("no private scalar");
  // The EC branch needs a named curve; every other key type is read as a DH key and must carry p,
  // q and g.
  if (EVP_PKEY_is_a(key.get(), "EC")) {
    char name[80] = {};
    if (EVP_PKEY_get_utf8_string_param(key.get(), OSSL_PKEY_PARAM_GROUP_NAME, name, sizeof name, nullptr) != 1) {
      fail("EC key without a named curve");
    }
    impl->group.reset(EC_GROUP_new_by_curve_name(OBJ_txt2nid(name)));
    if (!impl->group) fail(std::string("unknown curve ") + name);
  } else {
    impl->p = bnParam(key.get(), OSSL_PKEY_PARAM_FFC_P);
    impl->q = bnParam(key.get(), OSSL_PKEY_PARAM_FFC_Q);
    impl->g = bnParam(key.get(), OSSL_PKEY_PARAM_FFC_G);
    if (!impl->p || !impl->q || !impl->g) fail("DH key without p, q and g");
  }
  // The scalar comes out at its minimal byte length, with no zero padding.
  privateKey = fromBn(secret.get(), static_cast<size_t>(BN_num_bytes(secret.get())));
  return KeyAgreementDomain(std::move(impl));
}

bool KeyAgreementDomain::elliptic() const { return impl_->group != nullptr; }

Bytes KeyAgreementDomain::newPrivateKey(ByteSource& random) const {
  // The bound on the scalar is the curve order, or the subgroup order q for DH.
  const BIGNUM* order = elliptic() ? EC_GROUP_get0_order(impl_->group.get()) : impl_->q.get();
  const int bits = BN_num_bits(order);
  const size_t width = static_cast<size_t>(BN_num_bytes(order));
  // Draws of exactly the order's width, kept when 0 < k < order: a scripted key comes out as it is.
  for (;;) {
    Bytes draw = random.take(width);
    // Clears the bits above the order's bit length, so each draw is below 2^bits. For a 521-bit
    // order, the first of 66 bytes is masked down to its lowest bit.
    if (bits % 8 != 0) draw[0] &= static_cast<uint8_t>((1u << (bits % 8)) - 1);
    Bn k = toBn(draw);
    if (!BN_is_zero(k.get()) && BN_cmp(k.get(), order) < 0) return draw;
  }
}

Bytes KeyAgreementDomain::publicKey(const Bytes& privateKey) const {
  BnCtx ctx(BN_CTX_new());
  Bn k = toBn(privateKey);
  if (elliptic()) {
    Point result(EC_POINT_new(impl_->group.get()));
    // With only the generator scalar set, EC_POINT_mul gives k times the base point.
    if (EC_POINT_mul(impl_->group.get(), result.get(), k.get(), nullptr, nullptr, ctx.get()) != 1) fail("public key");
    return impl_->encodePoint(result.get());
  }
  Bn y(BN_new());
  if (BN_mod_exp(y.get(), impl_->g.get(), k.get(), impl_->p.get(), ctx.get()) != 1) fail("public value");
  // An unsigned integer of minimal length: no leading zero byte.
  return fromBn(y.get(), static_cast<size_t>(BN_num_bytes(y.get())));
}

std::optional<Bytes> KeyAgreementDomain::sharedSecret(const Bytes& privateKey, const Bytes& peerPublicKey) const {
  BnCtx ctx(BN_CTX_new());
  if (elliptic()) {
    // A peer key that fails decoding gives no secret rather than an exception.
    Point peer = impl_->decodePoint(peerPublicKey);
    if (!peer) return std::nullopt;
    Point shared = impl_->multiply(privateKey, peer.get());
    // A shared point at infinity has no x-coordinate and is refused.
    if (EC_POINT_is_at_infinity(impl_->group.get(), shared.get())) return std::nullopt;
    Bn x(BN_new());
    EC_POINT_get_affine_coordinates(impl_->group.get(), shared.get(), x.get(), nullptr, ctx.get());
    // The x-coordinate is padded to the field size, for example 32 bytes on a 256-bit curve, even
    // when it has leading zero bytes.
    return fromBn(x.get(), impl_->fieldBytes());
  }
  Bn peer = impl_->decodeValue(peerPublicKey);
  if (!peer) return std::nullopt;
  Bn k = toBn(privateKey);
  Bn shared(BN_new());
  BN_mod_exp(shared.get(), peer.get(), k.get(), impl_->p.get(), ctx.get());
  // The DH secret is padded to the prime's byte length.
  return fromBn(shared.get(), impl_->primeBytes());
}

std::optional<KeyAgreementDomain> KeyAgreementDomain::mapNonce(const Bytes& nonce, const Bytes& privateKey,
                                                               const Bytes& peerPublicKey) const {
  BnCtx ctx(BN_CTX_new());
  Bn s = toBn(nonce);
  auto mapped = std::make_unique<Impl>();
  if (elliptic()) {
    Point peer = impl_->decodePoint(peerPublicKey);
    if (!peer) return std::nullopt;
    Point h = impl_->multiply(privateKey, peer.get());
    Point generator(EC_POINT_new(impl_->group.get()));
    // EC_POINT_mul(group, r, s, h, 1) computes s*G + 1*h, where h = d*P is the shared point of the
    // mapping key pair.
    if (EC_POINT_mul(impl_->group.get(), generator.get(), s.get(), h.get(), BN_value_one(), ctx.get()) != 1 ||
        EC_POINT_is_at_infinity(impl_->group.get(), generator.get())) {
      return std::nullopt;
    }
    mapped->group.reset(EC_GROUP_dup(impl_->group.get()));
    // The mapped curve keeps the original order and cofactor; only the generator changes.
    if (EC_GROUP_set_generator(mapped->group.get(), generator.get(), EC_GROUP_get0_order(impl_->group.get()),
                               EC_GROUP_get0_cofactor(impl_->group.get())) != 1) {
      return std::nullopt;
    }
    return KeyAgreementDomain(std::move(mapped));
  }
  Bn peer = impl_->decodeValue(peerPublicKey);
  if (!peer) return std::nullopt;
  Bn k = toBn(privateKey);
  Bn h(BN_new()), gs(BN_new()), g(BN_new());
  BN_mod_exp(h.get(), peer.get(), k.get(), impl_->p.get(), ctx.get());
  BN_mod_exp(gs.get(), impl_->g.get(), s.get(), impl_->p.get(), ctx.get());
  BN_mod_mul(g.get(), gs.get(), h.get(), impl_->p.get(), ctx.get());
  // A mapped generator of 1 would make every public key 1, so it is refused.
  if (BN_is_one(g.get())) return std::nullopt;
  // p and q are duplicated because the new domain owns its own numbers.
  mapped->p = dup(impl_->p.get());
  mapped->q = dup(impl_->q.get());
  mapped->g = std::move(g);
  return KeyAgreementDomain(std::move(mapped));
}

}  // namespace Quellora::testing
