/*
 * Tests the identifier tables of the chip authentication, chip authentication public key and
 * active authentication infos. Each chip authentication OID must map to its protocol name, key
 * agreement algorithm, cipher and key length. Identifiers outside those tables must fail
 * checkRequiredIdentifier or throw from the lookups. Active authentication names the signature
 * OIDs it knows and leaves the others unnamed.
 */
#include <gtest/gtest.h>

#include "chip/base/ZUDIvevaravIrarazError.h"
#include "chip/lds/ActiveAuthenticationInfo.h"
#include "chip/lds/ChipAuthenticationInfo.h"
#include "chip/lds/ChipAuthenticationPublicKeyInfo.h"

namespace Quellora {
namespace {

using S = SecurityInfo;

TEST(AuthenticationInfosTest, ChipAuthenticationTable) {
  struct Row {
    std::string_view oid;
    std::string name, keyAgreement, cipher;
    int keyLength;
  };
  // The 3DES rows report a key length of 128, and the AES rows report the size carried in their
  // OID name.
  for (const Row& row : {Row{S::ID_CA_DH_3DES_CBC_CBC_OID, "id-CA-DH-3DES-CBC-CBC", "DH", "DESede", 128},
                         Row{S::ID_CA_DH_AES_CBC_CMAC_192_OID, "id-CA-DH-AES-CBC-CMAC-192", "DH", "AES", 192},
                         Row{S::ID_CA_ECDH_3DES_CBC_CBC_OID, "id-CA-ECDH-3DES-CBC-CBC", "ECDH", "DESede", 128},
                         Row{S::ID_CA_ECDH_AES_CBC_CMAC_256_OID, "id-CA-ECDH-AES-CBC-CMAC-256", "ECDH", "AES", 256}}) {
    ChipAuthenticationInfo info(std::string(row.oid), 1, 1);
    EXPECT_TRUE(ChipAuthenticationInfo::checkRequiredIdentifier(row.oid));
    EXPECT_EQ(info.getProtocolOIDString(), row.name);
    EXPECT_EQ(ChipAuthenticationInfo::toKeyAgreementAlgorithm(row.oid), row.keyAgreement);
    EXPECT_EQ(ChipAuthenticationInfo::toCipherAlgorithm(row.oid), row.cipher);
    EXPECT_EQ(ChipAuthenticationInfo::toKeyLength(row.oid), row.keyLength);
  }
  // A key id given as std::nullopt reads back as 0.
  EXPECT_EQ(ChipAuthenticationInfo(std::string(S::ID_CA_DH_3DES_CBC_CBC_OID), 1, std::nullopt).getKeyId(), 0);
}

TEST(AuthenticationInfosTest, PublicKeyIdentifierIsNoChipAuthenticationProtocol) {
  EXPECT_FALSE(ChipAuthenticationInfo::checkRequiredIdentifier(S::ID_PK_ECDH_OID));
  // A public key identifier is not a chip authentication protocol, so the cipher lookup must
  // throw.
  try {
    ChipAuthenticationInfo::toCipherAlgorithm(S::ID_PK_ECDH_OID);
    FAIL();
  } catch (const ZUDIvevaravIrarazError& e) {
    // The message is compared verbatim, so rewording it in the lookup breaks this test.
    EXPECT_EQ(std::string(e.what()), "Invalid data passed - Unable to lookup cipher algorithm - invalid oid");
  }
  EXPECT_THROW(ChipAuthenticationInfo::toKeyLength("1.2.3"), ZUDIvevaravIrarazError);
  EXPECT_THROW(ChipAuthenticationInfo::toKeyAgreementAlgorithm("1.2.3"), ZUDIvevaravIrarazError);
  // The public key info accepts the public key identifiers and refuses the chip authentication
  // ones.
  EXPECT_TRUE(ChipAuthenticationPublicKeyInfo::checkRequiredIdentifier(S::ID_PK_DH_OID));
  EXPECT_FALSE(ChipAuthenticationPublicKeyInfo::checkRequiredIdentifier(S::ID_CA_DH_3DES_CBC_CBC_OID));
}

TEST(AuthenticationInfosTest, ActiveAuthenticationSignatureNames) {
  struct Case {
    std::optional<std::string> oid;
    std::optional<std::string> name;
  };
  // The three OIDs under 0.4.0.127.0.7.1.1.4.1 get names. An OID outside that arc and a missing
  // OID both give std::nullopt, and the protocol name stays id-AA either way.
  for (const Case& c : {Case{"0.4.0.127.0.7.1.1.4.1.1", "ecdsa-plain-SHA1"},
                        Case{"0.4.0.127.0.7.1.1.4.1.3", "ecdsa-plain-SHA256"},
                        Case{"0.4.0.127.0.7.1.1.4.1.6", "ecdsa-plain-RIPEMD160"},
                        Case{"1.2.840.10045.4.3.2", std::nullopt}, Case{std::nullopt, std::nullopt}}) {
    ActiveAuthenticationInfo info(std::string(S::ID_AA_OID), 1, c.oid);
    EXPECT_EQ(info.getSignatureAlgorithmOIDString(), c.name);
    EXPECT_EQ(info.getProtocolOIDString(), "id-AA");
  }
  // An identifier outside the accepted set makes checkRequiredIdentifier return false rather than
  // throw.
  EXPECT_FALSE(ActiveAuthenticationInfo::checkRequiredIdentifier("2.23.136.1.1.6"));
}

}  // namespace
}  // namespace Quellora
