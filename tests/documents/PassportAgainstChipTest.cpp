/*
 * Checks Passport::validate on an MRZ record, printed page lines and a chip read together. Each
 * case reads a virtual chip built from the specimen MRZ, using the key that the page's MRZ record
 * gives. It then either changes one printed page line or draws the page through the camera path,
 * and compares the answer string. The chip always holds the specimen, so only the page side varies
 * between cases.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "FrameScans.h"
#include "MRZSamples.h"
#include "PassportLog.h"
#include "chip/access/PassportReader.h"
#include "chip/lds/NFCPassportModel.h"
#include "documents/Passport.h"
#include "platform/nfc/InProcessSessionProvider.h"
#include "testing/fixtures/Document.h"
#include "testing/fixtures/Frame.h"
#include "testing/support/TemporaryFolder.h"
#include "testing/support/VirtualChipTag.h"
#include "testing/virtual_chip/TestPassport.h"

namespace Quellora {
namespace {

using namespace mrzsamples;

// The chip read of a test passport of the specimen MRZ, with the key of the
// MRZ record the page gave.
std::shared_ptr<NFCPassportModel> readChip(const PassportMRZData& pageMRZ) {
  // The chip is always made from the specimen lines, whatever pageMRZ holds; pageMRZ only supplies
  // the access key.
  const auto passport = testing::TestPassport::make(kSpecimenLine1 + kSpecimenLine2);
  std::shared_ptr<testing::VirtualChip> chip = passport.chip();
  const testing::TemporaryFolder folder("quellora-passport-chip");
  const auto masterList = folder.path() / "masterlist.pem";
  // The master list PEM is written before the reader is built from its path. The temporary folder
  // lives until readChip returns, which is after the read.
  std::ofstream(masterList) << passport.masterListPem();
  // Each session the provider opens gets a new VirtualChipTag over the same shared chip, which the
  // lambda captures by value.
  PassportReader reader(masterList, std::make_shared<platform::InProcessSessionProvider>(
                                        [chip] { return std::make_shared<testing::VirtualChipTag>(chip); }));
  // value() throws std::bad_optional_access when the page MRZ gave no key, so callers must pass a
  // record whose check digits hold.
  return reader.readPassport(pageMRZ.mrzKeyForRFID().value());
}

TEST(PassportAgainstChipTest, PageLinesAgainstTheChipOfTheSameMRZ) {
  testing::PassportLog log;
  const PassportMRZData mrz = parsePassportMRZ(kSpecimenLine1, kSpecimenLine2);
  const auto model = readChip(mrz);
  ASSERT_TRUE(model);
  const std::vector<std::string> page = {"PASSPORT", "UTOPIA",     "L898902C3",   "ERIKSSON",
                                         "ANNA MARIA", "12 AUG 1974", "15 APR 2012", "UTOPIA PASSPORT OFFICE"};
  struct Case {
    std::string name;
    std::function<void(std::vector<std::string>&)> change;
    std::string answer;
  };
  // Each case changes one printed line of an otherwise matching page. A changed birth date and a
  // changed expiry date yield the same dates message.
  const Case cases[] = {
      {"same", [](auto&) {}, "Valid"},
      {"number", [](auto& lines) { lines[2] = "L898902C4"; }, "Passport Number does not match"},
      {"last name", [](auto& lines) { lines[3] = "ERIKSON"; }, "Last name on passport does not match"},
      {"given names", [](auto& lines) { lines[4] = "ANNA"; }, "Given names on passport do not match"},
      {"birth date", [](auto& lines) { lines[5] = "12 AUG 1975"; }, "Dates on passport do not match"},
      {"expiry date", [](auto& lines) { lines[6] = "15 APR 2022"; }, "Dates on passport do not match"},
  };
  for (const Case& c : cases) {
    // A fresh Passport per case, so no MRZ, text or chip data carries over from the previous case.
    Passport passport;
    passport.setPassportMRZData(mrz);
    std::vector<std::string> lines = page;
    c.change(lines);
    passport.setExtractedTextMinusMRZ(lines);
    passport.setPassportRFIDData(model);
    EXPECT_EQ(passport.validate(), c.answer) << c.name;
  }
}

// The drawn specimen page read by the camera path, then against its chip: the
// page prints number and names on lines of their own, as the comparison reads
// real pages; a page that prints the number after its label on one line is
// the negative case.
TEST(PassportAgainstChipTest, DrawnPageAgainstItsChip) {
  testing::PassportLog log;
  struct Case {
    cv::Size size;
    bool labelsInline;
    std::string answer;
  };
  // With labels inline the number shares its label's line, so no page line equals the chip's
  // number and validation answers with the number mismatch.
  const Case cases[] = {{{1280, 720}, false, "Valid"},
                        {{1920, 1080}, false, "Valid"},
                        {{1280, 720}, true, "Passport Number does not match"}};
  for (const Case& c : cases) {
    testing::fixtures::PassportFields fields;
    fields.mrz = {kSpecimenLine1, kSpecimenLine2};
    fields.expiry = "15 APR 2012";
    fields.labelsInline = c.labelsInline;
    testing::fixtures::FrameOptions options;
    options.size = c.size;
    options.widthShare = 0.7;
    options.exposure = 0.85;
    Passport passport;
    passport.setPassportScan(framescans::scanOf(testing::fixtures::Documents::passportPage(fields), options));
    // ASSERT ends the test before passportMRZData() is dereferenced when the camera path found no
    // valid MRZ.
    ASSERT_EQ(passport.passportValidateForNFCScan(), "Valid") << c.size.width;
    const auto model = readChip(*passport.passportMRZData());
    ASSERT_TRUE(model);
    passport.setPassportRFIDData(model);
    EXPECT_EQ(passport.passportMRZData()->nationality(), "UTO") << c.size.width;
    EXPECT_EQ(passport.validate(), c.answer) << c.size.width << " " << c.labelsInline;
  }
}

}  // namespace
}  // namespace Quellora
