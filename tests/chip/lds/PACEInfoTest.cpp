/*
 * Checks how PACEInfo splits a protocol identifier into mapping, key agreement, cipher, digest and
 * key length, and how a parameter id selects domain parameters. It also checks that
 * createMappingKey makes OpenSSL keys that work with the OpenSSLUtils agreement helpers. The
 * fixture captures log output so each test can compare the PACE lines that createMappingKey
 * writes. invalidDataText turns each expected InvalidDataPassed failure into its message for
 * comparison.
 */
#include <gtest/gtest.h>

#include <functional>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>

#include "chip/base/ZUDIvevaravIrarazError.h"
#include "chip/crypto/OpenSSLUtils.h"
#include "chip/lds/PACEInfo.h"
#include "testing/support/LogCapture.h"

namespace Quellora {
namespace {

using S = SecurityInfo;

// Runs call, requires an InvalidDataPassed error and returns its text. If nothing is thrown it
// records a failure and returns an empty string.
std::string invalidDataText(const std::function<void()>& call) {
  try {
    call();
  } catch (const ZUDIvevaravIrarazError& e) {
    EXPECT_EQ(e.kind(), ZUDIvevaravIrarazError::Kind::InvalidDataPassed);
    return e.text();
  }
  ADD_FAILURE() << "no error";
  return {};
}

std::string groupName(EVP_PKEY* key) {
  // The buffer is zero-filled so the string is terminated even if OpenSSL writes nothing. The
  // call's result is not checked, so a key without a group name gives an empty string.
  char name[64] = {};
  size_t length = 0;
  EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, name, sizeof name, &length);
  return name;
}

class PACEInfoTest : public ::testing::Test {
 protected:
  // Returns the captured log messages selected by "PACE".
  std::vector<std::string> paceLines() const { return logs_.messages("PACE"); }

