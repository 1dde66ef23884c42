#include <gtest/gtest.h>

#include "MRZSamples.h"
#include "documents/MRZRepair.h"
#include "PassportLog.h"

namespace Quellora {
namespace {

using namespace mrzsamples;

TEST(MRZRepairTest, NormalPassKeepsTheSpecimenValid) {
  // Letters of the document number and optional data stay as read.
  EXPECT_EQ(MRZRepair::correctMRZOCRErrors(kSpecimenLine2), kSpecimenLine2);
  const PassportMRZData mrz = parsePassportMRZ(MRZRepair::correctMRZOCRErrors(kSpecimenLine1),
                                               MRZRepair::correctMRZOCRErrors(kSpecimenLine2));
  EXPECT_TRUE(mrz.isValid());
  EXPECT_EQ(mrz.mrzKeyForRFID(), "L898902C3674081221204159");
  // A whole-line letter-to-digit table breaks the specimen's check digits.
  EXPECT_EQ(MRZRepair::applyAggressiveOCRCorrection(kSpecimenLine2), "L898902C36UT07408122F12041592E1842268<<<<<10");
  EXPECT_FALSE(parsePassportMRZ(kSpecimenLine1, MRZRepair::applyAggressiveOCRCorrection(kSpecimenLine2)).isValid());
}

TEST(MRZRepairTest, NormalPassTurnsLettersIntoDigitsOnlyWhereLineTwoHoldsDigits) {
  const std::pair<std::string, std::string> cases[] = {
      // "O" for "0" in the birth date, "I" for "1" in the expiry date, "Z" for "2" in a check digit.
      {"L898902C36UTO74O8122F1204159ZE184226B<<<<<10", kSpecimenLine2},
      {"L898902C36UTO7408122FI204159ZE184226B<<<<<10", kSpecimenLine2},
      {"L898902C36UTO740812ZF1204159ZE184226B<<<<<10", kSpecimenLine2},
      {"L898902C3GUTO7408122F1204159ZE184226B<<<<<IO", "L898902C36UTO7408122F1204159ZE184226B<<<<<10"},
      // Document number, nationality, sex and optional data keep their letters.
  };
  for (const auto& [read, repaired] : cases) EXPECT_EQ(MRZRepair::correctMRZOCRErrors(read), repaired) << read;
  EXPECT_TRUE(parsePassportMRZ(kSpecimenLine1, MRZRepair::correctMRZOCRErrors(cases[0].first)).isValid());
  // Document number, nationality, sex and optional data keep their letters.
  const std::string lettered = documentLine("SB8902OZ3", "ZEOBSIGB<<<<<<");
  EXPECT_EQ(MRZRepair::correctMRZOCRErrors(lettered), lettered);
  EXPECT_TRUE(parsePassportMRZ(kSpecimenLine1, MRZRepair::correctMRZOCRErrors(lettered)).isValid());
}

TEST(MRZRepairTest, FittingBandAndFillerLookAlikes) {
  const std::string line43 = kSpecimenLine2.substr(0, 43);
  const std::pair<std::string, std::string> cases[] = {
      {line43, line43 + "<"},
      {kSpecimenLine2 + "XY", kSpecimenLine2},
      {kSpecimenLine2 + "XYZ", kSpecimenLine2 + "XYZ"},                          // 47: not fitted
      {kSpecimenLine2.substr(0, 39), kSpecimenLine2.substr(0, 39)},              // 39: not fitted
      {kSpecimenLine2.substr(0, 40), kSpecimenLine2.substr(0, 40) + "<<<<"},     // 40: fitted
      {"P<UTO" + std::string(38, '<'), "P<UTO" + std::string(38, '<')},          // a name line is never fitted
      {"A\xC2\xAB" "B\xE2\x80\xB9" "C\xE2\x80\xBA" "D\xE3\x80\x88" "E\xE3\x80\x89" "F-G_H&I\xC2\xBB",
       "A<B<C<D<E<F<G<H<I\xC2\xBB"},
      {"sol:;.,|!izbg", "sol:;.,|!izbg"},
  };
  for (const auto& [read, repaired] : cases) EXPECT_EQ(MRZRepair::correctMRZOCRErrors(read), repaired) << read;
  // The filler look-alikes count as one character each when fitting.
  EXPECT_EQ(MRZRepair::correctMRZOCRErrors(line43.substr(0, 42) + "\xC2\xAB"), line43.substr(0, 42) + "<<");
}

TEST(MRZRepairTest, StrongPassTables) {
  EXPECT_EQ(MRZRepair::applyAggressiveOCRCorrection("sol:;.,|!\xE2\x80\x96\xE2\x88\xA5izbgSOIBGZ"),
                                                    "501<<<<<<<<izbg501862");
  // A name line keeps its letters in both passes; only marks become fillers.
  EXPECT_EQ(MRZRepair::applyAggressiveOCRCorrection("P<GBRSMITH<<BOB:" + std::string(28, '<')),
            "P<GBRSMITH<<BOB<" + std::string(28, '<'));
  // Running the normal pass twice changes nothing more.
  for (const std::string& line : {kSpecimenLine1, kSpecimenLine2, std::string("L898902C36UTO74O8122F1204159ZE184226B")}) {
    const std::string once = MRZRepair::correctMRZOCRErrors(line);
    EXPECT_EQ(MRZRepair::correctMRZOCRErrors(once), once);
  }
  EXPECT_EQ(MRZRepair::ensureProperDocumentLineFormat(kSpecimenLine2), kSpecimenLine2);
}

TEST(MRZRepairTest, UsNameLineIsFormattedAndKeepsItsCountry) {
  const std::string read = "P<USASM1TH<<J0HN<8<<<<<<<<<<<<<<<<<<<<<<<<<<<";  // 46 characters
  const std::string formatted = MRZRepair::correctMRZOCRErrors(read);
  EXPECT_EQ(formatted, "P<USASM<TH<<J<HN<<<<<<<<<<<<<<<<<<<<<<<<<<<<");
  EXPECT_EQ(parsePassportMRZ(formatted, kSpecimenLine2).issuingCountry(), "USA");
  EXPECT_EQ(MRZRepair::correctMRZOCRErrors("P<USASMITH"), "P<USASMITH");  // shorter than 44: as read
  EXPECT_EQ(MRZRepair::ensureProperNameLineFormat("P<USASM1TH" + std::string(34, '<')),
            "P<USASM<TH" + std::string(34, '<'));
  EXPECT_EQ(MRZRepair::ensureProperNameLineFormat("P<CANSM1TH"), "P<CANSM1TH");
}

TEST(MRZRepairTest, FallbackOrderOfAttempts) {
  testing::PassportLog log;
  const std::string number = documentLine("123456780", std::string(14, '<'));
  std::string misread = number;
  misread[8] = 'O';  // a numeric document number misread: only the strong pass mends it
  struct Case {
    std::string name, document, expectedLog;
    bool valid;
  };
  const Case cases[] = {
      {kSpecimenLine1, kSpecimenLine2, "MRZ parsed successfully on first attempt", true},
      {kSpecimenLine1, misread, "MRZ parsed successfully after OCR correction", true},
      {kSpecimenLine2, kSpecimenLine1, "MRZ parsed successfully after line swap", true},
      {misread, kSpecimenLine1, "MRZ parsed successfully after line swap and correction", true},
      {kSpecimenLine1, kSpecimenLine2.substr(0, 43) + "1", "All MRZ parsing attempts failed", false},
  };
  for (const Case& c : cases) {
    log.clear();
    const auto mrz = MRZRepair::parsePassportMRZWithFallback(c.name, c.document);
    ASSERT_TRUE(mrz);
    EXPECT_EQ(mrz->isValid(), c.valid) << c.expectedLog;
    EXPECT_TRUE(log.contains(c.expectedLog)) << c.expectedLog;
  }
  // No attempt passes: the first attempt's record.
  const auto failed = MRZRepair::parsePassportMRZWithFallback(kSpecimenLine1, misread.substr(0, 43) + "1");
  EXPECT_EQ(failed->line2(), misread.substr(0, 43) + "1");
  EXPECT_EQ(failed->line1(), kSpecimenLine1);
}

}  // namespace
}  // namespace Quellora
