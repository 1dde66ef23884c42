/*
 * Checks passive authentication on the passport model: a genuine test passport must pass the
 * chain, signature and hash checks on both the manual and the CMS path, and each spoiled variant
 * must give its own three flags and ordered error texts. Passports come from TestPassport::make,
 * optionally with one fault set in the options. Each test builds a model from a passport, calls
 * verifyPassport with a master list, then reads the flags, the recorded errors and the per-group
 * hash records. Further cases cover a forged SOD, CRLs inside the SignedData, a missing master
 * list or SOD, an unlisted data group, hash algorithm naming and CRL revocation lookups.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "chip/crypto/ByteUtils.h"
#include "chip/crypto/Hashes.h"
#include "chip/lds/SOD.h"
#include "tests/chip/model/ChipReadFixtures.h"

namespace Quellora {
namespace {

using testing::TestPassport;
using testing::TestPassportOptions;

// Built once on first use and shared by every test here, so tests that alter bytes work on copies
// of its data groups and SOD.
const TestPassport& genuinePassport() {
  static const TestPassport passport = TestPassport::make(TestPassport::specimenMrz());
  return passport;
}

// Starts from default options and lets the case's function set one fault, with the same specimen
// MRZ as the genuine passport, so only that fault differs.
TestPassport passportWith(void (*spoil)(TestPassportOptions&)) {
  TestPassportOptions options;
  spoil(options);
  return TestPassport::make(TestPassport::specimenMrz(), options);
}

// Writes the passport's own master list to a PEM file named after the case, so cases do not share
// one file.
std::filesystem::path masterListOf(const TestPassport& passport, const std::string& name) {
  return pemFile(name + ".pem", passport.masterListPem());
}

// A true parameter selects the CMS verification path and false the manual one.
class GenuinePassportTest : public ::testing::TestWithParam<bool> {};

TEST_P(GenuinePassportTest, PassesEveryCheck) {
  auto model = modelOf(genuinePassport());
  model->verifyPassport(masterListOf(genuinePassport(), "genuine"), GetParam());

  EXPECT_TRUE(model->passportCorrectlySigned());
  EXPECT_TRUE(model->documentSigningCertificateVerified());
  EXPECT_TRUE(model->passportDataNotTampered());
  EXPECT_TRUE(model->verificationErrors().empty());
  ASSERT_NE(model->documentSigningCertificate(), nullptr);
  ASSERT_NE(model->countrySigningCertificate(), nullptr);
  // Distinct subjects show that the signer and the CSCA were kept apart rather than one
  // certificate being stored twice.
  EXPECT_NE(model->documentSigningCertificate()->getSubjectName(),
            model->countrySigningCertificate()->getSubjectName());
  // Every group the model holds needs exactly one hash record whose SOD hash equals the SHA-256 of
  // that group's raw bytes, in the hex form binToHexRep gives.
  for (DataGroupId id : model->dataGroupsAvailable()) {
    ASSERT_EQ(model->dataGroupHashes().count(id), 1u) << getName(id);
    const DataGroupHash& record = model->dataGroupHashes().at(id);
    EXPECT_TRUE(record.match) << record.id;
    EXPECT_EQ(record.id, getName(id));
    EXPECT_EQ(record.sodHash, binToHexRep(calcSHA256Hash(model->getDataGroup(id)->data())));
  }
}

// The name lambda turns the bool into a readable suffix, so the instances are named Manual and
// Cms.
INSTANTIATE_TEST_SUITE_P(ManualAndCms, GenuinePassportTest, ::testing::Bool(),
                         [](const auto& cms) { return cms.param ? "Cms" : "Manual"; });

// One spoiled passport and what verification must report: the three flags in the order of the
// model's getters, and the start of each error text, in the order the errors are recorded.
struct FaultCase {
  const char* name;
  void (*spoil)(TestPassportOptions&);
  bool correctlySigned;
  bool signatureVerified;
  bool notTampered;
  std::vector<std::string> errorPrefixes;
};

// Lets gtest name a failing case by its name field instead of dumping the struct's bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class DocumentFaultTest : public ::testing::TestWithParam<FaultCase> {};

// Errors are held in a variant, and visiting it with a generic lambda takes what() from whichever
// alternative is present, so texts of different error types can be compared alike.
std::vector<std::string> errorTexts(const NFCPassportModel& model) {
  std::vector<std::string> texts;
  for (const auto& error : model.verificationErrors()) {
    texts.push_back(std::visit([](const auto& e) { return std::string(e.what()); }, error));
  }
  return texts;
}

TEST_P(DocumentFaultTest, GivesItsFlagsAndErrors) {
  const FaultCase& fault = GetParam();
  TestPassport passport = passportWith(fault.spoil);
  // The same spoiled passport is verified on both paths with a fresh model each time, so results
  // from one path cannot leak into the other.
  for (bool cms : {false, true}) {
    SCOPED_TRACE(cms ? "CMS" : "manual");
    auto model = modelOf(passport);
    model->verifyPassport(masterListOf(passport, fault.name), cms);
    EXPECT_EQ(model->passportCorrectlySigned(), fault.correctlySigned);
    EXPECT_EQ(model->documentSigningCertificateVerified(), fault.signatureVerified);
    EXPECT_EQ(model->passportDataNotTampered(), fault.notTampered);
    auto texts = errorTexts(*model);
    // The count is checked first so a mismatch prints every text. Each text must then start with
    // its prefix: rfind at position 0 returns 0 only for a prefix match, so "abc".rfind("ab", 0)
    // is 0 while "xab".rfind("ab", 0) is npos.
    ASSERT_EQ(texts.size(), fault.errorPrefixes.size()) << ::testing::PrintToString(texts);
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(texts[i].rfind(fault.errorPrefixes[i], 0), 0u) << texts[i];
  }
}

// Only the start of the chain error is fixed and the OpenSSL error code follows it. The
// expiredSigner case pins that code by appending 10, while unlistedSigner accepts any code.
const char* kChainError = "Unable to verify the SOD X509 certificate. Verification of certificate failed - errorCode ";
const char* kSignatureError = "Unable to verify the SOD Datagroup hashes. ";

// wrongHash keeps the signature and chain good but fails DG1's hash. unlistedSigner and
// expiredSigner fail only the chain, so the signature and hashes still pass.
INSTANTIATE_TEST_SUITE_P(
    Faults, DocumentFaultTest,
    ::testing::Values(
        FaultCase{"wrongHash", [](TestPassportOptions& o) { o.wrongHashOfDataGroup = 1; }, true, true, false,
                  {"DataGroup hash not present or didn't match  DG1 invalid hash:\n  SOD hash:"}},
        // The content is not signed: its matching hashes must not count.
        FaultCase{"badSignature", [](TestPassportOptions& o) { o.badSodSignature = true; }, true, false, false,
                  {kSignatureError}},
        FaultCase{"unlistedSigner", [](TestPassportOptions& o) { o.unlistedSigner = true; }, false, true, true,
                  {kChainError}},
        FaultCase{"expiredSigner", [](TestPassportOptions& o) { o.expiredSigner = true; }, false, true, true,
                  {std::string(kChainError) + "10"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A genuine SOD edited to list the hash of an altered DG1: the signer's
// certificate still chains, but the signature no longer holds.
TEST(ForgedSodTest, AlteredDataGroupOneIsNotTakenAsUntampered) {
  const TestPassport& passport = genuinePassport();
  Bytes dg1 = passport.dataGroup(1);
  // Four characters are taken from the literal, so its terminating null is left out of the search.
  auto name = std::search(dg1.begin(), dg1.end(), std::begin("ANNA"), std::begin("ANNA") + 4);
  ASSERT_NE(name, dg1.end());
  // The replacement has the same length, so DG1's TLV lengths stay valid and it still parses.
  std::copy_n("EMMA", 4, name);
  Bytes sod = passport.sod();
  Bytes genuineHash = calcSHA256Hash(passport.dataGroup(1));
  Bytes forgedHash = calcSHA256Hash(dg1);
  // The SOD's copy of the genuine DG1 digest is overwritten in place. Equal SHA-256 lengths keep
  // the SOD's structure intact, while its signed content no longer matches the signature.
  auto listed = sod.begin() + static_cast<std::ptrdiff_t>(testing::offsetOf(sod, genuineHash));
  std::copy(forgedHash.begin(), forgedHash.end(), listed);

  for (bool cms : {false, true}) {
    auto model = modelOf(passport, sod);
    // Replaces the genuine DG1 in the model with the altered one, so the forged listed hash
    // matches it.
    model->addDataGroup(DataGroupId::DG1, DataGroupParser().parseDG(dg1));
    model->verifyPassport(masterListOf(passport, "forged"), cms);
    EXPECT_NE(model->passportMRZ().find("EMMA"), std::string::npos);
    EXPECT_TRUE(model->passportCorrectlySigned());
    EXPECT_FALSE(model->documentSigningCertificateVerified());
    EXPECT_FALSE(model->passportDataNotTampered());
    // The hash record alone matches, yet the data must not count as untampered, because the
    // content holding that hash is no longer signed.
    EXPECT_TRUE(model->dataGroupHashes().at(DataGroupId::DG1).match);
    ASSERT_EQ(model->verificationErrors().size(), 1u);
    const auto* error = errorAs<OpenSSLError>(model->verificationErrors()[0]);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->kind(), OpenSSLError::Kind::VerifyAndReturnSODEncapsulatedData);
  }
}

// ICAO security objects may carry CRLs in the SignedData; the fields are found by tag.
TEST(SodWithCrlsTest, PassesEveryCheck) {
  const TestPassport& passport = genuinePassport();
  const auto& pki = testing::DocumentPKI::shared();
  // The CSCA issues a CRL that revokes nothing, so its presence must leave every check passing.
  openssl::Crl crl = testing::makeCrl(pki.csca().certificate.get(), pki.csca().key.get(), {});
  testing::SodOptions options;
  options.crls = {crl.get()};
  // The SOD is rebuilt over these groups with the CRL embedded in its SignedData, so the parser
  // must find its fields by tag.
  Bytes sod = sodOverDataGroups(passport, {1, 2, 11, 12, 14, 15}, options);

  SOD record(sod);
  EXPECT_EQ(record.getSignatureAlgorithm(), "rsaEncryption");
  // The signed attributes come back starting with 0x31, the SET tag, which is the form whose
  // digest the signature covers.
  EXPECT_EQ(record.getSignedAttributes().front(), 0x31);
  for (bool cms : {false, true}) {
    auto model = modelOf(passport, sod);
    model->verifyPassport(pki.masterList(), cms);
    EXPECT_TRUE(model->passportCorrectlySigned());
    EXPECT_TRUE(model->documentSigningCertificateVerified());
    EXPECT_TRUE(model->passportDataNotTampered());
    EXPECT_TRUE(model->verificationErrors().empty());
  }
}

TEST(PassiveAuthenticationTest, WithoutMasterListThereIsNoChainCheck) {
  auto model = modelOf(genuinePassport());
  // With no master list the chain check is skipped: correctlySigned stays false without any error,
  // the signature and hashes still pass, and no signer certificate is kept.
  model->verifyPassport(std::nullopt);
  EXPECT_FALSE(model->passportCorrectlySigned());
  EXPECT_TRUE(model->documentSigningCertificateVerified());
  EXPECT_TRUE(model->passportDataNotTampered());
  EXPECT_TRUE(model->verificationErrors().empty());
  EXPECT_EQ(model->documentSigningCertificate(), nullptr);
}

TEST(PassiveAuthenticationTest, WithoutSodBothChecksReportIt) {
  NFCPassportModel model;
  model.addDataGroup(DataGroupId::DG1, DataGroupParser().parseDG(genuinePassport().dataGroup(1)));
  model.verifyPassport(masterListOf(genuinePassport(), "nosod"));
  // The chain check and the hash check each report the missing SOD, as two errors with the same
  // text.
  ASSERT_EQ(model.verificationErrors().size(), 2u);
  for (const auto& error : model.verificationErrors()) {
    const auto* missing = errorAs<PassiveAuthenticationError>(error);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(std::string(missing->what()), "DataGroup SOD not present or not read  No SOD found!");
  }
}

TEST(PassiveAuthenticationTest, DataGroupNotListedIsReportedMissing) {
  // The SOD lists only DG1 and DG11 while the model holds more groups, so hash records exist for
  // just those two.
  auto model = modelOf(genuinePassport(), sodOverDataGroups(genuinePassport(), {1, 11}));
  model->verifyPassport(testing::DocumentPKI::shared().masterList());
  EXPECT_TRUE(model->passportCorrectlySigned());
  EXPECT_TRUE(model->documentSigningCertificateVerified());
  EXPECT_FALSE(model->passportDataNotTampered());
  EXPECT_EQ(model->dataGroupHashes().size(), 2u);
  ASSERT_EQ(model->verificationErrors().size(), 1u);
  const auto* error = errorAs<PassiveAuthenticationError>(model->verificationErrors()[0]);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->kind(), PassiveAuthenticationError::Kind::InvalidDataGroupHash);
  // Unlisted groups such as DG2 are named as missing, but COM is not hashed and must not appear in
  // the reason.
  EXPECT_NE(error->reason().find("DataGroup DG2 is missing!\n"), std::string::npos);
  EXPECT_EQ(error->reason().find("COM"), std::string::npos);
}

// Digests of the DG1 body (5F1F 58 and the specimen MRZ, without the outer
// 61 5B), computed once with `openssl dgst`.
TEST(PassiveAuthenticationTest, HashesOfBodiesByExactName) {
  const std::string mrz =
      "P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<"
      "L898902C36UTO7408122F1204159ZE184226B<<<<<10";
  NFCPassportModel model;
  // DG1 is built as tag 61 around tag 5F1F and the MRZ, the layout the fixed digests were taken
  // over.
  model.addDataGroup(DataGroupId::DG1,
                     DataGroupParser().parseDG(testing::Tlv::encode(0x61, testing::Tlv::encode(0x5F1F, Bytes(mrz.begin(), mrz.end())))));
  EXPECT_EQ(binToHexRep(model.getHashesForDatagroups("SHA256").at(DataGroupId::DG1)),
            "05C14A289A558740AC1A75B415A279D2EC9A4F11FEE383F13697BD27F5520A12");
  EXPECT_EQ(binToHexRep(model.getHashesForDatagroups("SHA1").at(DataGroupId::DG1)),
            "C090FA5795725615EEFBAB27881C6C27408DD51E");
  // Algorithm names are matched exactly: lower-case "sha256" gives an empty map instead of digests
  // or an error.
  EXPECT_TRUE(model.getHashesForDatagroups("sha256").empty());
}

// Revocation answers only for a signer a CRL revokes, and leaves the results alone.
TEST(RevocationTest, TrueOnlyForARevokedSigner) {
  const TestPassport& passport = genuinePassport();
  const auto& pki = testing::DocumentPKI::shared();
  auto model = modelOf(passport, sodOverDataGroups(passport, {1, 2, 11, 12, 14, 15}));
  model->verifyPassport(pki.masterList());
  ASSERT_TRUE(model->passportCorrectlySigned());

  // One CRL revokes the RSA signer, which the revoked case expects to be this SOD's signer. The
  // other revokes a different signer, so it must not report this one.
  openssl::Crl revoking = testing::makeCrl(pki.csca().certificate.get(), pki.csca().key.get(),
                                           {pki.rsaSigner().certificate.get()});
  openssl::Crl other = testing::makeCrl(pki.csca().certificate.get(), pki.csca().key.get(),
                                        {pki.ecdsaP256Signer().certificate.get()});
  auto revokedFile = pki.folder() / "revoked.pem";
  auto cleanFile = pki.folder() / "clean.pem";
  auto cscaOnlyFile = pki.folder() / "csca-only.pem";
  // The three files hold the CSCA with the revoking CRL, the CSCA with the unrelated CRL, and the
  // CSCA with no CRL.
  testing::writePemFile(revokedFile, {pki.csca().certificate.get()}, {revoking.get()});
  testing::writePemFile(cleanFile, {pki.csca().certificate.get()}, {other.get()});
  testing::writePemFile(cscaOnlyFile, {pki.csca().certificate.get()});

  EXPECT_TRUE(model->hasCertBeenRevoked(revokedFile));
  EXPECT_FALSE(model->hasCertBeenRevoked(cleanFile));
  EXPECT_FALSE(model->hasCertBeenRevoked(cscaOnlyFile));
  // A file that does not exist gives false rather than throwing.
  EXPECT_FALSE(model->hasCertBeenRevoked(pki.folder() / "absent.pem"));
  // Revocation lookups leave the earlier verification flags and errors unchanged.
  EXPECT_TRUE(model->passportCorrectlySigned());
  EXPECT_TRUE(model->passportDataNotTampered());
  EXPECT_TRUE(model->verificationErrors().empty());
}

}  // namespace
}  // namespace Quellora
