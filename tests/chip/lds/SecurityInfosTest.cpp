/*
 * Checks how CardAccess and DataGroup14 turn a DER SET of security info sequences into typed
 * objects. The protocol identifier picks PACEInfo, ChipAuthenticationInfo,
 * ChipAuthenticationPublicKeyInfo or ActiveAuthenticationInfo; entries that fit none are dropped,
 * and optional or odd fields get defined values. Files come from raw bytes, from the Der builder
 * and from the virtual test passport, whose DG14 public key is compared against the file. as<T>
 * picks one kind out of the shared list.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <algorithm>

#include "chip/base/OpenSSLError.h"
#include "chip/lds/ActiveAuthenticationInfo.h"
#include "chip/lds/CardAccess.h"
#include "chip/lds/ChipAuthenticationInfo.h"
#include "chip/lds/ChipAuthenticationPublicKeyInfo.h"
#include "chip/lds/DataGroup14.h"
#include "chip/lds/DataGroupParser.h"
#include "tests/chip/lds/LdsTestFiles.h"
#include "testing/virtual_chip/Der.h"
#include "testing/virtual_chip/TestPassport.h"

namespace Quellora {
namespace {

using testing::Der;

template <class T>
const T* as(const std::shared_ptr<SecurityInfo>& info) {
  // Returns null when the info is of another type, which the ASSERT_NE checks rely on.
  return dynamic_cast<const T*>(info.get());
}

TEST(SecurityInfosTest, CardAccessWithOnePaceInfo) {
  Bytes file{0x31, 0x14, 0x30, 0x12, 0x06, 0x0A, 0x04, 0x00, 0x7F, 0x00, 0x07, 0x02,
             0x02, 0x04, 0x02, 0x02, 0x02, 0x01, 0x02, 0x02, 0x01, 0x0D};
  CardAccess cardAccess(file);
  ASSERT_EQ(cardAccess.securityInfos().size(), 1u);
  auto pace = cardAccess.paceInfo();
  ASSERT_NE(pace, nullptr);
  EXPECT_EQ(pace->getObjectIdentifier(), SecurityInfo::ID_PACE_ECDH_GM_AES_CBC_CMAC_128);
  EXPECT_EQ(pace->getVersion(), 2);
  EXPECT_EQ(pace->getParameterId(), 13);
  // paceInfo hands back the list's own entry rather than a new object.
  EXPECT_EQ(pace.get(), cardAccess.securityInfos()[0].get());
}

TEST(SecurityInfosTest, KindsAreChosenByProtocolAndUnknownOnesSkipped) {
  // Five entries give four infos. The entry under 0.4.0.127.0.7.2.2.2 matches no kind and is
  // skipped; the others keep file order.
  Bytes file = Der::set({
      Der::sequence({Der::oid("0.4.0.127.0.7.2.2.3.2.4"), Der::integer(1), Der::integer(1)}),
      Der::sequence({Der::oid("0.4.0.127.0.7.2.2.3.2.1"), Der::integer(1), Der::integer(2)}),
      Der::sequence({Der::oid("0.4.0.127.0.7.2.2.2"), Der::integer(1)}),
      Der::sequence({Der::oid("0.4.0.127.0.7.2.2.4.2.4"), Der::integer(2), Der::integer(13)}),
      Der::sequence({Der::oid("2.23.136.1.1.5"), Der::integer(1), Der::oid("0.4.0.127.0.7.1.1.4.1.3")}),
  });
  CardAccess cardAccess(file);
  const auto& infos = cardAccess.securityInfos();
  ASSERT_EQ(infos.size(), 4u);
  auto* ca1 = as<ChipAuthenticationInfo>(infos[0]);
  ASSERT_NE(ca1, nullptr);
  EXPECT_EQ(ca1->oid(), "0.4.0.127.0.7.2.2.3.2.4");
  EXPECT_EQ(ca1->version(), 1);
  EXPECT_EQ(ca1->keyId(), 1);
  auto* ca2 = as<ChipAuthenticationInfo>(infos[1]);
  ASSERT_NE(ca2, nullptr);
  EXPECT_EQ(ca2->getKeyId(), 2);
  auto* pace = as<PACEInfo>(infos[2]);
  ASSERT_NE(pace, nullptr);
  EXPECT_EQ(pace->version(), 2);
  EXPECT_EQ(pace->parameterId(), 13);
  auto* aa = as<ActiveAuthenticationInfo>(infos[3]);
  ASSERT_NE(aa, nullptr);
  EXPECT_EQ(aa->version(), 1);
  EXPECT_EQ(aa->signatureAlgorithmOID(), "0.4.0.127.0.7.1.1.4.1.3");
  // The signature algorithm identifier is also available by name.
  EXPECT_EQ(aa->getSignatureAlgorithmOIDString(), "ecdsa-plain-SHA256");
}

TEST(SecurityInfosTest, OptionalAndNumericFieldEdgeCases) {
  // Nine entries, five kept. The bare PACE identifier, the PACE entry without data, the empty
  // sequence and the lone INTEGER are dropped; the active authentication entry with only a version
  // is kept.
  Bytes file = Der::set({
      Der::sequence({Der::oid("0.4.0.127.0.7.2.2.4.2"), Der::integer(2), Der::integer(13)}),  // bare protocol
      Der::sequence({Der::oid("0.4.0.127.0.7.2.2.3.2.2"), Der::integer(1), Der::sequence({})}),
      Der::sequence({Der::oid("0.4.0.127.0.7.2.2.3.2.2"), Der::integer(1), Der::integer(3), Der::integer(4)}),
      Der::sequence({Der::oid("0.4.0.127.0.7.2.2.3.1.1"), Der::integer(0x10)}),  // printed "10"
      Der::sequence({Der::oid("0.4.0.127.0.7.2.2.4.2.2"), Der::integer(0x0A), Der::integer(0x0102)}),
      Der::sequence({Der::oid("0.4.0.127.0.7.2.2.4.2.2")}),  // no required data
      Der::sequence({}),
      Der::sequence({Der::oid("2.23.136.1.1.5"), Der::integer(1)}),
      Der::integer(5),
  });
  CardAccess cardAccess(file);
  const auto& infos = cardAccess.securityInfos();
  ASSERT_EQ(infos.size(), 5u);
  EXPECT_EQ(as<ChipAuthenticationInfo>(infos[0])->keyId(), std::nullopt);  // constructed third child
  EXPECT_EQ(as<ChipAuthenticationInfo>(infos[1])->keyId(), std::nullopt);  // four children
  // Version 0x10 comes back as decimal 10, and getKeyId gives 0 where keyId is empty.
  EXPECT_EQ(as<ChipAuthenticationInfo>(infos[2])->version(), 10);
  EXPECT_EQ(as<ChipAuthenticationInfo>(infos[2])->getKeyId(), 0);
  auto* pace = as<PACEInfo>(infos[3]);
  EXPECT_EQ(pace->version(), -1);  // printed "0A"
  // Unlike the version, the parameter id is read as a plain number: 0x0102 = 258.
  EXPECT_EQ(pace->parameterId(), 258);
  // Without an algorithm identifier there is no algorithm name.
  EXPECT_EQ(as<ActiveAuthenticationInfo>(infos[4])->getSignatureAlgorithmOIDString(), std::nullopt);
}

TEST(SecurityInfosTest, PaceInfoIsTheFirstInFileOrder) {
  Bytes two = Der::set({Der::sequence({Der::oid("2.23.136.1.1.5"), Der::integer(1)}),
                        Der::sequence({Der::oid("0.4.0.127.0.7.2.2.4.1.1"), Der::integer(2), Der::integer(0)}),
                        Der::sequence({Der::oid("0.4.0.127.0.7.2.2.4.2.2"), Der::integer(2), Der::integer(13)})});
  // Both PACE entries are valid, and paceInfo returns the one that comes first.
  EXPECT_EQ(CardAccess(two).paceInfo()->oid(), "0.4.0.127.0.7.2.2.4.1.1");
  Bytes none = Der::set({Der::sequence({Der::oid("2.23.136.1.1.5"), Der::integer(1)})});
  // With no PACE entry, paceInfo is null rather than an error.
  EXPECT_EQ(CardAccess(none).paceInfo(), nullptr);
}

TEST(SecurityInfosTest, CardAccessThatIsNoDerIsRefused) {
  // A truncated SET and an empty file both make the constructor throw OpenSSLError.
  EXPECT_THROW(CardAccess(Bytes{0x31, 0x05, 0x30}), OpenSSLError);
  EXPECT_THROW(CardAccess(Bytes{}), OpenSSLError);
}

TEST(SecurityInfosTest, TestPassportDg14GivesKeysAndInfos) {
  testing::TestPassportOptions options;
  // The ECDSA option adds an active authentication entry. That gives four infos, in the order
  // public key, chip authentication, PACE, active authentication.
  options.activeAuthentication = testing::TestPassportOptions::ActiveAuthKey::ecdsa;
  auto passport = testing::TestPassport::make(testing::TestPassport::specimenMrz(), options);
  auto group = DataGroupParser().parseDG(passport.dataGroup(14));
  auto* dg14 = dynamic_cast<DataGroup14*>(group.get());
  ASSERT_NE(dg14, nullptr);
  EXPECT_EQ(dg14->datagroupType(), DataGroupId::DG14);
  const auto& infos = dg14->securityInfos();
  ASSERT_EQ(infos.size(), 4u);

  auto* key = as<ChipAuthenticationPublicKeyInfo>(infos[0]);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->oid(), SecurityInfo::ID_PK_ECDH_OID);
  EXPECT_EQ(key->getProtocolOIDString(), "id-PK-ECDH");
  EXPECT_EQ(key->getKeyId(), 1);
  ASSERT_NE(key->pubKey(), nullptr);
  EXPECT_EQ(EVP_PKEY_get_base_id(key->pubKey()), EVP_PKEY_EC);
  unsigned char* der = nullptr;
  // Given a null pointer, i2d_PUBKEY allocates the buffer, so it is freed with OPENSSL_free. The
  // DER form of the parsed key must appear unchanged inside DG14.
  int size = i2d_PUBKEY(key->pubKey(), &der);
  Bytes encoded(der, der + size);
  OPENSSL_free(der);
  const Bytes& file = passport.dataGroup(14);
  EXPECT_NE(std::search(file.begin(), file.end(), encoded.begin(), encoded.end()), file.end());

  auto* ca = as<ChipAuthenticationInfo>(infos[1]);
  ASSERT_NE(ca, nullptr);
  EXPECT_EQ(ca->oid(), "0.4.0.127.0.7.2.2.3.2.2");
  EXPECT_EQ(ca->getKeyId(), 1);
  auto* pace = as<PACEInfo>(infos[2]);
  ASSERT_NE(pace, nullptr);
  EXPECT_EQ(pace->oid(), "0.4.0.127.0.7.2.2.4.2.2");
  EXPECT_EQ(pace->parameterId(), 13);
  auto* aa = as<ActiveAuthenticationInfo>(infos[3]);
  ASSERT_NE(aa, nullptr);
  EXPECT_EQ(aa->getSignatureAlgorithmOIDString(), "ecdsa-plain-SHA256");
}

TEST(SecurityInfosTest, TestPassportCardAccessAndDhChipKey) {
  testing::TestPassportOptions options;
  // DH parameters, a DH chip authentication identifier and no key id, so DG14 carries a DH public
  // key without a key id.
  options.chipAuthentication->parameterId = 2;
  options.chipAuthentication->protocolOid = "0.4.0.127.0.7.2.2.3.1.2";
  options.chipAuthentication->keyId.reset();
  auto passport = testing::TestPassport::make(testing::TestPassport::specimenMrz(), options);
  CardAccess cardAccess(*passport.profile().cardAccess);
  ASSERT_NE(cardAccess.paceInfo(), nullptr);
  EXPECT_EQ(cardAccess.paceInfo()->getProtocolOIDString(), "id-PACE-ECDH-GM-AES-CBC-CMAC-128");

  DataGroup14 dg14(passport.dataGroup(14));
  ASSERT_GE(dg14.securityInfos().size(), 2u);
  auto* key = as<ChipAuthenticationPublicKeyInfo>(dg14.securityInfos()[0]);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->getProtocolOIDString(), "id-PK-DH");
  EXPECT_EQ(key->keyId(), std::nullopt);
  auto base = EVP_PKEY_get_base_id(key->pubKey());
  EXPECT_TRUE(base == EVP_PKEY_DH || base == EVP_PKEY_DHX);
  // The chip authentication info also has no key id, so getKeyId falls back to 0.
  EXPECT_EQ(as<ChipAuthenticationInfo>(dg14.securityInfos()[1])->getKeyId(), 0);
}

TEST(SecurityInfosTest, PublicKeyThatDoesNotDecodeGivesNoInfo) {
  // The key field is a SEQUENCE holding only an INTEGER, which does not decode as a public key.
  // The entry is dropped and the list is empty.
  Bytes file = Der::set({Der::sequence({Der::oid("0.4.0.127.0.7.2.2.1.2"), Der::sequence({Der::integer(1)})})});
  EXPECT_TRUE(CardAccess(file).securityInfos().empty());
}

}  // namespace
}  // namespace Quellora
