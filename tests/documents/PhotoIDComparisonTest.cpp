/*
 * Tests PhotoID's comparison of a licence's front text lines with its barcode fields.
 * validateBarcodeToOCR returns a list of codes that is empty when all fields agree. Code 4 means
 * missing data, and the logged messages show that 5 is the last name, 6 the first name, 7 the
 * licence number and 8 the dates. Each helper call builds a new PhotoID with a fixed barcode
 * licence and a read document of the given lines, so no case affects another.
 */
#include <gtest/gtest.h>

#include "PassportLog.h"
#include "documents/PhotoID.h"

namespace Quellora {
namespace {

using TimePoint = PhotoID::TimePoint;

// Parses MM/dd/yyyy; the dereference assumes the text parses.
TimePoint day(const std::string& text) { return *PhotoID::convertStringToDate(text, "MM/dd/yyyy"); }

PhotoIDLicence barcodeFields() {
  PhotoIDLicence l;
  l.lastName = "DOE";
  l.firstName = "JANE ALEXANDRA";
  l.driversLicenseNumber = "D12345678";
  l.dateOfBirth = day("01/31/1990");
  l.dateOfIssue = day("01/31/2022");
  l.dateOfExpiration = day("01/31/2030");
  return l;
}

// The read document carries only text lines and a confidence of 0.95.
std::vector<int> compare(const std::vector<std::string>& frontLines, const PhotoIDLicence& fields = barcodeFields()) {
  PhotoID id;
  id.setLicence(fields);
  id.setReadDocument(ReadDocument{{}, frontLines, 0.95f});
  return id.validateBarcodeToOCR();
}

TEST(PhotoIDComparisonTest, MissingDataGivesFour) {
  PhotoID id;
  id.setLicence(barcodeFields());
  // With no read document yet, the result is 4 on its own.
  EXPECT_EQ(id.validateBarcodeToOCR(), std::vector<int>{4});
  // The read document is set once; each loop below then removes one barcode field and still gets
  // only 4.
  id.setReadDocument(ReadDocument{{}, {"DOE"}, std::nullopt});
  for (auto field : {&PhotoIDLicence::lastName, &PhotoIDLicence::firstName, &PhotoIDLicence::driversLicenseNumber}) {
    PhotoIDLicence fields = barcodeFields();
    (fields.*field).reset();
    id.setLicence(fields);
    EXPECT_EQ(id.validateBarcodeToOCR(), std::vector<int>{4});
  }
  for (auto date : {&PhotoIDLicence::dateOfIssue, &PhotoIDLicence::dateOfBirth, &PhotoIDLicence::dateOfExpiration}) {
    PhotoIDLicence fields = barcodeFields();
    (fields.*date).reset();
    id.setLicence(fields);
    EXPECT_EQ(id.validateBarcodeToOCR(), std::vector<int>{4});
  }
}

TEST(PhotoIDComparisonTest, WholeLineMatches) {
  using Codes = std::vector<int>;
  struct Case {
    std::vector<std::string> lines;
    Codes codes;
  };
  // Last name and licence number must equal a whole line, while the first name is matched by its
  // first word.
  const Case cases[] = {
      {{"DOE", "JANE", "D1234-5678"}, {}},
      {{"DOE", "JANE", "D12345678", "01/31/1990", "01/31/2030"}, {}},
      {{"DOE", "JANE ALEXANDRA", "D12345678"}, {6}},      // the first word alone
      {{"DOE ", "JANE", "D12345678"}, {5}},               // untrimmed
      {{"Doe", "JANE", "D12345678"}, {5}},                // case-sensitive
      {{"LN DOE", "JANE", "DL D12345678"}, {5, 7}},       // whole lines only
      {{"JANE"}, {5, 7}},
      {{"DOE", "JANE", "D12345678", "02/01/1990"}, {8}},  // a real date the barcode lacks
      {{"DOE", "JANE", "D12345678", "01311990", "02/30/1990", "1/31/1990"}, {}},  // not compared
      {{}, {5, 6, 7}},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const auto& line : c.lines) joined += "[" + line + "]";
    EXPECT_EQ(compare(c.lines), c.codes) << joined;
  }
}

// Licence numbers agree whatever dashes and blanks either side writes.
TEST(PhotoIDComparisonTest, LicenceNumbersWithoutDashesOrBlanks) {
  const std::tuple<std::string, std::string, bool> cases[] = {
      {"A-123-456-789-012", "A123456789012", true},
      {"A123456789012", "A-123-456-789-012", true},
      {"A 123 456 789 012", "A-123-456 789012", true},
      {"D1234-5678-9012", "D1234-5678-9012", true},
      {"A-123-456-789-012", "A-123-456-789-013", false},
      {"A-123", "DL A-123", false},  // whole lines only
  };
  for (const auto& [barcode, front, matches] : cases) {
    PhotoIDLicence fields = barcodeFields();
    fields.driversLicenseNumber = barcode;
    EXPECT_EQ(compare({"DOE", "JANE", front}, fields), matches ? std::vector<int>{} : std::vector<int>{7})
        << barcode << " / " << front;
  }
}

TEST(PhotoIDComparisonTest, FirstNameWithLeadingSpaceLooksForAnEmptyLine) {
  PhotoIDLicence fields = barcodeFields();
  // The first word of " JANE" is the empty string before the space, so only an empty line matches
  // it.
  fields.firstName = " JANE";
  EXPECT_EQ(compare({"DOE", "", "D12345678"}, fields), std::vector<int>{});
  EXPECT_EQ(compare({"DOE", "JANE", "D12345678"}, fields), std::vector<int>{6});
}

TEST(PhotoIDComparisonTest, DateTests) {
  EXPECT_TRUE(PhotoID::isValidDate("01/31/1990"));
  EXPECT_TRUE(PhotoID::isValidDate("01311990"));
  EXPECT_TRUE(PhotoID::isValidDate("\xD9\xA0\xD9\xA1/31/1990"));  // Arabic-Indic digits are digits
  EXPECT_FALSE(PhotoID::isValidDate("DOB 01/31/1990"));
  EXPECT_FALSE(PhotoID::isValidDate("01/31/1990 "));
  EXPECT_FALSE(PhotoID::isValidDate("1/31/1990"));
  // Every date line must equal one of the three dates, and with no lines the check passes.
  EXPECT_TRUE(PhotoID::datesMatch({}, {}, day("01/01/2000"), day("01/02/2000"), day("01/03/2000")));
  EXPECT_TRUE(PhotoID::datesMatch({}, {"01/02/2000"}, day("01/01/2000"), day("01/02/2000"), day("01/03/2000")));
  EXPECT_FALSE(PhotoID::datesMatch({}, {"01/04/2000"}, day("01/01/2000"), day("01/02/2000"), day("01/03/2000")));
}

// Mismatches name the check, never the holder's data.
TEST(PhotoIDComparisonTest, MismatchLogsHoldNoValues) {
  testing::PassportLog log;
  // 05/05/2005 is the only line, so names and number are missing and the date matches none of the
  // barcode's.
  EXPECT_EQ(compare({"05/05/2005"}), (std::vector<int>{5, 6, 7, 8}));
  EXPECT_TRUE(log.contains("Could not match last name in OCR and barcode"));
  EXPECT_TRUE(log.contains("Could not match first name in OCR and barcode"));
  EXPECT_TRUE(log.contains("Could not match driver's license number in OCR and barcode"));
  EXPECT_TRUE(log.contains("Could not match dates from OCR to Barcode"));
  for (const char* value : {"DOE", "JANE", "D12345678", "1990", "2030", "2005"}) EXPECT_FALSE(log.mentions(value)) << value;
}

}  // namespace
}  // namespace Quellora
