/*
 * Tests the Passport record after capture: comparing the parsed MRZ and page text with a chip
 * read, copying chip fields into the record, retry counting, reset and page date lines. Chip reads
 * are built here as Base64 TLV dumps of DG1 and, when asked, DG12, then handed to
 * NFCPassportModel. The clock from the log's services supplies "now", so default dates and the
 * birth-century choice are checked against it. SetUp pins the time zone to UTC.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "MRZSamples.h"
#include "PassportLog.h"
#include "chip/lds/NFCPassportModel.h"
#include "documents/Passport.h"
#include "documents/PassportScanState.h"
#include "sdk/Base64.h"
#include "sdk/DateFormat.h"
#include "testing/virtual_chip/Tlv.h"

namespace Quellora {
namespace {

using namespace mrzsamples;
using testing::Tlv;

// Raw bytes of the string, used as TLV values.
Bytes text(const std::string& value) { return Bytes(value.begin(), value.end()); }

// A chip read of DG1 holding the two lines, and DG12 with a date of issue when given.
std::shared_ptr<NFCPassportModel> chipOf(const std::string& line1, const std::string& line2,
                                         const std::optional<std::string>& dateOfIssue = "20120416") {
  // DG1 is tag 0x61 wrapping tag 0x5F1F, whose value is both MRZ lines joined without a separator.
  std::map<std::string, std::string> dump = {{"DG1", Base64::encode(Tlv::encode(0x61, Tlv::encode(0x5F1F, text(line1 + line2))))}};
  if (dateOfIssue) {
    // DG12 lists its tags under 0x5C (here only 5F26) and then holds the date of issue under
    // 0x5F26.
    Bytes list = Tlv::encode(0x5C, {0x5F, 0x26});
    const Bytes date = Tlv::encode(0x5F26, text(*dateOfIssue));
    list.insert(list.end(), date.begin(), date.end());
    dump["DG12"] = Base64::encode(Tlv::encode(0x6C, list));
  }
  return std::make_shared<NFCPassportModel>(dump);
}

// Formats the date as yyyyMMdd; value() assumes the conversion succeeded.
std::string ymd(std::chrono::system_clock::time_point date) { return convertDateToString(date, "yyyyMMdd").value(); }

class PassportTest : public ::testing::Test {
 protected:
  // UTC keeps the yyyyMMdd strings equal to the dates the chip and page carry, whatever the host's
  // zone.
  void SetUp() override {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }

  // A record whose page text and MRZ are those of the specimen, with the chip of `line2`.
  std::unique_ptr<Passport> specimenRecord(const std::string& chipLine2 = kSpecimenLine2) {
    auto passport = std::make_unique<Passport>();
    passport->setPassportMRZData(parsePassportMRZ(kSpecimenLine1, kSpecimenLine2));
    passport->setExtractedTextMinusMRZ(std::vector<std::string>{
        "PASSPORT", "ERIKSSON", "ANNA MARIA", "UTOPIAN", "12 AUG 1974", "16 APR 2012", "15 APR 2012", "L898902C3"});
    passport->setPassportRFIDData(chipOf(kSpecimenLine1, chipLine2));
    return passport;
  }

  testing::PassportLog log;
};

TEST_F(PassportTest, FreshRecord) {
  Passport passport;
  EXPECT_EQ(passport.documentType(), "Passport");
  EXPECT_EQ(passport.nfcRetryCount(), 0);
  EXPECT_FALSE(passport.hasExhaustedNFCRetries());
  EXPECT_EQ(passport.documentNumber(), "");
  // Dates of an unpopulated record default to the clock's current time.
  EXPECT_EQ(passport.dateOfBirth(), log.services().clock().now());
  EXPECT_EQ(passport.dateOfExpiry(), log.services().clock().now());
  EXPECT_TRUE(passport.imageAnalyzer());
  EXPECT_FALSE(passport.documentReader());
  EXPECT_EQ(passport.overlay(), (Overlay{-290, 540, -160, 290}));
  // Face metadata is wanted only until a face is reported.
  EXPECT_EQ(passport.desiredMetadataObjectTypes(), std::vector{MetadataObjectType::face});
  passport.setMetadataFaceDetected(true);
  EXPECT_TRUE(passport.desiredMetadataObjectTypes().empty());
  // Barcode data has no effect on a passport record.
  passport.processBarcodeData("anything");
  EXPECT_FALSE(passport.barcodeProcessed());
  EXPECT_EQ(&Passport::shared(), &Passport::shared());
  PassportScanState state;
  EXPECT_FALSE(state.isProcessingValid);
}

TEST_F(PassportTest, RetryCounting) {
  Passport passport;
  const bool expected[] = {false, false, true, true};
  for (int i = 0; i < 4; ++i) {
    // The limit is 3: the first two increments report false, and the third and later ones report
    // true.
    EXPECT_EQ(passport.incrementNFCRetryCount(), expected[i]) << i;
    EXPECT_EQ(passport.hasExhaustedNFCRetries(), expected[i]) << i;
  }
  EXPECT_EQ(passport.nfcRetryCount(), 4);
  EXPECT_TRUE(log.contains("NFC retry count incremented to 2/3"));
  passport.resetNFCRetryCount();
  EXPECT_FALSE(passport.hasExhaustedNFCRetries());
  EXPECT_TRUE(log.contains("NFC retry count reset to 0"));
}

TEST_F(PassportTest, ResetKeepsTheMRZAndTheChip) {
  auto passport = specimenRecord();
  passport->setPassportScan(std::make_shared<ScannedImage>());
  passport->incrementNFCRetryCount();
  passport->populatePassport();
  ASSERT_EQ(passport->documentNumber(), "L898902C3");
  // Advancing the clock tells a date reset to the new now apart from one left over from before.
  log.services().clock().advance(std::chrono::hours(1));
  const auto analyzer = passport->imageAnalyzer();
  const auto reader = std::make_shared<DocumentReader>(platform::imaging::Image(), platform::imaging::Orientation::up);
  passport->setDocumentReader(reader);
  // Reset drops the scan, the populated fields and the retries and swaps in a new analyzer, but
  // keeps the reader, MRZ, chip and page text.
  passport->reset();
  EXPECT_EQ(passport->documentReader(), reader);
  EXPECT_TRUE(passport->imageAnalyzer());
  EXPECT_NE(passport->imageAnalyzer(), analyzer);
  EXPECT_FALSE(passport->passportScan());
  EXPECT_EQ(passport->documentNumber(), "");
  EXPECT_EQ(passport->dateOfBirth(), log.services().clock().now());
  EXPECT_EQ(passport->nfcRetryCount(), 0);
  EXPECT_TRUE(passport->passportMRZData());
  EXPECT_TRUE(passport->passportRFIDData());
  EXPECT_TRUE(passport->extractedTextMinusMRZ());
}

TEST_F(PassportTest, ComparisonAnswers) {
  struct Case {
    std::string name;
    std::function<void(Passport&)> change;
    std::string answer;
  };
  // The answers show the order of checks: chip present, page text present, names, then dates. An
  // empty page text fails on names before any date is looked at.
  const Case cases[] = {
      {"all agree", [](Passport&) {}, "Valid"},
      {"no chip", [](Passport& p) { p.setPassportRFIDData(nullptr); }, "Passport scan is not available. "},
      {"no page text", [](Passport& p) { p.setExtractedTextMinusMRZ(std::nullopt); },
       "Area at botom of passport not captured. Please scan again"},
      {"empty page text", [](Passport& p) { p.setExtractedTextMinusMRZ(std::vector<std::string>{}); },
       "Given names on passport do not match"},
      {"number and dates differ",
       [](Passport& p) { p.setExtractedTextMinusMRZ(std::vector<std::string>{"ERIKSSON", "ANNA MARIA", "01 JAN 2000"}); },
       "Dates on passport do not match"},
      {"impossible date", [](Passport& p) {
         auto lines = *p.extractedTextMinusMRZ();
         // An impossible calendar date counts as a mismatch even though the right dates are still
         // in the text.
         lines.push_back("31 FEB 2020");
         p.setExtractedTextMinusMRZ(lines);
       }, "Dates on passport do not match"},
      {"no MRZ record", [](Passport& p) { p.setPassportMRZData(std::nullopt); }, "Given names on passport do not match"},
  };
  for (const Case& c : cases) {
    auto passport = specimenRecord();
    c.change(*passport);
    EXPECT_EQ(passport->validate(), c.answer) << c.name;
    // The chip data is copied only after a failed comparison.
    const bool copied = c.answer != "Valid" && passport->passportRFIDData();
    // documentNumber is filled only when the comparison fails and a chip exists.
    EXPECT_EQ(passport->documentNumber(), copied ? "L898902C3" : "") << c.name;
  }
}

TEST_F(PassportTest, ChipDatesInYYMMDDMatchThePageDates) {
  // Birth 740812 and expiry 120415 on the chip; the page prints 12 AUG 1974 and 15 APR 2012.
  auto passport = specimenRecord();
  // Each page date must be one of birth, expiry or issue: 19740812, 20120415 and 20120416.
  EXPECT_TRUE(passport->datesMatch({"19740812", "20120415", "20120416"}));
  EXPECT_FALSE(passport->datesMatch({"20740812"}));
  // A birth year in the future of the clock (2026) falls in the last century; expiry is always 20YY.
  const std::string line2 = documentLine("L898902C3", "ZE184226B<<<<<", "050101", "300101");
  auto young = specimenRecord(line2);
  EXPECT_TRUE(young->datesMatch({"20050101", "20300101"}));
  const std::string old = documentLine("L898902C3", "ZE184226B<<<<<", "300101", "300101");
  EXPECT_TRUE(specimenRecord(old)->datesMatch({"19300101"}));
  // An empty list has nothing to contradict.
  EXPECT_TRUE(passport->datesMatch({}));
}

TEST_F(PassportTest, PopulateCopiesTheChipFields) {
  auto passport = specimenRecord();
  // Without page text, validation fails early and the fields are still copied from the chip.
  passport->setExtractedTextMinusMRZ(std::nullopt);
  passport->validate();
  EXPECT_EQ(passport->surname(), "ERIKSSON");
  EXPECT_EQ(passport->givenNames(), "ANNA MARIA");
  EXPECT_EQ(passport->nationality(), "UTO");
  EXPECT_EQ(passport->gender(), "F");
  EXPECT_EQ(ymd(passport->dateOfBirth()), "19740812");
  EXPECT_EQ(ymd(passport->dateOfExpiry()), "20120415");
  EXPECT_EQ(ymd(passport->dateOfIssue()), "20120416");
  // Place of birth comes from neither DG1 nor DG12 and stays at its placeholder.
  EXPECT_EQ(passport->placeOfBirth(), "blank");

  Passport withoutChip;
  withoutChip.populatePassport();
  EXPECT_EQ(withoutChip.surname(), "blank");
  // Without a chip, the dates fall back to the clock's now.
  EXPECT_EQ(withoutChip.dateOfIssue(), log.services().clock().now());
}

TEST_F(PassportTest, NamesAndNumbersComparedAsTheChipWritesThem) {
  std::string line1 = "P<UTOVAN<BERG<<ANNA<MARIE";
  line1.resize(44, '<');
  // The document number is padded with '<', which the page prints as plain 123456.
  const std::string line2 = documentLine("123456<<<");
  Passport passport;
  passport.setPassportMRZData(parsePassportMRZ(line1, line2));
  passport.setPassportRFIDData(chipOf(line1, line2));
  passport.setExtractedTextMinusMRZ(std::vector<std::string>{"VAN BERG", "ANNA MARIE", "123456", "12 AUG 1974"});
  EXPECT_EQ(passport.validate(), "Valid");
  // No name, number or MRZ line in the log.
  EXPECT_FALSE(log.mentions("VAN"));
  // The surname is split differently across the lines, so the comparison fails.
  passport.setExtractedTextMinusMRZ(std::vector<std::string>{"VAN", "BERG ANNA MARIE", "123456<<<"});
  EXPECT_EQ(passport.validate(), "Given names on passport do not match");
  EXPECT_FALSE(log.mentions("VAN"));
  EXPECT_FALSE(log.mentions("123456"));
  // The log names the failed step but none of the compared values.
  EXPECT_TRUE(log.contains("Could not match last name in OCR"));
}

TEST_F(PassportTest, DateLines) {
  // An accepted line starts with a two-digit day, a space, a three-letter month in any case, a
  // space and a four-digit year. Trailing text is allowed; other separators or a prefix are not.
  const std::pair<std::string, bool> cases[] = {
      {"12 MAR 2020", true},   {"12 mar 2020 and more", true}, {"2 MAR 2020", false},
      {"12-MAR-2020", false},  {"12 MAR/MARS 2020", false},    {"x12 MAR 2020", false},
      {"", false},
  };
  for (const auto& [line, isDate] : cases) EXPECT_EQ(Passport::isValidDate(line), isDate) << line;
}

}  // namespace
}  // namespace Quellora