 private:
  testing::LogCapture logs_;
};

TEST_F(PACEInfoTest, EveryAllowedIdentifierDecodesIntoItsSuite) {
  struct Row {
    std::string_view oid;
    std::string name;
    PACEMappingType mapping;
    std::string keyAgreement, cipher, digest;
    int keyLength;
  };
  // The rows follow a pattern. 3DES suites report 128 bits and SHA-1. AES suites report their size
  // suffix, with SHA-1 for 128 and SHA-256 for 192 and 256.
  const std::vector<Row> rows{
      {S::ID_PACE_DH_GM_3DES_CBC_CBC, "id-PACE-DH-GM-3DES-CBC-CBC", PACEMappingType::GM, "DH", "DESede", "SHA-1", 128},
      {S::ID_PACE_DH_GM_AES_CBC_CMAC_192, "id-PACE-DH-GM-AES-CBC-CMAC-192", PACEMappingType::GM, "DH", "AES", "SHA-256", 192},
      {S::ID_PACE_DH_IM_AES_CBC_CMAC_256, "id-PACE_DH-IM-AES-CBC-CMAC-256", PACEMappingType::IM, "DH", "AES", "SHA-256", 256},
      {S::ID_PACE_ECDH_GM_AES_CBC_CMAC_128, "id-PACE-ECDH-GM-AES-CBC-CMAC-128", PACEMappingType::GM, "ECDH", "AES", "SHA-1", 128},
      {S::ID_PACE_ECDH_IM_3DES_CBC_CBC, "id-PACE-ECDH-IM_3DES-CBC-CBC", PACEMappingType::IM, "ECDH", "DESede", "SHA-1", 128},
      {S::ID_PACE_ECDH_CAM_AES_CBC_CMAC_256, "id-PACE-ECDH-CAM-AES-CBC-CMAC-256", PACEMappingType::CAM, "ECDH", "AES", "SHA-256", 256},
  };
  for (const Row& row : rows) {
    PACEInfo info(std::string(row.oid), 2, 13);
    EXPECT_EQ(info.getProtocolOIDString(), row.name);
    EXPECT_EQ(info.getMappingType(), row.mapping);
    EXPECT_EQ(info.getKeyAgreementAlgorithm(), row.keyAgreement);
    EXPECT_EQ(info.getCipherAlgorithm(), row.cipher);
    EXPECT_EQ(info.getDigestAlgorithm(), row.digest);
    EXPECT_EQ(info.getKeyLength(), row.keyLength);
  }
  // There are nineteen allowed identifiers, and each passes checkRequiredIdentifier; the six rows
  // above are a sample of them.
  EXPECT_EQ(PACEInfo::allowedIdentifiers().size(), 19u);
  for (auto oid : PACEInfo::allowedIdentifiers()) EXPECT_TRUE(PACEInfo::checkRequiredIdentifier(oid));
  EXPECT_EQ(description(PACEMappingType::CAM), "Chip Authentication Mapping");
}

TEST_F(PACEInfoTest, BareProtocolIdentifierFailsEveryLookup) {
  // The bare protocol identifier has no suite suffix. Its name lookup returns the identifier
  // itself, while every algorithm lookup throws.
  PACEInfo info(std::string(S::ID_PACE_ECDH_GM), 2, 13);
  EXPECT_FALSE(PACEInfo::checkRequiredIdentifier(S::ID_PACE_ECDH_GM));
  EXPECT_EQ(info.getProtocolOIDString(), S::ID_PACE_ECDH_GM);
  EXPECT_EQ(invalidDataText([&] { info.getMappingType(); }), "Unable to lookup mapping type - invalid oid");
  EXPECT_EQ(invalidDataText([&] { info.getKeyAgreementAlgorithm(); }),
            "Unable to lookup key agreement algorithm - invalid oid");
  EXPECT_EQ(invalidDataText([&] { info.getCipherAlgorithm(); }), "Unable to lookup cipher algorithm - invalid oid");
  EXPECT_EQ(invalidDataText([&] { info.getDigestAlgorithm(); }), "Unable to lookup digest algorithm - invalid oid");
  EXPECT_EQ(invalidDataText([&] { info.getKeyLength(); }), "Unable to get key length - invalid oid");
}

TEST_F(PACEInfoTest, ParameterSpecTable) {
  // Parameter ids 0 to 2 come back unchanged and ids 8 to 18 give OpenSSL curve ids; ids 3 to 7
  // have no entry.
  const std::vector<std::pair<int, int>> table{{0, 0},
                                               {1, 1},
                                               {2, 2},
                                               {8, NID_X9_62_prime192v1},
                                               {9, NID_brainpoolP192r1},
                                               {10, NID_secp224r1},
                                               {11, NID_brainpoolP224r1},
                                               {12, NID_X9_62_prime256v1},
                                               {13, 927},
                                               {14, NID_brainpoolP320r1},
                                               {15, NID_secp384r1},
                                               {16, NID_brainpoolP384r1},
                                               {17, NID_brainpoolP512r1},
                                               {18, NID_secp521r1}};
  for (auto [id, spec] : table) EXPECT_EQ(PACEInfo::getParameterSpec(id), spec) << id;
  // Ids in the gap and ids on either side of the table all fail with the same message.
  for (int bad : {-1, 3, 7, 19}) {
    EXPECT_EQ(invalidDataText([&] { PACEInfo::getParameterSpec(bad); }),
              "Unable to lookup p arameterSpec - invalid oid");
  }
  // With no parameter id at all, createMappingKey fails the same lookup.
  PACEInfo noParameter(std::string(S::ID_PACE_DH_GM_3DES_CBC_CBC), 2, std::nullopt);
  EXPECT_EQ(invalidDataText([&] { noParameter.createMappingKey(); }), "Unable to lookup p arameterSpec - invalid oid");
  // The DH line is logged before the parameter lookup fails, so it is the only PACE line.
  EXPECT_EQ(paceLines(), std::vector<std::string>{"Generating DH mapping keys"});
}

TEST_F(PACEInfoTest, EcMappingKeyIsOnTheNamedCurve) {
  PACEInfo info(std::string(S::ID_PACE_ECDH_GM_AES_CBC_CMAC_128), 2, 13);
  // Parameter 13 on an ECDH suite gives an EC key, and its group name shows that it lies on
  // brainpoolP256r1.
  KeyHandle key = info.createMappingKey();
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(EVP_PKEY_get_base_id(key.get()), EVP_PKEY_EC);
  EXPECT_EQ(groupName(key.get()), "brainpoolP256r1");
  EXPECT_EQ(paceLines(), std::vector<std::string>{"Generating ECDH mapping keys from parameterSpec - 927"});
  auto publicBytes = OpenSSLUtils::getPublicKeyData(key.get());
  ASSERT_TRUE(publicBytes.has_value());
  // 65 bytes is an uncompressed point on a 256-bit curve: one prefix byte plus two 32-byte
  // coordinates.
  EXPECT_EQ(publicBytes->size(), 65u);
  EXPECT_NE(info.createMappingKey(), nullptr);  // a fresh pair each time
}

TEST_F(PACEInfoTest, DhMappingKeyIsInTheRfc5114Group) {
  // Parameter 2 on a DH suite gives a 2048-bit DH key in the group OpenSSL names dh_2048_256, and
  // logs two lines.
  PACEInfo info(std::string(S::ID_PACE_DH_GM_3DES_CBC_CBC), 2, 2);
  KeyHandle key = info.createMappingKey();
  ASSERT_NE(key, nullptr);
  auto base = EVP_PKEY_get_base_id(key.get());
  // Either DH key type is accepted.
  EXPECT_TRUE(base == EVP_PKEY_DH || base == EVP_PKEY_DHX);
  EXPECT_EQ(EVP_PKEY_get_bits(key.get()), 2048);
  EXPECT_EQ(groupName(key.get()), "dh_2048_256");
  EXPECT_EQ(paceLines(), (std::vector<std::string>{"Generating DH mapping keys", "Using DH_get_2048_256"}));
}

// Two mapping keys of one info agree on a secret through the key helpers the PACE run uses.
TEST_F(PACEInfoTest, MappingKeysWorkWithTheKeyAgreementHelpers) {
  // One DH suite with parameter 0 and one ECDH suite with parameter 12, so both key families are
  // covered.
  for (const PACEInfo& info : {PACEInfo(std::string(S::ID_PACE_DH_GM_AES_CBC_CMAC_128), 2, 0),
                               PACEInfo(std::string(S::ID_PACE_ECDH_GM_AES_CBC_CMAC_256), 2, 12)}) {
    KeyHandle terminal = info.createMappingKey();
    KeyHandle chip = info.createMappingKey();
    auto chipPublic = OpenSSLUtils::getPublicKeyData(chip.get());
    auto terminalPublic = OpenSSLUtils::getPublicKeyData(terminal.get());
    ASSERT_TRUE(chipPublic && terminalPublic);
    // Each side's public bytes are decoded with the other party's key as the second argument. Both
    // agreements must then give the same non-empty secret.
    KeyHandle chipKey = OpenSSLUtils::decodePublicKeyFromBytes(*chipPublic, terminal.get());
    KeyHandle terminalKey = OpenSSLUtils::decodePublicKeyFromBytes(*terminalPublic, chip.get());
    ASSERT_TRUE(chipKey && terminalKey);
    Bytes secret = OpenSSLUtils::computeSharedSecret(terminal.get(), chipKey.get());
    EXPECT_FALSE(secret.empty());
    EXPECT_EQ(secret, OpenSSLUtils::computeSharedSecret(chip.get(), terminalKey.get()));
  }
}

TEST_F(PACEInfoTest, DomainParametersOfTheWrongFamilyAreRefused) {
  // Parameter 12 is a curve id, which a DH suite cannot use. Ids 0 to 2 are DH groups and fail for
  // an ECDH suite.
  PACEInfo dhOnCurve(std::string(S::ID_PACE_DH_GM_AES_CBC_CMAC_128), 2, 12);
  EXPECT_EQ(invalidDataText([&] { dhOnCurve.createMappingKey(); }), "Unable to create DH mapping key");
  for (int64_t id : {0, 1, 2}) {
    PACEInfo ecOnGroup(std::string(S::ID_PACE_ECDH_GM_AES_CBC_CMAC_128), 2, id);
    EXPECT_EQ(invalidDataText([&] { ecOnGroup.createMappingKey(); }), "Unable to create EC mapping key");
  }
}

}  // namespace
}  // namespace Quellora
