#include <gtest/gtest.h>

#include "AAMVASamples.h"
#include "PassportLog.h"
#include "documents/AAMVABarcode.h"
#include "sdk/DateFormat.h"

namespace Quellora {
namespace {

using namespace aamvasamples;
using AAMVABarcode::parse;
using TimePoint = PhotoIDLicence::TimePoint;

TimePoint day(const std::string& monthDayYear) { return *convertStringToDate(monthDayYear, "MM/dd/yyyy"); }

TEST(AAMVABarcodeTest, EveryMappedElementFillsItsField) {
  const PhotoIDLicence l = parse(kEveryElement);
  EXPECT_EQ(l.driversLicenseNumber, "D1234-5678");
  EXPECT_EQ(l.firstName, "JANE");
  EXPECT_EQ(l.middleName, "ALEXANDRA");
  EXPECT_EQ(l.lastName, "DOE");
  EXPECT_EQ(l.streetAddress, "1234 MAPLE AVENUE");
  EXPECT_EQ(l.cityAddress, "SPRINGFIELD");
  EXPECT_EQ(l.stateAddress, "NU");
  EXPECT_EQ(l.zipCode, "123450000");
  EXPECT_EQ(l.addressCountry, "UTO");
  EXPECT_EQ(l.dateOfBirth, day("01/31/1990"));
  EXPECT_EQ(l.dateOfIssue, day("01/31/2022"));
  EXPECT_EQ(l.dateOfExpiration, day("01/31/2030"));  // written year first
  EXPECT_EQ(l.documentDiscriminator, "DD-0042");
  EXPECT_EQ(l.cls, "C");
  EXPECT_EQ(l.restrictionsCode, "B");
  EXPECT_EQ(l.heightInInches, "067 in");
  EXPECT_EQ(l.weight, "150");
  EXPECT_EQ(l.eyeColor, "BRN");
  EXPECT_EQ(l.hairColor, "BLK");
  EXPECT_EQ(l.gender, "2");
  EXPECT_EQ(l.hazMatEndorsement, false);
  EXPECT_EQ(l.cardRevisionID, "20200101");
  EXPECT_EQ(l.drivingRestrictions, "NONE");
  EXPECT_EQ(l.weightRangeCode, "3");
  EXPECT_EQ(l.isRealIDCompliant, true);
  // The last element keeps the segment terminator, so that date does not read.
  EXPECT_EQ(l.documentIssueDate, std::nullopt);
}

TEST(AAMVABarcodeTest, AnnexShapedSample) {
  const PhotoIDLicence l = parse(kAnnexSample);
  EXPECT_EQ(l.driversLicenseNumber, "T64235789");  // from the header line
  EXPECT_EQ(l.lastName, "SAMPLE");
  EXPECT_EQ(l.firstName, "MICHAEL");
  EXPECT_EQ(l.middleName, "JOHN");
  EXPECT_EQ(l.zipCode, "232690000  ");  // untrimmed
  EXPECT_EQ(l.dateOfBirth, day("06/06/1986"));
  EXPECT_EQ(l.dateOfIssue, day("06/06/2019"));
  EXPECT_EQ(l.dateOfExpiration, day("12/10/2024"));
  EXPECT_EQ(l.isRealIDCompliant, false);  // DDE "N"
  EXPECT_EQ(l.hazMatEndorsement, true);   // DCD "PH"
  EXPECT_EQ(l.documentIssueDate, std::nullopt);
  EXPECT_EQ(l.cardRevisionID, "06062018");
  EXPECT_EQ(l.weight, std::nullopt);
}

TEST(AAMVABarcodeTest, IdentificationCardNumberComesFromTheFallbackSearch) {
  const PhotoIDLicence l = parse(kIdentificationCard);
  EXPECT_EQ(l.driversLicenseNumber, "987654321");
  EXPECT_EQ(l.lastName, "ROE");
  EXPECT_EQ(l.dateOfBirth, std::nullopt);  // "07041976\r"
}

TEST(AAMVABarcodeTest, LicenceNumberSources) {
  struct Case {
    std::string text;
    std::optional<std::string> number;
  };
  const Case cases[] = {
      {"ANSI 6360DLDAQ123\nDCSDOE", "123"},
      {"ANSI 6360DLDAQL123 X", "L123 X"},           // the header tries "DLDAQ" first; the line's whole value
      {"ANSI 6360DLDAQA-123-456-789-012\r\nDCSDOE", "A-123-456-789-012"},  // dashes kept, CR trimmed
      {"\x1e\rANSI 6360DLDAQ D 12 34 \x1e\nDCSDOE", "D 12 34"},        // blanks inside kept, ends trimmed
      {"ANSI 6360DLDAQ \r\nXXDAQL77", "77"},       // an empty header value, then "DAQL" before "DAQ"
      {"ANSI 6360DLDAQ12\nDAQ99\r", "99"},          // the element replaces the header's number, trimmed
      {"DCSDOE\nDAQ44NST44444 \nDACJANE", "44NST44444"},  // an element line is trimmed as the header is
      {"DAQ\x1e D 12 34 \r", "D 12 34"},               // blanks inside kept, ends trimmed
      {"DAQ \r\nYDAQ7", ""},                          // a blank element is empty and stops the search
      {"XDAQ5\nDAQL6", "L6"},                       // a line beginning "DAQ" is the element
      {"DAQ\nYDAQ7", ""},                           // an empty element stops the fallback search
      {"DCSDOE\nZZDAQ", std::nullopt},
      {"ANSI 6360IDDAQ4-5 \r", "4-5"},              // the fallback search reads the header line too
  };
  for (const Case& c : cases) EXPECT_EQ(parse(c.text).driversLicenseNumber, c.number) << c.text;
}

TEST(AAMVABarcodeTest, LinesAndElements) {
  EXPECT_EQ(parse(""), PhotoIDLicence{});
  EXPECT_EQ(parse("\n\n@\nDC\n"), PhotoIDLicence{});
  // "@" + LF is removed before the split; other text stays in the values.
  EXPECT_EQ(parse("DACJO@\nHN").firstName, "JOHN");
  EXPECT_EQ(parse("DACJO@HN").firstName, "JO@HN");
  EXPECT_EQ(parse("DAC").firstName, "");
  EXPECT_EQ(parse("DACFIRST\nDACSECOND").firstName, "SECOND");
  EXPECT_EQ(parse("DCSDOE \r\n").lastName, "DOE \r");
  EXPECT_EQ(parse(std::string("DAC\0JANE", 8)).firstName, std::string("\0JANE", 5));
  // A first line beginning "ANSI " (after its record separator and CR) is no element; other first lines are.
  EXPECT_EQ(parse("ANSI DCSDOE").lastName, std::nullopt);
  EXPECT_EQ(parse("\x1e\rANSI DCSDOE").lastName, std::nullopt);
  EXPECT_EQ(parse("DCSDOE\nANSI X").lastName, "DOE");
  // Case-sensitive ids.
  EXPECT_EQ(parse("dcsDOE").lastName, std::nullopt);
}

TEST(AAMVABarcodeTest, IdsCountCharactersNotBytes) {
  EXPECT_EQ(parse("DACJOS\xC3\x89").firstName, "JOS\xC3\x89");
  // "é" written as e + combining acute is one character: this line has two.
  EXPECT_EQ(parse("e\xCC\x81" "A\nDCSDOE").lastName, "DOE");
  EXPECT_EQ(parse("DLDAQ\xC3\x89" "7-1").driversLicenseNumber, "\xC3\x89" "7-1");
  // Bytes that are not UTF-8 count one character each and stay as they are.
  EXPECT_EQ(parse("DAC\xFF\xFE").firstName, "\xFF\xFE");
  EXPECT_EQ(parse("DLDAQ\xFF" "1").driversLicenseNumber, "\xFF" "1");
}

TEST(AAMVABarcodeTest, DatesAreStrictLocalDays) {
  EXPECT_EQ(AAMVABarcode::parseDate("12312000"), day("12/31/2000"));
  EXPECT_EQ(AAMVABarcode::parseDate("20001231"), day("12/31/2000"));
  EXPECT_EQ(AAMVABarcode::parseDate("02302000"), std::nullopt);
  EXPECT_EQ(AAMVABarcode::parseDate("12312000\r"), std::nullopt);
  EXPECT_EQ(AAMVABarcode::parseDate(" 12312000"), std::nullopt);
  EXPECT_EQ(AAMVABarcode::parseDate("1231200"), std::nullopt);
  EXPECT_EQ(AAMVABarcode::parseDate(""), std::nullopt);
  EXPECT_EQ(parse("DBB02302000").dateOfBirth, std::nullopt);
}

TEST(AAMVABarcodeTest, LicenceNumberExtractorTakesTheRestOfTheText) {
  testing::PassportLog log;
  EXPECT_EQ(AAMVABarcode::getDriversLicenseNumber("DCSDOE\nDAQ12\nDACJANE"), "12\nDACJANE");
  EXPECT_EQ(AAMVABarcode::getDriversLicenseNumber("DAQ"), "");
  EXPECT_EQ(AAMVABarcode::getDriversLicenseNumber("DCSDOE"), std::nullopt);
  EXPECT_TRUE(log.contains("No license number found in the string."));
}

TEST(AAMVABarcodeTest, HostileTextsGiveAnAnswer) {
  std::string big;
  for (int i = 0; big.size() < 100 * 1024; ++i) big += "DAC" + std::to_string(i) + "\n\x1e\r\xC3";
  EXPECT_TRUE(parse(big).firstName.has_value());
  EXPECT_EQ(parse(std::string(100 * 1024, 'D')).driversLicenseNumber, std::nullopt);
  EXPECT_EQ(parse(std::string(100 * 1024, '\n')), PhotoIDLicence{});
  EXPECT_EQ(parse("DLDAQ" + std::string(100 * 1024, '7')).driversLicenseNumber->size(), 100u * 1024);
}

// Which fields were found, the counts and the unmapped ids; never a value.
TEST(AAMVABarcodeTest, LogShowsFieldsFoundNeverValues) {
  testing::PassportLog log;
  parse(kAnnexSample);
  EXPECT_TRUE(log.contains("Unmapped key: DCK"));
  EXPECT_FALSE(log.mentions("\\x1E"));  // the header line is no element
  parse("DCSDOE\n\x01\tZ1");
  EXPECT_TRUE(log.contains("Unmapped key: \\x01\\x09Z"));  // other control characters are shown escaped
  EXPECT_TRUE(log.contains("Found license number from header pattern 'DLDAQ'"));
  EXPECT_TRUE(log.mentions("BARCODE SCAN RESULTS: 27 lines, 26 elements"));
  EXPECT_TRUE(log.mentions("lastName"));
  for (const char* value : {"T64235789", "SAMPLE", "MICHAEL", "2300 WEST", "RICHMOND", "23269", "06061986",
                            "123456789", "2424244747"}) {
    EXPECT_FALSE(log.mentions(value)) << value;
  }
}

}  // namespace
}  // namespace Quellora
