/*
 * Tests NFCPassportModel, which builds holder fields from its data groups and caches each field on
 * its first read. It covers fallbacks when files are missing, the DG11 name taking precedence over
 * the MRZ name, the document code split into whole characters, and setters that override cached
 * values. It also checks the bookkeeping of added data groups, and a Base64 dump of the stored
 * files that a new model can be restored from. On restore, the model re-checks the
 * active-authentication answer when the dump includes it and skips entries it cannot decode.
 */
#include <gtest/gtest.h>

#include <functional>

#include "chip/crypto/ByteUtils.h"
#include "sdk/Base64.h"
#include "tests/chip/model/ChipReadFixtures.h"
#include "testing/virtual_chip/ActiveAuthenticator.h"
#include "testing/virtual_chip/SystemByteSource.h"

namespace Quellora {
namespace {

using testing::TestPassport;

// The specimen passport is built once and shared by every test here.
const TestPassport& passport() {
  static const TestPassport made = TestPassport::make(TestPassport::specimenMrz());
  return made;
}

// Uses a fresh parser for each file, with its result held as a shared pointer.
std::shared_ptr<DataGroup> decoded(const Bytes& file) { return DataGroupParser().parseDG(file); }

TEST(NFCPassportModelTest, HolderFieldsComeFromTheFiles) {
  auto model = modelOf(passport());
  // The document type and subtype are the first and last characters of the specimen MRZ's "P<"
  // code.
  EXPECT_EQ(model->documentType(), "P");
  EXPECT_EQ(model->documentSubType(), "<");
  EXPECT_EQ(model->documentNumber(), "L898902C3");
  EXPECT_EQ(model->issuingAuthority(), "UTO");
  EXPECT_EQ(model->documentExpiryDate(), "120415");
  EXPECT_EQ(model->dateOfBirth(), "740812");
  EXPECT_EQ(model->gender(), "F");
  EXPECT_EQ(model->nationality(), "UTO");
  EXPECT_EQ(model->lastName(), "ERIKSSON");
  EXPECT_EQ(model->firstName(), "ANNA MARIA");
  EXPECT_EQ(model->passportMRZ(), TestPassport::specimenMrz());
  EXPECT_EQ(model->personalNumber(), "ZE184226B");
  // The specimen passport's DG11 gives no place of birth, and the default options add no signature
  // image.
  EXPECT_EQ(model->placeOfBirth(), std::nullopt);
  EXPECT_TRUE(model->faceImageInfo().has_value());
  EXPECT_TRUE(model->passportImage().has_value());
  EXPECT_FALSE(model->signatureImage().has_value());
  EXPECT_FALSE(model->dataGroupsPresent().empty());
  EXPECT_NE(model->LDSVersion(), "Unknown");
  EXPECT_TRUE(model->activeAuthenticationSupported());
  EXPECT_TRUE(model->isChipAuthenticationSupported());
}

TEST(NFCPassportModelTest, FullNameOfDataGroup11WinsOverTheMrzName) {
  testing::TestPassportOptions options;
  // "<<" separates the last name from the given names, and a single "<" between given names
  // becomes a space, which gives "SMITH" and "JOHN PAUL".
  options.fullName = "SMITH<<JOHN<PAUL";
  TestPassport other = TestPassport::make(TestPassport::specimenMrz(), options);
  NFCPassportModel withDetails;
  withDetails.addDataGroup(DataGroupId::DG1, decoded(other.dataGroup(1)));
  withDetails.addDataGroup(DataGroupId::DG11, decoded(other.dataGroup(11)));
  EXPECT_EQ(withDetails.lastName(), "SMITH");
  EXPECT_EQ(withDetails.firstName(), "JOHN PAUL");

  NFCPassportModel mrzOnly;
  mrzOnly.addDataGroup(DataGroupId::DG1, decoded(other.dataGroup(1)));
  // Without DG11, the names come from the MRZ in DG1.
  EXPECT_EQ(mrzOnly.lastName(), "ERIKSSON");
  EXPECT_EQ(mrzOnly.firstName(), "ANNA MARIA");
}

TEST(NFCPassportModelTest, FallbacksWithoutFiles) {
  NFCPassportModel model;
  // Taking each address only compiles because these getters return references into the model. On
  // an empty model, each one gives "?".
  for (const std::string* field : {&model.documentType(), &model.documentSubType(), &model.documentNumber(),
                                   &model.issuingAuthority(), &model.documentExpiryDate(), &model.dateOfBirth(),
                                   &model.gender(), &model.nationality(), &model.lastName(), &model.personalNumber()}) {
    EXPECT_EQ(*field, "?");
  }
  EXPECT_EQ(model.passportMRZ(), "NOT FOUND");
  // The first name falls back to an empty string, not to "?".
  EXPECT_EQ(model.firstName(), "");
  EXPECT_EQ(model.LDSVersion(), "Unknown");
  EXPECT_TRUE(model.dataGroupsPresent().empty());
  EXPECT_EQ(model.passportDataElements(), nullptr);
  EXPECT_FALSE(model.isPACESupported());
  EXPECT_FALSE(model.activeAuthenticationSupported());
  EXPECT_EQ(model.BACStatus(), PassportAuthenticationStatus::notDone);
}

TEST(NFCPassportModelTest, DerivedFieldsKeepTheirFirstValue) {
  NFCPassportModel model;
  // This first read caches "?". DG1, added afterwards, does not change it.
  EXPECT_EQ(model.documentNumber(), "?");
  EXPECT_EQ(model.placeOfBirth(), std::nullopt);
  model.addDataGroup(DataGroupId::DG1, decoded(passport().dataGroup(1)));
  EXPECT_EQ(model.documentNumber(), "?");
  // Nationality was not read before DG1 arrived, so it takes the value from the file.
  EXPECT_EQ(model.nationality(), "UTO");
}

// The document code's first and last characters, whole: a two-byte "É" is one character.
TEST(NFCPassportModelTest, DocumentTypeAndSubTypeAreCharactersOfTheDocumentCode) {
  // "\xC3\x89" is one two-byte character that replaces "P<". The code then has a single character,
  // which is both its first and its last, so the result doubles it. "ID" splits into "I" and "D".
  const std::pair<std::string, std::string> rows[] = {{"P<", "P<"}, {"\xC3\x89", "\xC3\x89\xC3\x89"}, {"ID", "ID"}};
  for (const auto& [code, typeAndSubType] : rows) {
    SCOPED_TRACE(code);
    std::string mrz = TestPassport::specimenMrz();
    mrz.replace(0, 2, code);
    NFCPassportModel model;
    // A minimal DG1 is built by hand: tag 0x61 around the MRZ bytes under tag 0x5F1F.
    model.addDataGroup(DataGroupId::DG1, decoded(testing::Tlv::encode(
                                             0x61, testing::Tlv::encode(0x5F1F, Bytes(mrz.begin(), mrz.end())))));
    ASSERT_NE(model.passportDataElements(), nullptr);
    EXPECT_EQ(model.documentType() + model.documentSubType(), typeAndSubType);
  }
}

// Writing a field stores it as the kept value, over what the files would give.
TEST(NFCPassportModelTest, WrittenFieldsAreKept) {
  auto model = modelOf(passport());
  // Reading the number first caches the file's value, so the setter below has to override a cached
  // value.
  EXPECT_EQ(model->documentNumber(), "L898902C3");
  struct Row {
    std::function<void(NFCPassportModel&)> write;
    std::function<std::string(NFCPassportModel&)> read;
    std::string expected;
  };
  // The data-group rows join an element with the list size, so one entry of "DG1" reads "DG1" +
  // "1" = "DG11", and one DG2 reads "DG21".
  const Row rows[] = {
      {[](auto& m) { m.setDocumentType("I"); }, [](auto& m) { return m.documentType(); }, "I"},
      {[](auto& m) { m.setDocumentSubType("D"); }, [](auto& m) { return m.documentSubType(); }, "D"},
      {[](auto& m) { m.setDocumentNumber("X1"); }, [](auto& m) { return m.documentNumber(); }, "X1"},
      {[](auto& m) { m.setIssuingAuthority("D"); }, [](auto& m) { return m.issuingAuthority(); }, "D"},
      {[](auto& m) { m.setDocumentExpiryDate("300101"); }, [](auto& m) { return m.documentExpiryDate(); }, "300101"},
      {[](auto& m) { m.setDateOfBirth("010101"); }, [](auto& m) { return m.dateOfBirth(); }, "010101"},
      {[](auto& m) { m.setGender("M"); }, [](auto& m) { return m.gender(); }, "M"},
      {[](auto& m) { m.setNationality("FRA"); }, [](auto& m) { return m.nationality(); }, "FRA"},
      {[](auto& m) { m.setLastName("DOE"); }, [](auto& m) { return m.lastName(); }, "DOE"},
      {[](auto& m) { m.setFirstName("JANE"); }, [](auto& m) { return m.firstName(); }, "JANE"},
      {[](auto& m) { m.setPassportMRZ("MRZ"); }, [](auto& m) { return m.passportMRZ(); }, "MRZ"},
      {[](auto& m) { m.setPlaceOfBirth("LYON"); }, [](auto& m) { return m.placeOfBirth().value_or("none"); }, "LYON"},
      {[](auto& m) { m.setResidenceAddress(std::nullopt); },
       [](auto& m) { return m.residenceAddress().value_or("none"); }, "none"},
      {[](auto& m) { m.setPhoneNumber("123"); }, [](auto& m) { return m.phoneNumber().value_or("none"); }, "123"},
      {[](auto& m) { m.setPersonalNumber("42"); }, [](auto& m) { return m.personalNumber(); }, "42"},
      {[](auto& m) { m.setDateOfIssue("20200101"); }, [](auto& m) { return m.dateOfIssue().value_or("none"); },
       "20200101"},
      {[](auto& m) { m.setFaceImageInfo(std::nullopt); },
       [](auto& m) { return std::to_string(m.faceImageInfo().has_value()); }, "0"},
      {[](auto& m) { m.setLDSVersion("9.9"); }, [](auto& m) { return m.LDSVersion(); }, "9.9"},
      {[](auto& m) { m.setDataGroupsPresent({"DG1"}); },
       [](auto& m) { return m.dataGroupsPresent().at(0) + std::to_string(m.dataGroupsPresent().size()); }, "DG11"},
      {[](auto& m) { m.setPassportCorrectlySigned(true); },
       [](auto& m) { return std::to_string(m.passportCorrectlySigned()); }, "1"},
      {[](auto& m) { m.setDocumentSigningCertificateVerified(true); },
       [](auto& m) { return std::to_string(m.documentSigningCertificateVerified()); }, "1"},
      {[](auto& m) { m.setPassportDataNotTampered(true); },
       [](auto& m) { return std::to_string(m.passportDataNotTampered()); }, "1"},
      {[](auto& m) { m.setActiveAuthenticationPassed(true); },
       [](auto& m) { return std::to_string(m.activeAuthenticationPassed()); }, "1"},
      {[](auto& m) {
         m.setActiveAuthenticationChallenge({1, 2});
       },
       [](auto& m) { return binToHexRep(m.activeAuthenticationChallenge()); }, "0102"},
      {[](auto& m) { m.setActiveAuthenticationSignature({3}); },
       [](auto& m) { return binToHexRep(m.activeAuthenticationSignature()); }, "03"},
      {[](auto& m) { m.setDataGroupsAvailable({DataGroupId::DG2}); },
       [](auto& m) { return getName(m.dataGroupsAvailable().at(0)) + std::to_string(m.dataGroupsAvailable().size()); },
       "DG21"},
      {[](auto& m) { m.setDataGroupsRead({}); }, [](auto& m) { return std::to_string(m.dataGroupsRead().size()); },
       "0"},
      {[](auto& m) {
         m.setDataGroupHashes({{DataGroupId::DG1, DataGroupHash{"DG1", "AA", "AA", true}}});
       },
       [](auto& m) { return m.dataGroupHashes().at(DataGroupId::DG1).sodHash; }, "AA"},
      {[](auto& m) { m.setVerificationErrors({ZUDIvevaravIrarazError(ZUDIvevaravIrarazError::Kind::UnknownTag)}); },
       [](auto& m) { return std::to_string(m.verificationErrors().size()); }, "1"},
      {[](auto& m) { m.setCertificateSigningGroups({}); },
       [](auto& m) { return std::to_string(m.certificateSigningGroups().size()); }, "0"},
  };
  // All rows act on the same model in order. Each write must be visible to the read that follows
  // it.
  for (const Row& row : rows) {
    row.write(*model);
    EXPECT_EQ(row.read(*model), row.expected);
  }
}

TEST(NFCPassportModelTest, AvailableListsEveryAdditionButComAndSod) {
  auto model = modelOf(passport());
  // DG1 is already present from modelOf, so this is the second addition of DG1.
  model->addDataGroup(DataGroupId::DG1, decoded(passport().dataGroup(1)));
  const auto& available = model->dataGroupsAvailable();
  // Every addition is appended to the available list, so DG1 is listed twice, while COM and SOD
  // are never listed.
  EXPECT_EQ(std::count(available.begin(), available.end(), DataGroupId::DG1), 2);
  EXPECT_EQ(std::count(available.begin(), available.end(), DataGroupId::COM), 0);
  EXPECT_EQ(std::count(available.begin(), available.end(), DataGroupId::SOD), 0);
  // The read map holds one entry per id. The duplicate DG1 counts once, and COM and SOD are added:
  // available − 1 + 2.
  EXPECT_EQ(model->dataGroupsRead().size(), available.size() - 1 + 2);
}

TEST(NFCPassportModelTest, DumpHoldsOnlyStoredFiles) {
  NFCPassportModel model;
  model.addDataGroup(DataGroupId::COM, decoded(passport().com()));
  model.addDataGroup(DataGroupId::DG1, decoded(passport().dataGroup(1)));
  // DG2 is requested but was never added, so only COM and DG1 appear, keyed by name and holding
  // the Base64 of the raw file bytes.
  auto dump = model.dumpPassportData({DataGroupId::COM, DataGroupId::DG1, DataGroupId::DG2}, true);
  ASSERT_EQ(dump.size(), 2u);
  EXPECT_EQ(dump.at("COM"), Base64::encode(passport().com()));
  EXPECT_EQ(dump.at("DG1"), Base64::encode(passport().dataGroup(1)));
}

TEST(NFCPassportModelTest, RestoredModelHoldsTheSameFilesAndRechecksTheAnswer) {
  auto model = modelOf(passport());
  Bytes challenge{9, 8, 7, 6, 5, 4, 3, 2};
  testing::SystemByteSource random;
  Bytes answer = testing::ActiveAuthenticator::sign(passport().profile().activeAuthPrivateKeyDer, challenge,
                                                    "SHA256", random);
  model->verifyActiveAuthentication(challenge, answer);
  ASSERT_TRUE(model->activeAuthenticationPassed());
  std::vector<DataGroupId> all(allDataGroupIds().begin(), allDataGroupIds().end());

  // Passing true puts the active-authentication challenge and answer into the dump, so the
  // restored model repeats the check.
  NFCPassportModel restored(model->dumpPassportData(all, true));
  EXPECT_EQ(restored.dataGroupsRead().size(), model->dataGroupsRead().size());
  for (const auto& [id, group] : model->dataGroupsRead()) {
    ASSERT_NE(restored.getDataGroup(id), nullptr) << getName(id);
    EXPECT_EQ(restored.getDataGroup(id)->data(), group->data());
    EXPECT_EQ(restored.getDataGroup(id)->datagroupType(), id);
  }
  EXPECT_TRUE(restored.activeAuthenticationPassed());
  EXPECT_EQ(restored.activeAuthenticationChallenge(), challenge);
  // Restoring does not set the SOD signature result, so it stays false.
  EXPECT_FALSE(restored.passportCorrectlySigned());

  // Passing false leaves the answer out of the dump, so the restored model does not pass active
  // authentication.
  NFCPassportModel withoutAnswer(model->dumpPassportData(all, false));
  EXPECT_FALSE(withoutAnswer.activeAuthenticationPassed());
}

TEST(NFCPassportModelTest, RestoreSkipsBadEntriesAndFilesUnknownNames) {
  // The entries are text that is not Base64, a DG11 whose content does not decode, and DG1's bytes
  // under a name that matches no data group.
  std::map<std::string, std::string> dump{{"DG2", "not base64!"},
                                          {"DG11", Base64::encode({0x6B, 0x02, 0x01, 0x00, 0x00})},
                                          {"Mystery", Base64::encode(passport().dataGroup(1))}};
  NFCPassportModel restored(dump);
  EXPECT_EQ(restored.getDataGroup(DataGroupId::DG2), nullptr);
  EXPECT_EQ(restored.getDataGroup(DataGroupId::DG11), nullptr);
  ASSERT_NE(restored.getDataGroup(DataGroupId::Unknown), nullptr);
  // The unknown name is filed under DataGroupId::Unknown, but its bytes still decode as DG1.
  EXPECT_EQ(restored.getDataGroup(DataGroupId::Unknown)->datagroupType(), DataGroupId::DG1);
  // The DG1 filed under Unknown does not supply the MRZ data elements, so they stay null.
  EXPECT_EQ(restored.passportDataElements(), nullptr);
}

}  // namespace
}  // namespace Quellora
