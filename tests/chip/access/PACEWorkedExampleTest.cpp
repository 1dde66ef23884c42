// The PACE ECDH generic-mapping worked example of ICAO Doc 9303 Part 11,
// Appendix G (brainpoolP256r1, AES-128), replayed against the virtual chip
// with both sides' random values fixed to the example's.

#include <gtest/gtest.h>
#include <openssl/core_names.h>

#include <algorithm>

#include "chip/access/PACEHandler.h"
#include "chip/crypto/OpenSslHandles.h"
#include "tests/chip/access/AccessTestSupport.h"
#include "tests/testing/HexBytes.h"
#include "testing/virtual_chip/ScriptedByteSource.h"

namespace Quellora {
namespace {

using testing::hexBytes;

// The chip's scripted random source hands these out in the order they are queued in the test: the
// nonce, then the chip's mapping scalar, then its ephemeral scalar. The terminal's two scalars are
// not drawn from any source; ExampleTerminal's overrides inject them.
const Bytes kNonce = hexBytes("3F00C4D3 9D153F2B 2A214A07 8D899B22");
const Bytes kTerminalMappingKey = hexBytes("7F4EF07B 9EA82FD7 8AD689B3 8D0BC78C F21F249D 953BC46F 4C6E1925 9C010F99");
const Bytes kChipMappingKey = hexBytes("498FF497 56F2DC15 87840041 839A8598 2BE7761D 14715FB0 91EFA7BC E9058560");
const Bytes kTerminalEphemeralKey = hexBytes("A73FB703 AC1436A1 8E0CFA5A BB3F7BEC 7A070E7A 6788486B EE230C4A 22762595");
const Bytes kChipEphemeralKey = hexBytes("107CF586 96EF6155 053340FD 633392BA 81909DF7 B9706F22 6F32086C 7AFF974A");

// A key pair with the given private scalar on the curve of `domain`.
KeyHandle ecKeyPair(EVP_PKEY* domain, const Bytes& scalar) {
  OSSL_PARAM* raw = nullptr;
  // Exports only the domain's parameters, with no key, so that the point and the new key can be
  // built on exactly the same curve.
  if (EVP_PKEY_todata(domain, EVP_PKEY_KEY_PARAMETERS, &raw) != 1) return nullptr;
  openssl::Params domainParams(raw);
  // If the group can't be built, no point is made and the check below returns null.
  openssl::EcGroup group(EC_GROUP_new_from_params(domainParams.get(), nullptr, nullptr));
  openssl::BigNum d(BN_bin2bn(scalar.data(), static_cast<int>(scalar.size()), nullptr));
  openssl::EcPoint point(group ? EC_POINT_new(group.get()) : nullptr);
  // With a scalar and no second point, EC_POINT_mul gives d times the group's own generator. On
  // the ephemeral call the domain is the mapped one, so the public point uses the mapped
  // generator.
  if (!point || EC_POINT_mul(group.get(), point.get(), d.get(), nullptr, nullptr, nullptr) != 1) return nullptr;
  // Full uncompressed width: one prefix byte plus two coordinates of ceil(degree/8) bytes. For a
  // 256-bit curve that is 1 + 2*32 = 65 bytes, the 41 length that follows tags 81 to 84 in the
  // trace.
  Bytes encoded(1 + 2 * ((static_cast<size_t>(EC_GROUP_get_degree(group.get())) + 7) / 8));
  // Any length other than the full uncompressed width counts as failure.
  if (EC_POINT_point2oct(group.get(), point.get(), POINT_CONVERSION_UNCOMPRESSED, encoded.data(), encoded.size(),
                         nullptr) != encoded.size()) {
    return nullptr;
  }
  openssl::ParamBuilder builder(OSSL_PARAM_BLD_new());
  OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_PRIV_KEY, d.get());
  OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, encoded.data(), encoded.size());
  openssl::Params keyParams(OSSL_PARAM_BLD_to_param(builder.get()));
  // Merging puts the curve parameters into the key itself, so the built key lies on the same curve
  // as `domain`.
  openssl::Params merged(OSSL_PARAM_merge(domainParams.get(), keyParams.get()));
  openssl::KeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  EVP_PKEY* key = nullptr;
  if (!merged || EVP_PKEY_fromdata_init(context.get()) != 1 ||
      EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_KEYPAIR, merged.get()) != 1) {
    return nullptr;
  }
  return KeyHandle(key);
}

// A terminal whose two key pairs are the example's.
class ExampleTerminal : public PACEHandler {
 public:
  using PACEHandler::PACEHandler;
  // Filled by generateKeyPair, so the test can compare the mapped generator with the example's.
  Bytes mappedGenerator;

 protected:
  KeyHandle createMappingKey() override {
    // The base class supplies the curve only; its key is replaced by one with the example's fixed
    // mapping scalar on that curve.
    KeyHandle domain = PACEHandler::createMappingKey();
    return ecKeyPair(domain.get(), kTerminalMappingKey);
  }
  // `domain` is the mapped domain. The generator is read twice: the first call asks only for its
  // size, and the second copies it out.
  KeyHandle generateKeyPair(EVP_PKEY* domain) override {
    size_t size = 0;
    EVP_PKEY_get_octet_string_param(domain, OSSL_PKEY_PARAM_EC_GENERATOR, nullptr, 0, &size);
    mappedGenerator.resize(size);
    EVP_PKEY_get_octet_string_param(domain, OSSL_PKEY_PARAM_EC_GENERATOR, mappedGenerator.data(), size, &size);
    return ecKeyPair(domain, kTerminalEphemeralKey);
  }
};

