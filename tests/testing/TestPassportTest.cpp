/*
 * Checks the documents TestPassport builds and the chip that serves them. EF.SOD is verified with
 * OpenSSL in two separate steps: the CMS signature, then the signer's chain to the master list.
 * Its hash list is then compared with the SHA-256 of each data group. The document fault options
 * must spoil only what they name. Further tests look into DG1, EF.COM, the DG2 face record, DG7,
 * DG14 and EF.CardAccess, and the last reads every file through ReaderSession after BAC.
 */
#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <memory>

#include "HexBytes.h"
#include "ReaderSession.h"
#include "testing/virtual_chip/ChipCrypto.h"
#include "testing/virtual_chip/TestPassport.h"
#include "testing/virtual_chip/Tlv.h"

namespace Quellora::testing {
namespace {

// Result of checkSod. chainError is X509_V_OK when the chain verifies, else OpenSSL's verify
// error; securityObject is the signed content that CMS_verify wrote out.
struct SodCheck {
  bool signatureValid = false;
  int chainError = X509_V_OK;
  std::string contentType;
  Bytes securityObject;
};

// Verifies EF.SOD with OpenSSL: the signature alone, then the signer's chain to the master list.
SodCheck checkSod(const TestPassport& passport) {
  SodCheck result;
  // EF.SOD wraps the CMS in a 77 object. EXPECT is used because GoogleTest's ASSERT cannot appear
  // in a function that returns a value.
  auto outer = Tlv::read(passport.sod());
  EXPECT_TRUE(outer && outer->tag == 0x77);
  const unsigned char* cursor = outer->value.data();
  CMS_ContentInfo* cms = d2i_CMS_ContentInfo(nullptr, &cursor, static_cast<long>(outer->value.size()));
  EXPECT_NE(cms, nullptr);
  if (!cms) return result;
  char type[80] = {};
  // The last argument 1 gives the dotted number rather than a name, which the test then compares
  // as text.
  OBJ_obj2txt(type, sizeof type, CMS_get0_eContentType(cms), 1);
  result.contentType = type;
  BIO* out = BIO_new(BIO_s_mem());
  // CMS_NO_SIGNER_CERT_VERIFY checks the signature only, so a bad signature and a bad chain show
  // up independently of each other.
  result.signatureValid = CMS_verify(cms, nullptr, nullptr, nullptr, out, CMS_NO_SIGNER_CERT_VERIFY | CMS_BINARY) == 1;
  char* data = nullptr;
  long size = BIO_get_mem_data(out, &data);
  result.securityObject.assign(data, data + size);
  BIO_free(out);

  // The chain is built for the first certificate in the CMS against a store of every certificate
  // in the master list PEM. The store keeps its own reference, so each certificate read is freed
  // at once.
  STACK_OF(X509)* signers = CMS_get1_certs(cms);
  X509_STORE* store = X509_STORE_new();
  BIO* list = BIO_new_mem_buf(passport.masterListPem().data(), static_cast<int>(passport.masterListPem().size()));
  while (X509* ca = PEM_read_bio_X509(list, nullptr, nullptr, nullptr)) {
    X509_STORE_add_cert(store, ca);
    X509_free(ca);
  }
  BIO_free(list);
  X509_STORE_CTX* ctx = X509_STORE_CTX_new();
  X509_STORE_CTX_init(ctx, store, sk_X509_value(signers, 0), nullptr);
  result.chainError = X509_verify_cert(ctx) == 1 ? X509_V_OK : X509_STORE_CTX_get_error(ctx);
  X509_STORE_CTX_free(ctx);
  X509_STORE_free(store);
  sk_X509_pop_free(signers, X509_free);
  CMS_ContentInfo_free(cms);
  return result;
}

// Data group number -> hash listed in an LDS security object.
std::map<int, Bytes> listedHashes(const Bytes& securityObject) {
  std::map<int, Bytes> hashes;
  auto root = Tlv::read(securityObject);
  auto parts = Tlv::readAll(root->value);
  auto list = Tlv::readAll(parts->at(2).value);
  for (const auto& entry : *list) {
    auto fields = Tlv::readAll(entry.value);
    hashes[fields->at(0).value.at(0)] = fields->at(1).value;
  }
  return hashes;
}

TEST(TestPassport, Dg1HoldsTheMrzAndTheChipKeyComesFromIt) {
  TestPassport passport = TestPassport::make(TestPassport::specimenMrz());
  EXPECT_EQ(passport.mrzKey(), "L898902C3674081221204159");
  // Reading 61 5B 5F1F 58: DG1 holds a 91-byte value, which is 3 bytes of 5F1F header plus the
  // 88-character MRZ.
  Bytes expected = hexBytes("615B5F1F58");
  const std::string& mrz = TestPassport::specimenMrz();
  expected.insert(expected.end(), mrz.begin(), mrz.end());
  EXPECT_EQ(passport.dataGroup(1), expected);
  // An MRZ this short is rejected when the passport is made.
  EXPECT_THROW(TestPassport::make("P<UTO"), std::invalid_argument);
}

TEST(TestPassport, ComListsTheDataGroupsPresent) {
  TestPassport passport = TestPassport::make(TestPassport::specimenMrz());
  auto com = Tlv::read(passport.com());
  ASSERT_TRUE(com);
  EXPECT_EQ(com->tag, 0x60u);
  auto tags = Tlv::find(com->value, 0x5C);
  ASSERT_TRUE(tags);
  EXPECT_EQ(hexText(tags->value), "61756B6C6E6F");  // DG1, DG2, DG11, DG12, DG14, DG15
}

TEST(TestPassport, SodIsSignedOverTheHashesOfEveryDataGroup) {
  TestPassport passport = TestPassport::make(TestPassport::specimenMrz());
  SodCheck sod = checkSod(passport);
  EXPECT_TRUE(sod.signatureValid);
  EXPECT_EQ(sod.chainError, X509_V_OK);
  EXPECT_EQ(sod.contentType, "2.23.136.1.1.1");
  auto hashes = listedHashes(sod.securityObject);
  // Six hashes, one for each data group listed in EF.COM.
  ASSERT_EQ(hashes.size(), 6u);
  for (const auto& [number, hash] : hashes) EXPECT_EQ(hash, ChipCrypto::sha256(passport.dataGroup(number))) << number;
}

TEST(TestPassport, DocumentFaultsSpoilExactlyWhatTheyName) {
  TestPassportOptions wrongHash;
  // Spoiling DG2's entry leaves the signature valid, since the spoilt list is what gets signed,
  // and leaves DG1's hash correct.
  wrongHash.wrongHashOfDataGroup = 2;
  TestPassport spoiltHash = TestPassport::make(TestPassport::specimenMrz(), wrongHash);
  SodCheck hashCheck = checkSod(spoiltHash);
  EXPECT_TRUE(hashCheck.signatureValid);
  auto hashes = listedHashes(hashCheck.securityObject);
  EXPECT_NE(hashes.at(2), ChipCrypto::sha256(spoiltHash.dataGroup(2)));
  EXPECT_EQ(hashes.at(1), ChipCrypto::sha256(spoiltHash.dataGroup(1)));

  TestPassportOptions badSignature;
  badSignature.badSodSignature = true;
  SodCheck signatureCheck = checkSod(TestPassport::make(TestPassport::specimenMrz(), badSignature));
  // A bad signature fails on its own, while the signer's chain still verifies.
  EXPECT_FALSE(signatureCheck.signatureValid);
  EXPECT_EQ(signatureCheck.chainError, X509_V_OK);

  TestPassportOptions expired;
  expired.expiredSigner = true;
  SodCheck expiredCheck = checkSod(TestPassport::make(TestPassport::specimenMrz(), expired));
  EXPECT_TRUE(expiredCheck.signatureValid);
  // An expired signer still makes a valid signature; only the chain check notices.
  EXPECT_EQ(expiredCheck.chainError, X509_V_ERR_CERT_HAS_EXPIRED);

  TestPassportOptions unlisted;
  unlisted.unlistedSigner = true;
  SodCheck unlistedCheck = checkSod(TestPassport::make(TestPassport::specimenMrz(), unlisted));
  EXPECT_TRUE(unlistedCheck.signatureValid);
  // An unlisted signer has no issuer in the master list.
  EXPECT_EQ(unlistedCheck.chainError, X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY);
}

TEST(TestPassport, Dg2CarriesAJfifFaceInAFacialRecord) {
  TestPassport passport = TestPassport::make(TestPassport::specimenMrz());
  auto dg2 = Tlv::read(passport.dataGroup(2));
  ASSERT_TRUE(dg2 && dg2->tag == 0x75);
  auto group = Tlv::read(dg2->value);
  ASSERT_TRUE(group && group->tag == 0x7F61);
  auto block = Tlv::find(group->value, 0x7F60);
  ASSERT_TRUE(block);
  auto record = Tlv::find(block->value, 0x5F2E);
  ASSERT_TRUE(record);
  const Bytes& face = record->value;
  // The record's length sits big-endian in bytes 8 to 11 and must equal the whole record. The JPEG
  // starts at byte 46 and must run from FFD8 to FFD9.
  ASSERT_GT(face.size(), 60u);
  EXPECT_EQ(hexText(Bytes(face.begin(), face.begin() + 8)), "4641430030313000");  // "FAC\0" "010\0"
  Bytes jpeg(face.begin() + 46, face.end());
  EXPECT_EQ(hexText(Bytes(jpeg.begin(), jpeg.begin() + 10)), "FFD8FFE000104A464946");
  EXPECT_EQ(hexText(Bytes(jpeg.end() - 2, jpeg.end())), "FFD9");
  uint32_t recordLength = (face[8] << 24) | (face[9] << 16) | (face[10] << 8) | face[11];
  EXPECT_EQ(recordLength, face.size());
}

TEST(TestPassport, SignatureImageGoesToDg7AndIntoComAndSod) {
  TestPassportOptions options;
  options.signatureImage = true;
  TestPassport passport = TestPassport::make(TestPassport::specimenMrz(), options);
  auto dg7 = Tlv::read(passport.dataGroup(7));
  ASSERT_TRUE(dg7 && dg7->tag == 0x67);
  auto image = Tlv::find(dg7->value, 0x5F43);
  ASSERT_TRUE(image);
  EXPECT_EQ(hexText(Bytes(image->value.begin(), image->value.begin() + 4)), "FFD8FFE0");
  // With DG7 present, its tag 67 joins EF.COM's list between the tags of DG2 and DG11, and DG7
  // gets its own entry in the SOD.
  EXPECT_EQ(hexText(Tlv::find(Tlv::read(passport.com())->value, 0x5C)->value), "6175676B6C6E6F");
  auto hashes = listedHashes(checkSod(passport).securityObject);
  EXPECT_EQ(hashes.at(7), ChipCrypto::sha256(passport.dataGroup(7)));
}

TEST(TestPassport, Dg14AndCardAccessAnnounceTheChipsProtocols) {
  TestPassport passport = TestPassport::make(TestPassport::specimenMrz());
  ASSERT_TRUE(passport.profile().cardAccess);
  EXPECT_EQ(hexText(*passport.profile().cardAccess), "3114301206" "0A04007F0007020204020202010202010D");
  auto dg14 = Tlv::read(passport.dataGroup(14));
  auto set = Tlv::read(dg14->value);
  ASSERT_TRUE(set && set->tag == 0x31);
  auto infos = Tlv::readAll(set->value);
  ASSERT_TRUE(infos);
  ASSERT_EQ(infos->size(), 3u);  // CA public key, CA info, PACE info
  auto keyInfo = Tlv::readAll(infos->at(0).value);
  EXPECT_EQ(hexText(keyInfo->at(0).value), "04007F000702020102");  // id-PK-ECDH
  // The key info's second element is re-encoded whole, tag included, so that d2i_PUBKEY can parse
  // it as a SubjectPublicKeyInfo.
  Bytes spki = Tlv::encode(keyInfo->at(1).tag, keyInfo->at(1).value);
  const unsigned char* cursor = spki.data();
  EVP_PKEY* key = d2i_PUBKEY(nullptr, &cursor, static_cast<long>(spki.size()));
  EXPECT_NE(key, nullptr);
  EVP_PKEY_free(key);
}

TEST(TestPassport, ReaderReadsEveryFileThroughBacAndSecureMessaging) {
  TestPassport passport = TestPassport::make(TestPassport::specimenMrz());
  auto chip = passport.chip();
  ReaderSession reader(*chip);
  // The application is selected in the clear, since no session exists yet.
  ASSERT_EQ(reader.send(ReaderSession::command(0x00, 0xA4, 0x04, 0x0C, hexBytes("A0000002471001"))).sw, 0x9000);
  // Without access control the data groups stay closed.
  ASSERT_EQ(reader.send(ReaderSession::command(0x00, 0xA4, 0x02, 0x0C, {0x01, 0x01})).sw, 0x9000);
  EXPECT_EQ(reader.send(ReaderSession::command(0x00, 0xB0, 0x00, 0x00, {}, 4)).sw, 0x6982);
  // Fixed terminal randomness and a kIfd of sixteen 42 bytes make the exchange repeatable.
  ASSERT_TRUE(reader.basicAccessControl(passport.mrzKey(), hexBytes("0102030405060708"), Bytes(16, 0x42)));
  // The chunk sizes vary the number of READ BINARYs: DG1's 93 bytes at 0x40 take a 64-byte read
  // and a 27-byte read after the header.
  EXPECT_EQ(reader.readFile(0x0101, 0x40), passport.dataGroup(1));
  EXPECT_EQ(reader.readFile(0x011E), passport.com());
  EXPECT_EQ(reader.readFile(0x0102, 0xE0), passport.dataGroup(2));
  EXPECT_EQ(reader.readFile(0x011D), passport.sod());
}

}  // namespace
}  // namespace Quellora::testing
