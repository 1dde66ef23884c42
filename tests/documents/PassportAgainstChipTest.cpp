#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "MRZSamples.h"
#include "PassportLog.h"
#include "chip/access/PassportReader.h"
#include "chip/lds/NFCPassportModel.h"
#include "documents/Passport.h"
#include "platform/nfc/InProcessSessionProvider.h"
#include "testing/support/TemporaryFolder.h"
#include "testing/support/VirtualChipTag.h"
#include "testing/virtual_chip/TestPassport.h"

namespace Quellora {
namespace {

using namespace mrzsamples;

// The chip read of a test passport of the specimen MRZ, with the key of the
// MRZ record the page gave.
std::shared_ptr<NFCPassportModel> readChip(const PassportMRZData& pageMRZ) {
  const auto passport = testing::TestPassport::make(kSpecimenLine1 + kSpecimenLine2);
  std::shared_ptr<testing::VirtualChip> chip = passport.chip();
  const testing::TemporaryFolder folder("quellora-passport-chip");
  const auto masterList = folder.path() / "masterlist.pem";
  std::ofstream(masterList) << passport.masterListPem();
  PassportReader reader(masterList, std::make_shared<platform::InProcessSessionProvider>(
                                        [chip] { return std::make_shared<testing::VirtualChipTag>(chip); }));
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
  const Case cases[] = {
      {"same", [](auto&) {}, "Valid"},
      {"number", [](auto& lines) { lines[2] = "L898902C4"; }, "Passport Number does not match"},
      {"last name", [](auto& lines) { lines[3] = "ERIKSON"; }, "Last name on passport does not match"},
      {"given names", [](auto& lines) { lines[4] = "ANNA"; }, "Given names on passport do not match"},
      {"birth date", [](auto& lines) { lines[5] = "12 AUG 1975"; }, "Dates on passport do not match"},
      {"expiry date", [](auto& lines) { lines[6] = "15 APR 2022"; }, "Dates on passport do not match"},
  };
  for (const Case& c : cases) {
    Passport passport;
    passport.setPassportMRZData(mrz);
    std::vector<std::string> lines = page;
    c.change(lines);
    passport.setExtractedTextMinusMRZ(lines);
    passport.setPassportRFIDData(model);
    EXPECT_EQ(passport.validate(), c.answer) << c.name;
  }
}

}  // namespace
}  // namespace Quellora