// True when `needle` appears as one contiguous run anywhere in `haystack`. The trace checks use it
// because each tagged object sits inside a longer message.
bool contains(const Bytes& haystack, const Bytes& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

TEST(PACEWorkedExampleTest, ReproducesIcaoAppendixG) {
  testing::TestPassportOptions options;
  // Assigns a one-entry list, so the chip offers this protocol alone.
  options.pace = {{"0.4.0.127.0.7.2.2.4.2.2", 13}};
  testing::TestPassport passport = testing::TestPassport::make(testing::TestPassport::specimenMrz(), options);
  testing::ChipProfile profile = passport.profile();
  // Replaces the specimen passport's MRZ key with the example's, so the key derived from the
  // password matches the example.
  profile.mrzKey = "T22000129364081251010318";
  auto random = std::make_shared<testing::ScriptedByteSource>(
      std::deque<Bytes>{kNonce, kChipMappingKey, kChipEphemeralKey});
  auto chip = std::make_shared<testing::VirtualChip>(profile, random);
  auto reader = std::make_shared<TagReader>(std::make_shared<testing::VirtualChipTag>(chip));

  ExampleTerminal terminal(CardAccess(*profile.cardAccess), reader);
  terminal.doPACE(profile.mrzKey);

  // Zero left means the chip drew exactly the three queued values, no more and no fewer.
  EXPECT_EQ(random->remaining(), 0u);
  EXPECT_EQ(terminal.paceKey(), hexBytes("89DED1B2 6624EC1E 634C1989 302849DD"));
  const auto& trace = chip->trace();
  // Index 0 is not checked. Indexes 1 to 4 each carry one step's tagged objects (80, 81/82, 83/84,
  // 85/86), and each is checked against the example's bytes.
  ASSERT_EQ(trace.size(), 5u);
  EXPECT_TRUE(contains(trace[1].response, hexBytes("80 10 95A3A016 522EE98D 01E76CB6 B98B42C3")));
  EXPECT_TRUE(contains(trace[2].command,
                       hexBytes("81 41 04 7ACF3EFC 982EC455 65A4B155 129EFBC7 4650DCBF A6362D89 6FC70262 E0C2CC5E"
                                "544552DC B6725218 799115B5 5C9BAA6D 9F6BC3A9 618E70C2 5AF71777 A9C4922D")));
  EXPECT_TRUE(contains(trace[2].response,
                       hexBytes("82 41 04 824FBA91 C9CBE26B EF53A0EB E7342A3B F178CEA9 F45DE0B7 0AA60165 1FBA3F57"
                                "30D8C879 AAA9C9F7 3991E61B 58F4D52E B87A0A0C 709A49DC 63719363 CCD13C54")));
  EXPECT_EQ(terminal.mappedGenerator,
            hexBytes("04 8CED63C9 1426D4F0 EB1435E7 CB1D74A4 6723A0AF 21C89634 F65A9AE8 7A9265E2"
                     "8C879506 743F8611 AC33645C 5B985C80 B5F09A0B 83407C1B 6A4D857A E76FE522"));
  EXPECT_TRUE(contains(trace[3].command,
                       hexBytes("83 41 04 2DB7A64C 0355044E C9DF1905 14C625CB A2CEA487 54887122 F3A5EF0D 5EDD301C"
                                "3556F3B3 B186DF10 B857B58F 6A7EB80F 20BA5DC7 BE1D43D9 BF850149 FBB36462")));
  // The chip's whole ephemeral point.
  EXPECT_TRUE(contains(trace[3].response,
                       hexBytes("84 41 04 9E880F84 2905B8B3 181F7AF7 CAA9F0EF B743847F 44A306D2 D28C1D9E C65DF6DB"
                                "7764B222 77A2EDDC 3C265A9F 018F9CB8 52E111B7 68B32690 4B59A019 3776F094")));
  // Tags 85 and 86 carry the eight-byte authentication tokens sent by the terminal and returned by
  // the chip.
  EXPECT_TRUE(contains(trace[4].command, hexBytes("85 08 C2B0BD78 D94BA866")));
  EXPECT_TRUE(contains(trace[4].response, hexBytes("86 08 3ABB9674 BCE93C08")));
  // Secure messaging exists on the shared reader only after PACE has succeeded. Its two session
  // keys must match the example too.
  ASSERT_NE(reader->secureMessaging(), nullptr);
  EXPECT_EQ(reader->secureMessaging()->ksenc(), hexBytes("F5F0E35C 0D7161EE 6724EE51 3A0D9A7F"));
  EXPECT_EQ(reader->secureMessaging()->ksmac(), hexBytes("FE251C78 58B356B2 4514B3BD 5F4297D1"));
}

}  // namespace
}  // namespace Quellora
