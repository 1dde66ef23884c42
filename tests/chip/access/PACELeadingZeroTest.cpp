// DH PACE where one side's ephemeral public value begins with a zero byte:
// both sides must put the value into the authentication tokens in its
// minimal unsigned form, whatever length it travelled in.

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/param_build.h>

#include "chip/access/PACEHandler.h"
#include "chip/crypto/OpenSSLUtils.h"
#include "chip/crypto/OpenSslHandles.h"
#include "tests/chip/access/AccessTestSupport.h"
#include "testing/virtual_chip/Tlv.h"
#include "testing/virtual_chip/ScriptedByteSource.h"

namespace Quellora {
namespace {

constexpr const char* kDhAes128 = "0.4.0.127.0.7.2.2.4.1.2";  // DH generic mapping, AES-128
constexpr int kDh2048 = 2;                                    // 2048-bit group, 256-bit subgroup
constexpr size_t kPrimeBytes = 256;
constexpr size_t kOrderBytes = 32;

openssl::BigNum bigNumOf(EVP_PKEY* key, const char* name) {
  BIGNUM* value = nullptr;
  EVP_PKEY_get_bn_param(key, name, &value);
  return openssl::BigNum(value);
}

// The first private scalar 2, 3, ... whose public value g^x mod p on `domain`
// has exactly one byte fewer than p: its full-width form begins with one 00.
// (The mapped generator changes with each session's nonce, so a shorter value
// can come first.)
Bytes scalarWithShortPublicValue(EVP_PKEY* domain) {
  openssl::BigNum p = bigNumOf(domain, OSSL_PKEY_PARAM_FFC_P);
  openssl::BigNum g = bigNumOf(domain, OSSL_PKEY_PARAM_FFC_G);
  openssl::BigNum x(BN_new());
  openssl::BigNum y(BN_new());
  BN_CTX* context = BN_CTX_new();
  for (BN_ULONG candidate = 2;; ++candidate) {
    BN_set_word(x.get(), candidate);
    BN_mod_exp(y.get(), g.get(), x.get(), p.get(), context);
    if (static_cast<size_t>(BN_num_bytes(y.get())) == kPrimeBytes - 1) break;
  }
  BN_CTX_free(context);
  Bytes scalar(kOrderBytes);
  BN_bn2binpad(x.get(), scalar.data(), static_cast<int>(scalar.size()));
  return scalar;
}

// A DH key pair with private value `scalar` on the domain of `domain`.
KeyHandle dhKeyPair(EVP_PKEY* domain, const Bytes& scalar) {
  openssl::BigNum p = bigNumOf(domain, OSSL_PKEY_PARAM_FFC_P);
  openssl::BigNum q = bigNumOf(domain, OSSL_PKEY_PARAM_FFC_Q);
  openssl::BigNum g = bigNumOf(domain, OSSL_PKEY_PARAM_FFC_G);
  openssl::BigNum x(BN_bin2bn(scalar.data(), static_cast<int>(scalar.size()), nullptr));
  openssl::BigNum y(BN_new());
  BN_CTX* context = BN_CTX_new();
  BN_mod_exp(y.get(), g.get(), x.get(), p.get(), context);
  BN_CTX_free(context);
  openssl::ParamBuilder builder(OSSL_PARAM_BLD_new());
  OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_FFC_P, p.get());
  if (q) OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_FFC_Q, q.get());
  OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_FFC_G, g.get());
  OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_PRIV_KEY, x.get());
  OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, y.get());
  openssl::Params params(OSSL_PARAM_BLD_to_param(builder.get()));
  openssl::KeyContext keyContext(EVP_PKEY_CTX_new_from_name(nullptr, q ? "DHX" : "DH", nullptr));
  EVP_PKEY* key = nullptr;
  if (EVP_PKEY_fromdata_init(keyContext.get()) != 1 ||
      EVP_PKEY_fromdata(keyContext.get(), &key, EVP_PKEY_KEYPAIR, params.get()) != 1) {
    return nullptr;
  }
  return KeyHandle(key);
}

enum class ShortKey { chip, terminal };

// On the mapped domain, gives the chosen side an ephemeral key whose public
// value is one byte shorter than p; the chip's comes through its random source.
class ShortKeyTerminal : public PACEHandler {
 public:
  ShortKeyTerminal(const CardAccess& cardAccess, std::shared_ptr<TagReader> reader, ShortKey side,
                   std::shared_ptr<testing::ScriptedByteSource> chipRandom)
      : PACEHandler(cardAccess, std::move(reader)), side_(side), chipRandom_(std::move(chipRandom)) {}
  Bytes terminalPublicValue;

 protected:
  KeyHandle generateKeyPair(EVP_PKEY* domain) override {
    const Bytes scalar = scalarWithShortPublicValue(domain);
    KeyHandle pair;
    if (side_ == ShortKey::chip) {
      chipRandom_->push(scalar);
      pair = PACEHandler::generateKeyPair(domain);
    } else {
      pair = dhKeyPair(domain, scalar);
    }
    terminalPublicValue = OpenSSLUtils::getPublicKeyData(pair.get()).value_or(Bytes{});
    return pair;
  }

 private:
  ShortKey side_;
  std::shared_ptr<testing::ScriptedByteSource> chipRandom_;
};

// The value of the 84 object inside the 7C object of a GENERAL AUTHENTICATE answer.
Bytes chipPublicValue(const Bytes& response) {
  const Bytes body(response.begin(), response.end() - 2);
  auto outer = testing::Tlv::read(body);
  auto inner = outer ? testing::Tlv::read(outer->value) : std::nullopt;
  return inner && inner->tag == 0x84 ? inner->value : Bytes{};
}

TEST(PACELeadingZeroTest, DhPublicValueWithALeadingZeroPassesBothTokenChecks) {
  for (ShortKey side : {ShortKey::chip, ShortKey::terminal}) {
    SCOPED_TRACE(side == ShortKey::chip ? "chip key" : "terminal key");
    testing::TestPassportOptions options;
    options.pace = {{kDhAes128, kDh2048}};
    auto random = std::make_shared<testing::ScriptedByteSource>();
    testing::ChipSession session(options, random);
    ShortKeyTerminal terminal(session.cardAccess(), session.reader, side, random);

    ASSERT_NO_THROW(terminal.doPACE(session.passport.mrzKey()));

    EXPECT_EQ(random->remaining(), 0u);
    const auto& trace = session.chip->trace();
    ASSERT_GE(trace.size(), 5u);
    // Sent minimal on both sides: a value shorter than p travels shorter.
    const Bytes chipKey = chipPublicValue(trace[3].response);
    ASSERT_FALSE(chipKey.empty());
    EXPECT_NE(chipKey.front(), 0x00);
    EXPECT_NE(terminal.terminalPublicValue.front(), 0x00);
    const Bytes& shortOne = side == ShortKey::chip ? chipKey : terminal.terminalPublicValue;
    EXPECT_EQ(shortOne.size(), kPrimeBytes - 1);
    // And the session works: a data group read under the new keys.
    EXPECT_EQ(session.read(DataGroupId::DG1), session.passport.dataGroup(1));
  }
}

}  // namespace
}  // namespace Quellora
